#pragma once

// Small file helpers for the platform tests, which sit below the installation writer.
// Paths are UTF-8 text, as the file system of the platform layer takes them.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace vavazav::testing {

// UTF-8 text to a path and back: a plain std::string would be taken in the ANSI code page on
// Windows, which mangles any name outside it.
inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class ScratchDir {
 public:
  ScratchDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          base / ("vavazav-platform-" + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = Utf8FromPath(candidate);
    }
    if (path_.empty()) std::abort();
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(PathFromUtf8(path_), ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }

  // Writes `bytes` at `relative` (folders created) and returns the full path.
  std::string Write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path full = PathFromUtf8(path_) / PathFromUtf8(relative);
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Utf8FromPath(full);
  }
  std::string MakeDir(const std::string& relative) const {
    const std::filesystem::path full = PathFromUtf8(path_) / PathFromUtf8(relative);
    std::filesystem::create_directories(full);
    return Utf8FromPath(full);
  }

 private:
  std::string path_;
};

}  // namespace vavazav::testing
