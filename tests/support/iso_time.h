#pragma once

// Times written as ISO texts in tests, turned into what the data layer stores and writes.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/civil_date.h"
#include "platform/text.h"

namespace vavazav::test {

// The seconds since 1970 (no zone) of an ISO text "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or
// "HH:MM:SS" (a time of 1970-01-01), so that a fake's time getter and its text agree.
inline int32_t IsoSeconds(std::string_view text) {
  const auto number = [&](size_t at, size_t digits) {
    int32_t value = 0;
    for (size_t k = 0; k < digits && at + k < text.size(); ++k)
      value = value * 10 + (text[at + k] - '0');
    return value;
  };
  int32_t days = 0;
  size_t time_at = 0;
  if (text.size() >= 10 && text[4] == '-') {
    days = static_cast<int32_t>(platform::DaysFromCivil(number(0, 4), number(5, 2), number(8, 2)));
    time_at = text.size() > 10 ? 11 : std::string_view::npos;
  }
  int32_t seconds = days * 86400;
  if (time_at != std::string_view::npos && time_at + 8 <= text.size()) {
    seconds += number(time_at, 2) * 3600 + number(time_at + 3, 2) * 60 + number(time_at + 6, 2);
  }
  return seconds;
}

// An ISO date or date-time as the data layer's own text getters write it (the system's formats).
inline std::string InDefaultFormats(std::string_view iso) {
  return platform::DateTimeText(platform::DateTime{IsoSeconds(iso)}, platform::DefaultFormats());
}

}  // namespace vavazav::test
