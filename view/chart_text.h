#pragma once

// The chart's texts and the calendar arithmetic of its time stamps (seconds since 1970-01-01,
// no time zone).

#include <cstdint>
#include <string>

namespace vavazav::view {

struct CivilDate {
  int y, m, d;
};

int64_t FloorDiv(int64_t a, int64_t b);
CivilDate DateOf(int32_t time);
int SecondOfDay(int32_t time);
// Days since 1970-01-01 of a time stamp.
int64_t DayOf(int32_t time);

// Texts of a time stamp: "2026-12-18", "2026-12-18 09:31", "09:31:05".
std::string DateText(int32_t time);
std::string DateMinuteText(int32_t time);
std::string ClockText(int32_t time, bool seconds);
// "12-18": month and day.
std::string MonthDayText(int32_t time);
// Volume and amount for a narrow box: 12345 → "12345", 1.23万, 4.56亿.
std::string CompactNumber(double value);
// Volume in 万 (亿 from 1e8) whatever its size: 12345 → "1.23万", 800 → "0.08万"; below 100
// the count ("37").
std::string WanNumber(double value);
// A fixed number of decimals; "—" for a value that is not finite.
std::string FixedText(double value, int decimals);

}  // namespace vavazav::view
