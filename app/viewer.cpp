#include "app/viewer.h"

#include <QApplication>
#include <QSettings>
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

// What the native registry store reads, as the installation box names it.
std::string RegistrySource() {
#ifdef _WIN32
  return "Windows 注册表（HKEY_LOCAL_MACHINE）";
#else
  return platform::DefaultWinePrefix() + "/system.reg";
#endif
}

}  // namespace

int RunViewer(int argc, char** argv, const std::function<void()>& after_show) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("vavazav"));
  QApplication::setOrganizationName(QStringLiteral("vavazav"));
  // The program's one reference to the catalog root: created by the window while it is built,
  // over the machine's registry and files; discovery's messages go into the window's one box
  // about the installation.
  auto messages = std::make_shared<DiscoveryMessages>();
  const platform::Environment env{platform::MakeNativeRegistry(), platform::MakeNativeFileSystem(),
                                  messages};
  CatalogSlot catalog{[env] { return std::make_shared<data::catalog::TZongLi>(env); }, nullptr,
                      messages, RegistrySource(), env.files, env.registry};
  // What the window remembers, in the user's settings of this program.
  QSettings settings;
  int result = 0;
  {
    TForm1 form1(catalog, DefaultUiHooks(), &settings);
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
