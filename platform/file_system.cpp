/*
 * Tests the folder that holds a registry file for either mark of a Wine prefix.
 */
#include "platform/file_system.h"

#include <filesystem>
#include <system_error>

#include "platform/utf8_path.h"

namespace vavazav::platform {

std::string WinePrefixOfRegistryFile(const std::string& registry_file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A bare file name has an empty parent path, which would read as "no prefix" even on a match.
  fs::path folder = fs::absolute(PathFromUtf8(registry_file), ec);
  if (ec) return {};
  folder = folder.parent_path();
  for (const char* part : {"dosdevices", "drive_c"}) {
    if (fs::is_directory(folder / part, ec)) return Utf8FromPath(folder);
  }
  return {};
}

}  // namespace vavazav::platform
