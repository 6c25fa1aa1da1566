/*
 * Turns raw stkInfo60.dat values into usable ones: a file length into the record base, a stored
 * code field into text.
 */
#include "data/catalog/stock_info.h"

#include <cmath>

#include "platform/text.h"

namespace vavazav::data::catalog {

int64_t RecordBase(int64_t file_length) {
  // The constants are single-precision values; each step rounds to the 64-bit mantissa.
  constexpr long double kLengthStep = static_cast<float>(2560000.0);  // 1024 slots * 2500
  constexpr long double kBaseStep = static_cast<float>(2280448.0);    // 1024 slots * 2227
  constexpr long double kBase = static_cast<float>(2583078.0);
  // A length of 5457574 is one 1024-slot step past the smallest: 2560000 / 2560000 = 1, so the
  // base is 2280448 + 2583078 = 4863526.
  const long double d = static_cast<long double>(file_length - kSmallestInfoLength);
  long double x = d / kLengthStep;
  x = x * kBaseStep;
  x = x + kBase;
  return static_cast<int64_t>(std::llrint(x));
}

std::string CodeText(std::string_view field) {
  std::string trimmed = platform::Trim(field);
  for (unsigned char c : trimmed) {
    if (c >= 0x80) return platform::Cp936ToUtf8(trimmed);
  }
  return trimmed;
}

}  // namespace vavazav::data::catalog
