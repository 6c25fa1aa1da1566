#pragma once

#include <string>
#include <string_view>

namespace vavazav::platform {

// The text of FloatText for a float32 in the number style in force, written into a buffer of its
// own: a whole day of ticks needs some 160,000 of them per presentation. Floats in the
// fixed-notation range are converted with integer arithmetic in either style; the rest goes
// through FloatText (exact) or the general shortest conversion (short, without allocating).
class FloatFormatter {
 public:
  // Valid until the next call.
  std::string_view Text(float value);

 private:
  char buffer_[48];
  std::string fallback_;
};

}  // namespace vavazav::platform
