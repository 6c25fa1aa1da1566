// vavazav: the viewer over the other application's market data.

#include <QApplication>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/ui_hooks.h"
#include "platform/environment.h"
#include "platform/messages.h"

namespace {

// The data layer's own messages ("无Korvel路径", "无市场") as modal boxes.
class MessageBoxSink : public vavazav::platform::MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    vavazav::app::ShowMessageBox(nullptr, text);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vavazav"));
  vavazav::platform::DefaultEnvironment().messages = std::make_shared<MessageBoxSink>();
  int result = 0;
  {
    vavazav::app::TForm1 form1;
    form1.show();
    result = QApplication::exec();
  }
  // Released after the window is gone; this drops the whole object graph.
  vavazav::app::g_catalog.reset();
  return result;
}
