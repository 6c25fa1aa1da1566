#include "platform/float_formatter.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/shortest_decimal.h"
#include "platform/text.h"

namespace vavazav::platform {

namespace {

// Significant digits of FloatText.
constexpr int kDigits = 15;
constexpr uint64_t kTenTo15 = 1000000000000000ULL;
constexpr uint64_t kTenTo14 = 100000000000000ULL;

// float32: 1 sign bit, 8 exponent bits (bias 127), 23 fraction bits.
constexpr int kFractionBits = 23;
constexpr uint32_t kExponentMask = 0xFF;
constexpr uint32_t kFractionMask = (1U << kFractionBits) - 1;
// A normal float is (2^23 + fraction) * 2^(exponent - 150).
constexpr int kExponentOffset = 127 + kFractionBits;

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Wide;

template <unsigned Base>
constexpr std::array<Wide, 39> Powers() {
  std::array<Wide, 39> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * Base;
  return p;
}
constexpr std::array<Wide, 39> kPow10 = Powers<10>();  // 10^38 < 2^127
constexpr std::array<Wide, 39> kPow5 = Powers<5>();

// Digits of a positive value below 10^38: from its bit length (log10(2) ~ 1233 / 4096), then
// one comparison.
int DigitCount(Wide x) {
  const uint64_t high = static_cast<uint64_t>(x >> 64);
  const int bits =
      high ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<uint64_t>(x));
  const int t = (bits * 1233) >> 12;
  return t + (x >= kPow10[static_cast<size_t>(t)] ? 1 : 0);
}
#endif

constexpr std::array<uint64_t, 20> kPow10U64 = [] {
  std::array<uint64_t, 20> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// "00" to "99": the digits go out two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> p{};
  for (int i = 0; i < 100; ++i) {
    p[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    p[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return p;
}();

// The number of decimal digits of q (1 for 0): from its bit length (log10(2) ~ 1233 / 4096),
// then one comparison.
int DecimalLength(uint64_t q) {
  const int t = ((64 - std::countl_zero(q | 1)) * 1233) >> 12;
  return t + (q >= kPow10U64[static_cast<size_t>(t)] ? 1 : 0) + (q == 0 ? 1 : 0);
}

// The lowest `width` decimal digits of q at out[0, width), leading zeros included.
void WriteWidth(char* out, uint64_t q, int width) {
  char* at = out + width;
  for (; width >= 2; width -= 2) {
    at -= 2;
    std::memcpy(at, &kDigitPairs[static_cast<size_t>(q % 100 * 2)], 2);
    q /= 100;
  }
  if (width == 1) *--at = static_cast<char>('0' + q % 10);
}

// The decimal digits of q (below 10^15) with `point` of them after the separator, trailing
// zeros of the fraction already removed; a negative `point` appends -point zeros. Returns the
// end of the text.
char* WriteFixed(char* out, uint64_t q, int point, char separator) {
  const int length = DecimalLength(q);
  if (point <= 0) {
    WriteWidth(out, q, length);
    out += length;
    for (int i = 0; i < -point; ++i) *out++ = '0';
    return out;
  }
  if (length > point) {
    const int integer = length - point;
    char* const end = out + length + 1;
    // The fraction from the end, then the separator, then the integer digits left in q.
    char* at = end;
    int fraction = point;
    for (; fraction >= 2; fraction -= 2) {
      at -= 2;
      std::memcpy(at, &kDigitPairs[static_cast<size_t>(q % 100 * 2)], 2);
      q /= 100;
    }
    if (fraction == 1) {
      *--at = static_cast<char>('0' + q % 10);
      q /= 10;
    }
    *--at = separator;
    WriteWidth(out, q, integer);
    return end;
  }
  *out++ = '0';
  *out++ = separator;
  WriteWidth(out, q, point);  // the zeros after the separator, then the digits
  return out + point;
}

// y / 100 with at most two decimals, trailing zeros of the fraction dropped (WriteFixed of y
// without them): the integer digits, then the separator and both decimals, of which as many are
// kept as the fraction needs.
char* WriteHundredths(char* out, uint64_t y, char separator) {
  const uint64_t integer = y / 100;
  const auto fraction = static_cast<size_t>(y % 100);
  const int length = DecimalLength(integer);
  WriteWidth(out, integer, length);
  out += length;
  out[0] = separator;
  std::memcpy(out + 1, &kDigitPairs[2 * fraction], 2);
  const size_t kept = fraction == 0 ? 0 : fraction % 10 == 0 ? 2 : 3;
  return out + kept;
}

constexpr std::array<uint64_t, 13> kPow10Small = {
    1ULL,           10ULL,           100ULL,          1000ULL,      10000ULL,
    100000ULL,      1000000ULL,      10000000ULL,     100000000ULL, 1000000000ULL,
    10000000000ULL, 100000000000ULL, 1000000000000ULL};

// The short text of a normal float m * 2^-s (m with its 24 bits, 0 <= s <= 36, so 2^-13 <= |v|
// < 2^24: fixed notation) by integer arithmetic: the fewest decimals d whose nearest decimal
// y / 10^d lies in the interval that rounds to the float, ties to even as the shortest
// conversion chooses. A power of two, whose interval is narrower below, is left to the caller
// (returns nullptr), as is anything the twelve decimals do not settle.
char* WriteShortFixed(char* out, uint64_t m, int s, bool negative, char separator) {
  if (s == 0) {  // an integer: all its digits are needed
    if (negative) *out++ = '-';
    return WriteFixed(out, m, 0, separator);
  }
  const uint64_t mask = (1ULL << s) - 1;
  const uint64_t half = 1ULL << (s - 1);
  const bool even = (m & 1) == 0;  // the interval's ends round to an even float
  // The nearest y / 10^d, when it rounds to the float.
  const auto nearest = [&](size_t d, uint64_t& y) {
    const uint64_t n = m * kPow10Small[d];  // v * 10^d * 2^s, below 2^64 for d <= 12
    y = n >> s;
    const uint64_t rest = n & mask;
    // Up or down is as likely either way: no branch.
    y += static_cast<uint64_t>(rest > half) | (static_cast<uint64_t>(rest == half) & y & 1);
    const uint64_t scaled = y << s;
    const uint64_t distance = scaled > n ? scaled - n : n - scaled;
    // |y / 10^d - v| against half a unit of the float, both times 10^d * 2^s * 2.
    const uint64_t twice = 2 * distance;
    return twice < kPow10Small[d] || (even && twice == kPow10Small[d]);
  };
  size_t first = 0;
  // Prices mostly have two decimals: tried first. From s = 7 on the interval is narrower than
  // 0.01, so it holds at most one number of two decimals; with one decimal (or none) it would
  // be that number, whose last digits are then zeros, and without one no fewer decimals do.
  if (s >= 7) {
    uint64_t y = 0;
    if (nearest(2, y)) {
      if (negative) *out++ = '-';
      return WriteHundredths(out, y, separator);
    }
    first = 3;
  }
  for (size_t d = first; d < kPow10Small.size(); ++d) {
    uint64_t y = 0;
    if (nearest(d, y)) {
      if (negative) *out++ = '-';
      return WriteFixed(out, y, static_cast<int>(d), separator);
    }
  }
  return nullptr;
}

// The short text of a normal float m * 2^q of at least 2^24 (1 <= q <= 26, so below 2^50): an
// integer whose last digits need not all be written. The most trailing zeros k whose nearest
// multiple of 10^k still rounds to the float (a nearer multiple of 10^(k-1) always does too);
// nullptr when that decimal reaches 10^15, which the scientific notation writes.
// One step of WriteShortInteger: whether the nearest multiple of 10^K still rounds to the float
// (then `digits` and `zeros` take it). A constant divisor each, which the compiler turns into
// multiplications.
template <size_t K>
bool TrailingZeros(uint64_t n, uint64_t unit, bool even, uint64_t& digits, int& zeros) {
  constexpr uint64_t t = kPow10Small[K];
  uint64_t y = n / t;
  const uint64_t rest = n % t;
  if (rest > t / 2 || (rest == t / 2 && (y & 1))) ++y;
  const uint64_t candidate = y * t;
  const uint64_t twice = 2 * (candidate > n ? candidate - n : n - candidate);
  if (!(twice < unit || (even && twice == unit))) return false;
  digits = y;
  zeros = static_cast<int>(K);
  return true;
}

template <size_t... K>
void MostTrailingZeros(std::index_sequence<K...>, uint64_t n, uint64_t unit, bool even,
                       uint64_t& digits, int& zeros) {
  (TrailingZeros<K + 1>(n, unit, even, digits, zeros) && ...);
}

// The short text of a normal float m * 2^q of at least 2^24 (1 <= q <= 26, so below 2^50): an
// integer whose last digits need not all be written. The most trailing zeros k whose nearest
// multiple of 10^k still rounds to the float (a nearer multiple of 10^(k-1) always does too);
// nullptr when that decimal reaches 10^15, which the scientific notation writes.
char* WriteShortInteger(char* out, uint64_t m, int q, bool negative, char separator) {
  const uint64_t n = m << q;
  const uint64_t unit = 1ULL << q;  // twice half a unit of the float
  const bool even = (m & 1) == 0;
  uint64_t digits = n;
  int zeros = 0;
  MostTrailingZeros(std::make_index_sequence<kPow10Small.size() - 1>(), n, unit, even, digits,
                    zeros);
  if (digits * kPow10Small[static_cast<size_t>(zeros)] >= kTenTo15) return nullptr;
  if (negative) *out++ = '-';
  return WriteFixed(out, digits, -zeros, separator);
}

}  // namespace

char* FloatFormatter::Write(char* out, float value) {
  static_assert(kRoom >= kShortestDecimalRoom);
  const char separator = separator_;
  if (numbers_ == NumberStyle::kShort) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t exponent_field = (bits >> kFractionBits) & kExponentMask;
    const uint32_t fraction = bits & kFractionMask;
    const int s = kExponentOffset - static_cast<int>(exponent_field);
    if (exponent_field != 0 && fraction != 0 && s >= -26 && s <= 36) {
      const uint64_t m = fraction | (1U << kFractionBits);
      const bool negative = (bits >> 31) != 0;
      char* end = s >= 0 ? WriteShortFixed(out, m, s, negative, separator)
                         : WriteShortInteger(out, m, -s, negative, separator);
      if (end) return end;
    }
    return WriteShortestDecimal(out, value, separator);
  }
#ifdef __SIZEOF_INT128__
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  const uint32_t exponent_field = (bits >> kFractionBits) & kExponentMask;
  // Zero, subnormals, infinities and NaN are left to the general conversion.
  if (exponent_field != 0 && exponent_field != kExponentMask) {
    uint64_t m = (bits & kFractionMask) | (1U << kFractionBits);
    int q = static_cast<int>(exponent_field) - kExponentOffset;  // value = m * 2^q
    const int zeros = std::countr_zero(m);
    m >>= zeros;
    q += zeros;

    // The sign before the digits; the general conversion below writes its own.
    char* digits_at = out;
    if (bits >> 31) *digits_at++ = '-';
    if (q >= 0) {
      // An integer: exact as long as it stays below 10^15 (fixed notation, at most 15 digits).
      if (q <= 40 && (m << q) < kTenTo15) {
        return WriteFixed(digits_at, m << q, 0, separator);
      }
    } else if (q >= -38) {
      // m / 2^s = m * 5^s / 10^s: an integer with s decimals, exact in 128 bits (m < 2^24,
      // 5^38 < 2^89). Any smaller float is below 10^-4 (2^24 / 2^38 < 10^-4), so scientific.
      const int s = -q;
      const Wide x = static_cast<Wide>(m) * kPow5[static_cast<size_t>(s)];
      const int d = DigitCount(x);
      const int exponent10 = d - 1 - s;
      // Below 10^-4 the text is scientific; the general conversion does it.
      if (exponent10 >= -4) {
        uint64_t digits;
        int point = s;
        if (d > kDigits) {
          const int cut = d - kDigits;
          const Wide scale = kPow10[static_cast<size_t>(cut)];
          digits = static_cast<uint64_t>(x / scale);
          const Wide rest = x % scale;
          const Wide half = scale / 2;
          // Nearest, ties to even, as the exact decimal conversion rounds.
          if (rest > half || (rest == half && (digits & 1))) ++digits;
          point -= cut;
          if (digits == kTenTo15) {  // 999...9 rounded up: one digit fewer after the point
            digits = kTenTo14;
            --point;
          }
        } else {
          digits = static_cast<uint64_t>(x);
        }
        while (point > 0 && digits % 10 == 0) {
          digits /= 10;
          --point;
        }
        return WriteFixed(digits_at, digits, point, separator);
      }
    }
  }
#endif
  // Zero, NAN, INF, the scientific notation: at most "-1.17549435082229E-38", 21 bytes.
  const std::string text = FloatText(value, TextStyle{numbers_, TextFormats{"", "", separator_}});
  std::memcpy(out, text.data(), text.size() < kRoom ? text.size() : kRoom);
  return out + (text.size() < kRoom ? text.size() : kRoom);
}

}  // namespace vavazav::platform
