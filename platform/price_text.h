#pragma once

#include <string>
#include <string_view>

namespace vavazav::platform {

// The decimals a price is written with: 0 to 6.
constexpr int kMaxPriceDecimals = 6;

// A stored price with a fixed number of decimals (0 to 6, else 2): the stored value rounded
// half away from zero, so 6.7700005f gives "6.77" and an exact tie such as 1.125 with 2
// decimals "1.13". Values too large for that, NaN and the infinities are written as
// ShortFloatText writes them.
std::string PriceText(float value, int decimals, char decimal_separator = '.');

// A number's text with its integer digits in groups of three ("7149800" -> "7,149,800",
// "-12345.5" -> "-12,345.5"); a text that is no plain decimal number stays as it is. The group
// separator is a comma, or a dot when the decimal separator is a comma.
std::string GroupedDigits(std::string_view number, char decimal_separator = '.');

}  // namespace vavazav::platform
