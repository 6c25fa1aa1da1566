#pragma once

// Calendar arithmetic of the stored times (seconds since 1970-01-01, no time zone): proleptic
// Gregorian dates against days since 1970-01-01, and the session times the registry writes as
// hours × 100 + minutes. The one copy; everything that needs a date or a session uses these.

#include <chrono>
#include <cstdint>

namespace vavazav::platform {

struct CivilDate {
  int64_t year;
  int32_t month;  // 1 to 12
  int32_t day;    // 1 to 31
};

// Days since 1970-01-01 of a valid date (std::chrono's calendar).
constexpr int64_t DaysFromCivil(int32_t year, int32_t month, int32_t day) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / static_cast<unsigned>(month) /
                  static_cast<unsigned>(day)}
      .time_since_epoch()
      .count();
}

// The date of a count of days since 1970-01-01, for any count (eras of 400 years starting on
// March 1st, so no year range limits it as std::chrono::year's does).
constexpr CivilDate CivilFromDays(int64_t days) {
  const int64_t z = days + 719468;  // days since 0000-03-01
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;                                       // [0, 146096]
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const int64_t mp = (5 * doy + 2) / 153;                                     // March = 0
  const auto month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (month <= 2 ? 1 : 0), month,
          static_cast<int32_t>(doy - (153 * mp + 2) / 5 + 1)};
}

// Minutes since midnight of a session time written as hours × 100 + minutes (C++'s / and %).
constexpr int32_t MinutesOfHhmm(int32_t hhmm) { return hhmm / 100 * 60 + hhmm % 100; }

}  // namespace vavazav::platform
