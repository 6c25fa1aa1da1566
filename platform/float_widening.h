#pragma once

namespace vavazav::platform {

// A float32 as the double of its shortest text: std::to_chars(float), read back with
// std::from_chars(double). A price stored as 6.98f becomes the double 6.98, not
// 6.980000019073486. Common magnitudes take an exact integer path that gives the same double
// without formatting text; the rest go through the text.
double WidenShortest(float value);

// The same through the text always: the reference the fast path is checked against.
double WidenShortestByText(float value);

}  // namespace vavazav::platform
