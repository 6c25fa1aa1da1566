/*
 * Checks the texts of prices at a fixed number of decimals and the grouping of digits in number
 * texts, including input that falls outside either format.
 */
#include "platform/price_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vavazav::platform {
namespace {

TEST(PriceText, RoundsTheStoredValueHalfAwayFromZeroToFixedDecimals) {
  struct Case {
    float value;
    int decimals;
    const char* text;
  };
  // 1.125f is stored exactly, a true tie, and goes away from zero to 1.13, where rounding to even
  // would give 1.12. Decimals from 0 to 6 are honoured; 7 and -1 fall back to 2.
  const Case cases[] = {
      {6.7700005f, 2, "6.77"},   {1.5699999f, 2, "1.57"},
      {2.0649998f, 2, "2.06"},   {1.4384615f, 3, "1.438"},
      {1.125f, 2, "1.13"},       {-1.125f, 2, "-1.13"},
      {0.0f, 2, "0.00"},         {10.0f, 0, "10"},
      {9.5f, 0, "10"},           {0.005f, 2, "0.00"},
      {1.005f, 2, "1.00"},       {0.015625f, 3, "0.016"},  // the first two lie below the tie
      {3.14159f, 6, "3.141590"}, {12.5f, 7, "12.50"},
      {12.5f, -1, "12.50"},  // else 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PriceText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  }
  EXPECT_EQ(PriceText(6.5f, 2, ','), "6,50");
  EXPECT_EQ(PriceText(std::numeric_limits<float>::quiet_NaN(), 2), "NAN");
  EXPECT_EQ(PriceText(std::numeric_limits<float>::infinity(), 2), "INF");
  // A value this large leaves the fixed layout, so the two decimals are not applied.
  EXPECT_EQ(PriceText(3e30f, 2), "3E30");
}

TEST(GroupedDigits, GroupsTheIntegerDigitsOfAPlainNumber) {
  EXPECT_EQ(GroupedDigits("7149800"), "7,149,800");
  EXPECT_EQ(GroupedDigits("48234116.5"), "48,234,116.5");
  EXPECT_EQ(GroupedDigits("-12345"), "-12,345");
  EXPECT_EQ(GroupedDigits("999"), "999");
  EXPECT_EQ(GroupedDigits("0"), "0");
  EXPECT_EQ(GroupedDigits("1234,5", ','), "1.234,5");
  // Text that is not a plain number comes back unchanged.
  for (const char* other : {"", "-", "1E16", "NAN", "-INF", "12a", "1.2.3"}) {
    EXPECT_EQ(GroupedDigits(other), other);
  }
}

}  // namespace
}  // namespace vavazav::platform
