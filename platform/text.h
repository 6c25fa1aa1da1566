#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vavazav::platform {

// Removes every leading and trailing character whose code is 32 or less.
std::string Trim(std::string_view text);
// Turns a to z into A to Z; nothing else changes.
std::string UpperAZ(std::string_view text);

// The process-wide text formats. Patterns use strftime conversions (%Y %y %m %d %e %H %I %M %S
// %p %j, %% and the glibc no-padding flag %-m %-d %-H %-I %-M %-S); names are not used.
struct TextFormats {
  std::string short_date;
  std::string long_time;
  char decimal_separator = '.';
};
// ISO: YYYY-MM-DD, HH:MM:SS, '.'.
TextFormats IsoFormats();
// The system's formats (the user's locale on POSIX, the locale API on Windows).
TextFormats SystemFormats();
// The formats in force; the system's until SetFormats is called.
const TextFormats& Formats();
void SetFormats(const TextFormats& formats);

// A date-time: seconds since 1970-01-01 00:00:00, with no time-zone shift.
struct DateTime {
  int64_t seconds = 0;
};
DateTime EpochToDateTime(int32_t seconds);
// Short date, a blank, long time; the date alone when the time of day is exactly 00:00:00.
std::string DateTimeText(DateTime value);

// At most 15 significant digits, fixed notation for 0 and magnitudes in [1e-4, 1e15), else
// scientific ("1E-5", "1E16"); a float is widened exactly first.
std::string FloatText(double value);
std::string IntText(int64_t value);
// Parses a decimal integer (optional sign, optional "$" hex as well); raises ConvertError.
int32_t StrToInt(std::string_view text);

// CP936 (GBK) bytes to UTF-8. Never fails: a byte that starts no valid character (a name cut in
// the middle of a double-byte character) becomes U+FFFD.
std::string Cp936ToUtf8(std::string_view bytes);
// UTF-8 to CP936, for tools that write files in the other application's code page.
std::string Utf8ToCp936(std::string_view text);

}  // namespace vavazav::platform
