#include "app/viewer.h"

#include <QApplication>
#include <QTimer>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/ui_hooks.h"
#include "platform/environment.h"
#include "platform/messages.h"

namespace vavazav::app {

namespace {

// The data layer's own messages ("无Korvel路径", "无市场") as modal boxes.
class MessageBoxSink : public platform::MessageSink {
 public:
  void ShowMessage(const std::string& text) override { ShowMessageBox(nullptr, text); }
};

}  // namespace

int RunViewer(int argc, char** argv, const std::function<void()>& after_show) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vavazav"));
  platform::DefaultEnvironment().messages = std::make_shared<MessageBoxSink>();
  int result = 0;
  {
    TForm1 form1;
    form1.show();
    if (after_show) QTimer::singleShot(0, &application, after_show);
    result = QApplication::exec();
  }
  // Released after the window is gone; this drops the whole object graph.
  g_catalog.reset();
  return result;
}

}  // namespace vavazav::app
