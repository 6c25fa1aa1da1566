#include "platform/price_text.h"

#include <cmath>
#include <cstdint>

#include "platform/text.h"

namespace vavazav::platform {

std::string PriceText(float value, int decimals, char decimal_separator) {
  if (decimals < 0 || decimals > kMaxPriceDecimals) decimals = 2;
  int64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // A float32 times at most 10^6 is exact in a double (24 + 20 bits), so the rounding sees the
  // stored value itself.
  const double scaled = static_cast<double>(value) * static_cast<double>(scale);
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9e15) {
    return ShortFloatText(value, decimal_separator);
  }
  const auto units = static_cast<int64_t>(std::round(scaled));  // half away from zero
  const int64_t magnitude = units < 0 ? -units : units;
  std::string text = units < 0 ? "-" : "";
  text += std::to_string(magnitude / scale);
  if (decimals > 0) {
    std::string fraction = std::to_string(magnitude % scale);
    text += decimal_separator;
    text.append(static_cast<size_t>(decimals) - fraction.size(), '0');
    text += fraction;
  }
  return text;
}

std::string GroupedDigits(std::string_view number, char decimal_separator) {
  size_t begin = number.empty() || number[0] != '-' ? 0 : 1;
  size_t end = begin;
  while (end < number.size() && number[end] >= '0' && number[end] <= '9') ++end;
  if (end == begin) return std::string(number);
  // Only a plain number: digits, then at most a decimal part.
  if (end < number.size()) {
    if (number[end] != decimal_separator) return std::string(number);
    for (size_t i = end + 1; i < number.size(); ++i) {
      if (number[i] < '0' || number[i] > '9') return std::string(number);
    }
  }
  const char group = decimal_separator == ',' ? '.' : ',';
  std::string text(number.substr(0, begin));
  for (size_t i = begin; i < end; ++i) {
    if (i > begin && (end - i) % 3 == 0) text += group;
    text += number[i];
  }
  text += number.substr(end);
  return text;
}

}  // namespace vavazav::platform
