#include "platform/float_formatter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/text.h"

namespace vavazav::platform {
namespace {

// The fast conversion must give exactly the general one's text.
class FloatFormatterTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetFormats(platform::IsoFormats()); }
  void TearDown() override { platform::SetFormats(platform::IsoFormats()); }

  void ExpectSame(float value) {
    const std::string expected = platform::FloatText(value);
    EXPECT_EQ(cells_.Text(value), expected) << std::bit_cast<uint32_t>(value);
  }

  FloatFormatter cells_;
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
    const std::string expected = platform::FloatText(v);
    const std::string_view got = cells_.Text(v);
    if (got != expected) {
      ADD_FAILURE() << std::hex << bits << ": " << got << " vs " << expected;
      return;
    }
  }
}

TEST_F(FloatFormatterTest, UsesTheDecimalSeparatorInForce) {
  platform::TextFormats formats = platform::IsoFormats();
  formats.decimal_separator = ',';
  platform::SetFormats(formats);
  EXPECT_EQ(cells_.Text(10.23f), "10,2299995422363");
  EXPECT_EQ(cells_.Text(0.00001f), "9,99999974737875E-6");
  ExpectSame(0.3f);
}

}  // namespace
}  // namespace vavazav::platform
