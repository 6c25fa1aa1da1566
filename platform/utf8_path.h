#pragma once

// UTF-8 text to a std::filesystem::path and back. A plain std::string is taken in the ANSI code
// page (or byte by byte) on Windows, which mangles any name outside it; elsewhere the bytes are
// the path's bytes either way.

#include <filesystem>
#include <string>
#include <string_view>

namespace vavazav::platform {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace vavazav::platform
