#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/registry.h"

namespace vavazav::platform {

namespace {

// Reads the prefix's system.reg at the first session and keeps it: Wine replaces the file by a
// rename, so what was read is never half-written, and the discovery reads it once.
class WinePrefixRegistry : public RegistryStore {
 public:
  std::unique_ptr<RegistrySession> OpenSession() override {
    if (!store_) {
      const std::string path = DefaultWinePrefix() + "/system.reg";
      struct stat st;
      // No file: no Wine prefix, hence no installation; every open fails.
      store_ = ::stat(path.c_str(), &st) == 0 ? LoadRegistryFile(path) : MakeEmptyRegistry();
    }
    return store_->OpenSession();
  }

 private:
  std::shared_ptr<RegistryStore> store_;
};

}  // namespace

std::string DefaultWinePrefix() {
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* pw = ::getpwuid(::getuid());
    home = pw != nullptr ? pw->pw_dir : "";
  }
  return std::string(home) + "/.wine";
}

std::shared_ptr<RegistryStore> MakeNativeRegistry() {
  return std::make_shared<WinePrefixRegistry>();
}

}  // namespace vavazav::platform
