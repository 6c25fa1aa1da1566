/*
 * Splits second-based time stamps into day and time of day, and formats dates, clock times and
 * numbers for the chart. Every date and clock text rests on DayOf, which rounds down, so stamps
 * before 1970 also land on the right day. The number texts choose a unit by magnitude and leave
 * the digits to FixedText.
 */
#include "view/chart_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/civil_date.h"

namespace vavazav::view {
namespace {

constexpr int kDay = 86400;

CivilDate CivilFromDays(int64_t days) {
  const platform::CivilDate c = platform::CivilFromDays(days);
  return {static_cast<int>(c.year), c.month, c.day};
}

}  // namespace

// Division rounding down, where C++ rounds toward zero. For -1 / 86400 the quotient is 0, but the
// remainder is not zero and the signs differ, so 1 is taken off and the result is -1. b must not
// be 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t DayOf(int32_t time) { return FloorDiv(time, kDay); }

CivilDate DateOf(int32_t time) { return CivilFromDays(DayOf(time)); }

// Stays within 0 to 86399 even for negative stamps: -1 is day -1, and -1 + 86400 = 86399.
int SecondOfDay(int32_t time) { return static_cast<int>(time - DayOf(time) * kDay); }

std::string DateText(int32_t time) {
  const CivilDate c = DateOf(time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.y, c.m, c.d);
  return buf;
}

std::string MonthDayText(int32_t time) {
  const CivilDate c = DateOf(time);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d", c.m, c.d);
  return buf;
}

std::string DateMinuteText(int32_t time) { return DateText(time) + " " + ClockText(time, false); }

// Leaves seconds off without rounding, so 09:31:59 reads 09:31.
std::string ClockText(int32_t time, bool seconds) {
  const int s = SecondOfDay(time);
  char buf[16];
  if (seconds) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 3600, s / 60 % 60);
  }
  return buf;
}

std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) return "—";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 8), value);
  return buf;
}

// The unit follows the magnitude, so negative values scale alike. Values below 1e5 stay whole:
// 99999 is written out, 123456 becomes 12.35万.
std::string CompactNumber(double value) {
  if (!std::isfinite(value)) return "—";
  const double a = std::abs(value);
  if (a >= 1e8) return FixedText(value / 1e8, 2) + "亿";
  if (a >= 1e5) return FixedText(value / 1e4, 2) + "万";
  return FixedText(value, 0);
}

// The unit is chosen before rounding, so 99999999 stays in 万 and reads 10000.00万.
std::string WanNumber(double value) {
  if (!std::isfinite(value)) return "—";
  const double a = std::abs(value);
  if (a >= 1e8) return FixedText(value / 1e8, 2) + "亿";
  // Below 100 the count itself: 0.00万 would say nothing.
  if (a < 100) return FixedText(value, 0);
  return FixedText(value / 1e4, 2) + "万";
}

}  // namespace vavazav::view
