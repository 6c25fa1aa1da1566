#pragma once

// What both registry stores (the Windows registry and the .reg text files) share: key paths, the
// rule for the 32-bit view and the texts of their errors.
//
// The 32-bit view: the other application is a 32-bit program, so on 64-bit Windows its
// "Software\..." keys live under "Software\Wow6432Node\...".

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.h"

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

// A session's view and the absolute opens that follow it.
class RegistryViewRule {
 public:
  // Opens the absolute path `parts` through `open_in(view)`, which tries one view (k32Bit or
  // kNative) and tells whether the key opened there. A path with two views: while undecided the
  // 32-bit view, then the native one, and the first success decides; once decided only that
  // view. Any other path opens the same key in either view: the session's view (native while
  // undecided), deciding nothing.
  template <typename OpenIn>
  bool OpenAbsolute(const std::vector<std::string_view>& parts, OpenIn open_in) {
    if (!HasTwoViews(parts)) return open_in(Current());
    if (view_ != RegistryView::kUndecided) return open_in(view_);
    for (RegistryView view : {RegistryView::k32Bit, RegistryView::kNative}) {
      if (open_in(view)) {
        view_ = view;
        return true;
      }
    }
    return false;
  }
  // The view relative opens stay in: the decided one, else the native one.
  RegistryView Current() const {
    return view_ == RegistryView::kUndecided ? RegistryView::kNative : view_;
  }

 private:
  RegistryView view_ = RegistryView::kUndecided;
};

// The errors of a value read, the same from either store.
inline RegistryError InvalidDataTypeError(std::string_view value_name) {
  return RegistryError("Invalid data type for '" + std::string(value_name) + "'");
}
inline RegistryError NoDataError(std::string_view value_name) {
  return RegistryError("Failed to get data for '" + std::string(value_name) + "'");
}

}  // namespace vavazav::platform
