#pragma once

namespace vavazav::platform {

// A float32 as the double of its shortest decimal: the fewest significant digits that read back
// as the float (std::to_chars in scientific notation), read back with std::from_chars(double).
// That is the value of the short number style's text, so every front-end gives the same double:
// a price stored as 6.98f becomes 6.98, not 6.980000019073486, and a volume stored as 88485632f
// becomes 88485630, as the CSV writes it. Common magnitudes take an exact integer path that gives
// the same double without formatting text; the rest go through the text.
double WidenShortest(float value);

// The same through the text always: the reference the fast path is checked against.
double WidenShortestByText(float value);

}  // namespace vavazav::platform
