#include "app/viewer.h"

#include <QApplication>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <exception>
#include <memory>
#include <optional>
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

// --registry FILE, as the exporter takes it: a registry in .reg text form instead of the
// machine's (a Wine prefix's system.reg, a copy of one, or the demo installation's).
std::optional<std::string> RegistryArgument(const QStringList& arguments) {
  const QString option = QStringLiteral("--registry");
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == option && i + 1 < arguments.size()) return arguments[i + 1].toStdString();
    if (arguments[i].startsWith(option + '=')) {
      return arguments[i].mid(option.size() + 1).toStdString();
    }
  }
  return std::nullopt;
}

// The machine's registry and files, or the file's registry with C:\ mapped through its folder
// when that is a Wine prefix. A file that cannot be read leaves an empty registry and the
// reason in the installation box.
platform::Environment ViewerEnvironment(const std::optional<std::string>& registry_file,
                                        const std::shared_ptr<DiscoveryMessages>& messages) {
  if (!registry_file) {
    return {platform::MakeNativeRegistry(), platform::MakeNativeFileSystem(), messages};
  }
  std::shared_ptr<platform::RegistryStore> registry;
  try {
    registry = platform::LoadRegistryFile(*registry_file);
  } catch (const std::exception& e) {
    messages->ShowMessage(e.what());
    registry = platform::MakeEmptyRegistry();
  }
  return {registry,
          platform::MakeNativeFileSystem(platform::WinePrefixOfRegistryFile(*registry_file)),
          messages};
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
  const std::optional<std::string> registry_file = RegistryArgument(QApplication::arguments());
  const platform::Environment env = ViewerEnvironment(registry_file, messages);
  CatalogSlot catalog{[env] { return std::make_shared<data::catalog::TZongLi>(env); },
                      nullptr,
                      messages,
                      registry_file.value_or(RegistrySource()),
                      env.files,
                      env.registry};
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
