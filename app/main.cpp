// vavazav: the viewer over the other application's market data.

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
  const auto started = std::chrono::steady_clock::now();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vavazav"));
  vavazav::platform::DefaultEnvironment().messages = std::make_shared<MessageBoxSink>();
  int result = 0;
  {
    vavazav::app::TForm1 form1;
    form1.show();
    // For start-up measurements (scripts/bench): quit once the shown window reaches the loop.
    const char* quit = std::getenv("VAVAZAV_QUIT_AFTER_SHOW");
    if (quit != nullptr && std::string(quit) == "1") {
      QTimer::singleShot(0, &application, [started] {
        const std::chrono::duration<double, std::milli> ms =
            std::chrono::steady_clock::now() - started;
        std::fprintf(stderr, "vavazav: shown after %.1f ms\n", ms.count());
        QApplication::quit();
      });
    }
    result = QApplication::exec();
  }
  // Released after the window is gone; this drops the whole object graph.
  vavazav::app::g_catalog.reset();
  return result;
}
