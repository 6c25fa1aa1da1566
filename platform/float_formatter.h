#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace vavazav::platform {

// The text of FloatText for a float32 in a style, written into a buffer of its own or the
// caller's: a whole day of ticks needs some 160,000 of them per presentation, a whole-market
// export a hundred million. Floats in the fixed-notation range are converted with integer
// arithmetic in either style; the rest goes through FloatText (exact) or the general shortest
// conversion (short, without allocating).
class FloatFormatter {
 public:
  // The room a text needs: every text is shorter.
  static constexpr size_t kRoom = 32;

  explicit FloatFormatter(const TextStyle& style = {})
      : numbers_(style.numbers), separator_(style.formats.decimal_separator) {}

  // Valid until the next call.
  std::string_view Text(float value) {
    return {buffer_, static_cast<size_t>(Write(buffer_, value) - buffer_)};
  }
  // The text at `out`, which has kRoom bytes; returns its end.
  char* Write(char* out, float value);

 private:
  NumberStyle numbers_;
  char separator_;
  char buffer_[kRoom] = {};
};

}  // namespace vavazav::platform
