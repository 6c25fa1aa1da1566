#pragma once

// Small file helpers for the platform tests.
// Paths are UTF-8 text, as the file system of the platform layer takes them.

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/installation.h"

namespace vavazav::test {

// UTF-8 text to a path and back: a plain std::string would be taken in the ANSI code page on
// Windows, which mangles any name outside it.
inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// A temporary folder (removed when the object goes) with helpers to fill it.
class ScratchDir : public TempDir {
 public:
  // Writes `bytes` at `relative` (folders created) and returns the full path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path full = PathFromUtf8(path()) / PathFromUtf8(relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Utf8FromPath(full);
  }
  std::string MakeDir(const std::string& relative) const {
    const std::filesystem::path full = PathFromUtf8(path()) / PathFromUtf8(relative);
    std::filesystem::create_directories(full);
    return Utf8FromPath(full);
  }
};

}  // namespace vavazav::test
