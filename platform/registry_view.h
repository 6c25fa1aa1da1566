#pragma once

// The rule both registry stores follow for the 32-bit view: the other application is a 32-bit
// program, so on 64-bit Windows its "Software\..." keys live under "Software\Wow6432Node\...".

#include <string_view>
#include <vector>

namespace vavazav::platform {

// The parts of a key path; empty parts (doubled, leading or trailing '\') are dropped.
inline std::vector<std::string_view> SplitKeyPath(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

inline bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Whether the views differ for this absolute path: it is under "Software" and does not name
// "Software\Wow6432Node" itself. Other paths open the same key in either view, so they decide
// nothing.
inline bool HasTwoViews(const std::vector<std::string_view>& parts) {
  return !parts.empty() && EqualsIgnoringAsciiCase(parts[0], "Software") &&
         !(parts.size() > 1 && EqualsIgnoringAsciiCase(parts[1], "Wow6432Node"));
}

// Which view a session's absolute opens use: decided by the first absolute open that has two
// views and succeeds (32-bit view tried first), kept for the rest of the session.
enum class RegistryView { kUndecided, k32Bit, kNative };

}  // namespace vavazav::platform
