#include "platform/float_formatter.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "platform/float_widening.h"
#include "platform/shortest_decimal.h"
#include "platform/text.h"

namespace vavazav::platform {
namespace {

// The fast conversion must give exactly the general one's text.
class FloatFormatterTest : public ::testing::Test {
 protected:
  // A new style for the formatter of the test.
  void Use(platform::TextStyle style) {
    style_ = style;
    cells_ = FloatFormatter(style_);
  }

  void ExpectSame(float value) {
    const std::string expected = platform::FloatText(value, style_);
    EXPECT_EQ(cells_.Text(value), expected) << std::bit_cast<uint32_t>(value);
  }

  platform::TextStyle style_;
  FloatFormatter cells_{style_};
};

TEST_F(FloatFormatterTest, KnownTexts) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {10.23f, "10.2299995422363"},
      {10.37f, "10.3699998855591"},
      {0.3f, "0.300000011920929"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {1.0f, "1"},
      {-150.0f, "-150"},
      {0.5f, "0.5"},
      {0.0001f, "9.99999974737875E-5"},  // just below 10^-4: scientific
      {0.00010001f, "0.000100010001915507"},
      {0.00001f, "9.99999974737875E-6"},
      {1099511627776.0f, "1099511627776"},  // 2^40
      {1e15f, "999999986991104"},
      {1e16f, "1.00000002725642E16"},
      {16777215.0f, "16777215"},
      {123456.789f, "123456.7890625"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cells_.Text(c.value), c.text);
    ExpectSame(c.value);
  }
}

TEST_F(FloatFormatterTest, EdgesOfTheFixedRangeAndSpecialValues) {
  const float values[] = {
      0.0001f,
      std::nextafter(0.0001f, 0.0f),
      std::nextafter(0.0001f, 1.0f),
      999999986991104.0f,                         // the largest float below 10^15
      std::nextafter(999999986991104.0f, 2e15f),  // the first above it
      std::numeric_limits<float>::min(),
      std::numeric_limits<float>::denorm_min(),
      std::numeric_limits<float>::max(),
      std::numeric_limits<float>::lowest(),
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(),
      0.1f,
      0.9999999f,
      9.999999f,
      99999.99f,
  };
  for (const float v : values) {
    ExpectSame(v);
    ExpectSame(-v);
  }
}

TEST_F(FloatFormatterTest, ASpreadOfAllFloatsMatchesTheGeneralConversion) {
  // A stride prime to every power of two visits every binade and many fraction patterns.
  constexpr uint64_t kStride = 20011;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFULL; bits += kStride) {
    const float v = std::bit_cast<float>(static_cast<uint32_t>(bits));
    const std::string expected = platform::FloatText(v, style_);
    const std::string_view got = cells_.Text(v);
    if (got != expected) {
      ADD_FAILURE() << std::hex << bits << ": " << got << " vs " << expected;
      return;
    }
  }
}

TEST_F(FloatFormatterTest, UsesTheStylesDecimalSeparator) {
  platform::TextFormats formats = platform::IsoFormats();
  formats.decimal_separator = ',';
  Use({NumberStyle::kExact, formats});
  EXPECT_EQ(cells_.Text(10.23f), "10,2299995422363");
  EXPECT_EQ(cells_.Text(0.00001f), "9,99999974737875E-6");
  ExpectSame(0.3f);
}

// The float read back from a text of the short style with '.' as separator.
float ReadBack(std::string_view text) {
  float v = std::numeric_limits<float>::quiet_NaN();
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
  return v;
}

// The significant digits of a short-style text: its digits without leading zeros, and without
// trailing zeros of an integer written in fixed notation (3756300 has five).
std::string SignificantDigits(std::string_view text) {
  const size_t e = text.find('E');
  const std::string_view mantissa = text.substr(0, e);
  std::string digits;
  for (const char c : mantissa) {
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  if (mantissa.find('.') == std::string_view::npos) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  }
  return digits;
}

// No decimal of `digits` significant digits reads back as v: the nearest such decimals below and
// above v, D and D + 1 unit, both read back as other floats.
bool NoShorterDecimal(float v, int digits) {
  if (digits < 1) return true;
  char text[64];
  // v with digits - 1 decimals in scientific notation, rounded to nearest: D or D + 1 unit.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, static_cast<double>(v),
                                       std::chars_format::scientific, digits - 1);
  (void)ec;
  const std::string_view s(text, static_cast<size_t>(end - text));
  const size_t e = s.find('e');
  std::string integer;
  for (const char c : s.substr(0, e)) {
    if (c != '.') integer += c;
  }
  const int exponent = std::stoi(std::string(s.substr(e + 1))) - (digits - 1);
  const int64_t nearest = std::stoll(integer);
  for (const int64_t m : {nearest - 1, nearest, nearest + 1}) {
    const std::string candidate = std::to_string(m) + "e" + std::to_string(exponent);
    float back = 0;
    std::from_chars(candidate.data(), candidate.data() + candidate.size(), back);
    if (back == v) return false;
  }
  return true;
}

class ShortFloatFormatterTest : public FloatFormatterTest {
 protected:
  void SetUp() override { Use({NumberStyle::kShort, platform::IsoFormats()}); }
};

TEST_F(ShortFloatFormatterTest, LaysOutTheShortestDigitsAsTheExactStyleDoes) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {6.98f, "6.98"},
      {-6.98f, "-6.98"},
      {10.23f, "10.23"},
      {0.3f, "0.3"},
      // Two decimals are tried first: one or none when they end in zeros, more when they miss.
      {6.9f, "6.9"},
      {-107.0f, "-107"},
      {0.05f, "0.05"},
      {0.005f, "0.005"},
      {10.7415f, "10.7415"},
      {1.0f / 3.0f, "0.33333334"},
      {3756300.0f, "3756300"},
      {16777215.0f, "16777215"},
      {123456.789f, "123456.79"},
      {0.0001f, "0.0001"},  // in the fixed range, as the decimal it reads as
      {0.00012345f, "0.00012345"},
      {0.00009999f, "9.999E-5"},
      {1e-7f, "1E-7"},
      {-1.5e-5f, "-1.5E-5"},
      {1e14f, "100000000000000"},    // 100000000376832 stored
      {999999986991104.0f, "1E15"},  // 1e15f: the decimal is 10^15, out of the fixed range
      {1e16f, "1E16"},
      {std::numeric_limits<float>::max(), "3.4028235E38"},
      {std::numeric_limits<float>::min(), "1.1754944E-38"},
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {std::numeric_limits<float>::quiet_NaN(), "NAN"},
      {-std::numeric_limits<float>::quiet_NaN(), "NAN"},
      {std::numeric_limits<float>::infinity(), "INF"},
      {-std::numeric_limits<float>::infinity(), "-INF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(cells_.Text(c.value), c.text);
    EXPECT_EQ(platform::FloatText(c.value, style_), c.text);
    EXPECT_EQ(platform::ShortFloatText(c.value), c.text);
  }
}

TEST_F(ShortFloatFormatterTest, ASpreadOfAllFloatsReadsBackWithTheFewestDigits) {
  constexpr uint64_t kStride = 20011;
  int failures = 0;
  for (uint64_t bits = 0; bits <= 0xFFFFFFFFULL && failures < 5; bits += kStride) {
    const float v = std::bit_cast<float>(static_cast<uint32_t>(bits));
    if (!std::isfinite(v) || v == 0) continue;
    const std::string text(cells_.Text(v));
    const std::string digits = SignificantDigits(text);
    const bool reads_back = ReadBack(text) == v;
    const bool shortest = NoShorterDecimal(v, static_cast<int>(digits.size()) - 1);
    // Fixed notation exactly when the decimal written lies in [1e-4, 1e15).
    const double decimal = std::fabs(std::stod(text));
    const bool fixed = text.find('E') == std::string::npos;
    if (!reads_back || !shortest || fixed != (decimal >= 1e-4 && decimal < 1e15) ||
        text != platform::FloatText(v, style_)) {
      ADD_FAILURE() << std::hex << bits << ": " << text;
      ++failures;
    }
  }
}

TEST_F(ShortFloatFormatterTest, UsesTheStylesDecimalSeparator) {
  platform::TextFormats formats = platform::IsoFormats();
  formats.decimal_separator = ',';
  Use({NumberStyle::kShort, formats});
  EXPECT_EQ(cells_.Text(6.98f), "6,98");
  EXPECT_EQ(cells_.Text(-1.5e-5f), "-1,5E-5");
  EXPECT_EQ(cells_.Text(3756300.0f), "3756300");
  EXPECT_EQ(platform::FloatText(0.25, style_), "0,25");
}

TEST_F(ShortFloatFormatterTest, TheExactStyleComesBackUnchanged) {
  Use({NumberStyle::kExact, platform::IsoFormats()});
  EXPECT_EQ(cells_.Text(6.98f), "6.98000001907349");
  EXPECT_EQ(platform::FloatText(6.98f, style_), "6.98000001907349");
  EXPECT_EQ(platform::ShortFloatText(6.98f), "6.98");
}

// The double a front-end reads from the short text of a float32 (the CSV's cell).
double ReadBackShortText(float f) {
  char text[platform::kShortestDecimalRoom];
  char* end = platform::WriteShortestDecimal(text, f, '.');
  double value = 0;
  std::from_chars(text, end, value);
  return value;
}

// A float32 widened to the double of its shortest decimal, the value the short text reads back
// as, so that Python and the CSV agree on every float32: each of the 510 finite sign and
// exponent combinations with the mantissas at both ends and a spread between (NaNs aside,
// whose payloads the text does not keep, and -0). Above 2^24 that is the shortest digits, not the
// exact integer: 88485632f is 88485630, as the CSV writes it.
TEST(WidenShortestTest, EqualsTheShortTextOverTheWholeRange) {
  EXPECT_EQ(WidenShortest(6.98f), 6.98);
  EXPECT_EQ(WidenShortest(-10.23f), -10.23);
  EXPECT_EQ(WidenShortest(1e15f), 1e15);
  EXPECT_EQ(WidenShortest(88485632.0f), 88485630.0);
  EXPECT_EQ(WidenShortest(699670208.0f), 699670200.0);
  int mismatches = 0;
  auto check = [&](uint32_t bits) {
    const float f = std::bit_cast<float>(bits);
    if (std::isnan(f) || f == 0) return;  // -0 keeps its sign, its text "0" does not
    const double fast = WidenShortest(f);
    const double text = ReadBackShortText(f);
    if (std::bit_cast<uint64_t>(fast) != std::bit_cast<uint64_t>(text) ||
        std::bit_cast<uint64_t>(WidenShortestByText(f)) != std::bit_cast<uint64_t>(text)) {
      if (++mismatches <= 10) ADD_FAILURE() << std::hex << bits << ": " << fast << " " << text;
    }
  };
  // VAVAZAV_EVERY_FLOAT=1 checks all 2^32 bit patterns (some minutes).
  const bool every = std::getenv("VAVAZAV_EVERY_FLOAT") != nullptr;
  for (uint32_t sign_exponent = 0; sign_exponent < 512; ++sign_exponent) {
    const uint32_t high = sign_exponent << 23;
    const uint32_t step = every ? 1 : 997;
    for (uint32_t m = 0; m < 0x800000; m += step) check(high | m);
    for (uint32_t m = 0; m < 64; ++m) {
      check(high | m);
      check(high | (0x7FFFFF - m));
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace vavazav::platform
