#include "platform/float_widening.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>

namespace vavazav::platform {

namespace {

constexpr std::array<uint64_t, 20> kPowersOf10 = {
    1ULL,
    10ULL,
    100ULL,
    1000ULL,
    10000ULL,
    100000ULL,
    1000000ULL,
    10000000ULL,
    100000000ULL,
    1000000000ULL,
    10000000000ULL,
    100000000000ULL,
    1000000000000ULL,
    10000000000000ULL,
    100000000000000ULL,
    1000000000000000ULL,
    10000000000000000ULL,
    100000000000000000ULL,
    1000000000000000000ULL,
    10000000000000000000ULL,
};

// Fraction digits tried on the exact path: M * 10^p must stay below 2^64 with room (M < 2^24).
constexpr int kMaxFractionDigits = 9;

// The magnitude of a finite, normal float32: value = mantissa * 2^exponent, mantissa in
// [2^23, 2^24). The values that round to it lie between the midpoints to its neighbours,
// which sit 2^(exponent-1) above and 2^(exponent-1) below (2^(exponent-2) below at a power of
// two); a midpoint itself rounds to it only when the mantissa is even (ties to even).
struct Magnitude {
  uint64_t mantissa;
  int exponent;
  bool power_of_two;
};

// Non-integers below 2^23: the nearest decimal with the fewest fraction digits that rounds to
// the float. That is the digits to_chars chooses (fixed or scientific, the same value), and
// m / 10^p divides two exact doubles, so the quotient is what from_chars makes of the text.
bool FractionPath(const Magnitude& f, double& out) {
  const int shift = -f.exponent;                     // 1 .. 60
  const uint64_t low_unit = f.power_of_two ? 1 : 2;  // in units of 2^(exponent-2)
  const bool inclusive = (f.mantissa & 1) == 0;
  enum class Found { kInside, kOutside, kTie };
  const auto nearest = [&](int p) {
    const uint64_t scaled = f.mantissa * kPowersOf10[p];  // value * 10^p * 2^shift, < 2^54
    uint64_t m = shift >= 64 ? 0 : scaled >> shift;
    const uint64_t rest = scaled - (m << shift);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest == half) return Found::kTie;  // between two candidates: leave it to the text
    if (rest > half) ++m;
    // Is m / 10^p inside the rounding interval? Compare in units of 2^(exponent-2) times 10^p.
    const uint64_t candidate = m << (shift + 2);
    const uint64_t low = (4 * f.mantissa - low_unit) * kPowersOf10[p];
    const uint64_t high = (4 * f.mantissa + 2) * kPowersOf10[p];
    const bool inside =
        inclusive ? (candidate >= low && candidate <= high) : (candidate > low && candidate < high);
    if (!inside) return Found::kOutside;
    out = static_cast<double>(m) / static_cast<double>(kPowersOf10[p]);
    return Found::kInside;
  };
  int first = 0;
  // Prices mostly have two decimals: tried first. From shift 7 on the interval is narrower than
  // 0.01 and holds at most one number of two decimals, which is also the one of one decimal or
  // none when there is such (the same value, so the same quotient); without it no fewer do.
  if (shift >= 7) {
    const Found two = nearest(2);
    if (two != Found::kOutside) return two == Found::kInside;
    first = 3;
  }
  for (int p = first; p <= kMaxFractionDigits; ++p) {
    const Found found = nearest(p);
    if (found != Found::kOutside) return found == Found::kInside;
  }
  return false;
}

// Integers from 2^24 to 2^63: the multiple of the largest power of ten that rounds to the float,
// the nearest such multiple: the shortest digits (88485632f is 88485630), as the short text
// writes them, whatever the length of the exact integer.
bool IntegerPath(const Magnitude& f, double& out) {
  const uint64_t value = f.mantissa << f.exponent;
  const uint64_t above = uint64_t{1} << (f.exponent - 1);
  const uint64_t below = f.power_of_two ? above / 2 : above;
  const bool inclusive = (f.mantissa & 1) == 0;
  uint64_t best = value;
  for (int q = 1; q < 19; ++q) {
    const uint64_t unit = kPowersOf10[q];
    uint64_t k = value / unit;
    const uint64_t rest = value - k * unit;
    if (2 * rest == unit) return false;  // a tie: leave it to the text
    if (2 * rest > unit) ++k;
    const uint64_t candidate = k * unit;
    const bool inside = candidate >= value
                            ? (inclusive ? candidate - value <= above : candidate - value < above)
                            : (inclusive ? value - candidate <= below : value - candidate < below);
    if (!inside) break;  // a multiple of 10^(q+1) is no nearer
    best = candidate;
  }
  out = static_cast<double>(best);
  return true;
}

}  // namespace

double WidenShortestByText(float value) {
  std::array<char, 64> text{};
  // Scientific: the shortest digits, never the longer exact integer fixed notation may write.
  const auto written =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::scientific);
  double result = static_cast<double>(value);
  std::from_chars(text.data(), written.ptr, result);
  return result;
}

double WidenShortest(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  const uint32_t biased = (bits >> 23) & 0xFF;
  const uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF || (biased == 0 && fraction == 0)) {
    return static_cast<double>(value);  // infinities, NaN and the zeros widen as they are
  }
  if (biased == 0) return WidenShortestByText(value);  // subnormals
  const Magnitude f{fraction | 0x800000, static_cast<int>(biased) - 150,
                    fraction == 0 && biased > 1};
  const bool negative = (bits >> 31) != 0;
  double magnitude = 0;
  bool done = false;
  if (f.exponent >= 0) {
    // Integers below 2^24 are their own shortest text; larger ones up to 2^63 are worked out.
    if (f.exponent == 0) {
      magnitude = static_cast<double>(f.mantissa);
      done = true;
    } else if (f.exponent <= 39) {
      done = IntegerPath(f, magnitude);
    }
  } else if (f.exponent >= -60) {
    if ((f.mantissa & ((uint64_t{1} << -f.exponent) - 1)) == 0) {
      magnitude = static_cast<double>(f.mantissa >> -f.exponent);  // an integer below 2^23
      done = true;
    } else {
      done = FractionPath(f, magnitude);
    }
  }
  if (!done) return WidenShortestByText(value);
  return negative ? -magnitude : magnitude;
}

}  // namespace vavazav::platform
