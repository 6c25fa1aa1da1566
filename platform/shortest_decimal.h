#pragma once

#include <cstddef>

namespace vavazav::platform {

// Room for any text WriteShortestDecimal writes ("-1.7976931348623157E308" is 23 bytes).
inline constexpr size_t kShortestDecimalRoom = 32;

// The text of the short number style (platform/text.h) at `out`, which has
// kShortestDecimalRoom bytes; returns the end of the text. No allocation: the grids write some
// 160,000 of them per presentation.
char* WriteShortestDecimal(char* out, float value, char separator);
char* WriteShortestDecimal(char* out, double value, char separator);

}  // namespace vavazav::platform
