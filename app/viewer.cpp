#include "app/viewer.h"

#include <QApplication>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>

#include "app/main_window.h"
#include "app/ui_hooks.h"
#include "data/catalog/zong_li.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/keep_at_exit.h"
#include "platform/messages.h"
#include "platform/registry.h"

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
  // The program's one reference to the catalog root: created by the window while it is built,
  // over the machine's registry and files, with discovery's messages as modal boxes.
  const platform::Environment env{platform::MakeNativeRegistry(), platform::MakeNativeFileSystem(),
                                  std::make_shared<MessageBoxSink>()};
  CatalogSlot catalog{[env] { return std::make_shared<data::catalog::TZongLi>(env); }, nullptr};
  int result = 0;
  {
    TForm1 form1(catalog);
    form1.show();
    if (after_show) QTimer::singleShot(0, &application, after_show);
    result = QApplication::exec();
  }
  // Released after the window is gone; this drops the whole object graph (or, when the program
  // skips the teardown, leaves it to the process's end).
  platform::KeepAtExit(std::move(catalog.root));
  return result;
}

}  // namespace vavazav::app
