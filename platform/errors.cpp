#include "platform/errors.h"

namespace vavazav::platform {

// Out of line: inlined into every throw, GCC 12 reports false overlaps and uninitialised reads
// in the string code.
std::string Error::EscapeNul(std::string text) {
  if (text.find('\0') == std::string::npos) return text;
  std::string escaped;
  escaped.reserve(text.size() + 8);
  for (char c : text) {
    if (c == '\0') {
      escaped.append("\\x00");
    } else {
      escaped.push_back(c);
    }
  }
  return escaped;
}

}  // namespace vavazav::platform
