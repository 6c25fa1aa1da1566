#pragma once

#include <string>
#include <string_view>

#include "platform/text.h"

namespace vavazav::platform {

// The text of FloatText for a float32 in a style, written into a buffer of its
// own: a whole day of ticks needs some 160,000 of them per presentation. Floats in the
// fixed-notation range are converted with integer arithmetic in either style; the rest goes
// through FloatText (exact) or the general shortest conversion (short, without allocating).
class FloatFormatter {
 public:
  explicit FloatFormatter(const TextStyle& style = {})
      : numbers_(style.numbers), separator_(style.formats.decimal_separator) {}

  // Valid until the next call.
  std::string_view Text(float value);

 private:
  NumberStyle numbers_;
  char separator_;
  char buffer_[48] = {};
  std::string fallback_;
};

}  // namespace vavazav::platform
