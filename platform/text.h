#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vavazav::platform {

// Removes every leading and trailing character whose code is 32 or less.
std::string Trim(std::string_view text);
// Turns a to z into A to Z; nothing else changes.
std::string UpperAZ(std::string_view text);

// Date, time and decimal formats. Patterns use strftime conversions, formatted by our own code
// whatever the C library's locale: %Y %y %C %m %d %e %H %k %I %l %M %S %p %P %j, the shorthands
// %D %F %T %R %r, %n %t %%, the no-padding flag (%-d %-m %-y %-H %-I %-M %-S ...) and English
// names for %a %A %b %B. The locale modifiers E and O are ignored; an unknown conversion is
// kept as written. The defaults are ISO: YYYY-MM-DD, HH:MM:SS, '.'.
struct TextFormats {
  std::string short_date = "%Y-%m-%d";
  std::string long_time = "%H:%M:%S";
  char decimal_separator = '.';
  bool operator==(const TextFormats&) const = default;
};
// ISO: YYYY-MM-DD, HH:MM:SS, '.'.
TextFormats IsoFormats();
// The system's formats (the user's locale on POSIX, the locale API on Windows).
TextFormats SystemFormats();
// The system's formats as read at the first call, never changed after: what the data layer's own
// text getters (GetTimeText, GetDateText) write. Front-ends pass a TextStyle instead.
const TextFormats& DefaultFormats();

// A date-time: seconds since 1970-01-01 00:00:00, with no time-zone shift.
struct DateTime {
  int64_t seconds = 0;
};
DateTime EpochToDateTime(int32_t seconds);
// Short date, a blank, long time; the date alone when the time of day is exactly 00:00:00.
std::string DateTimeText(DateTime value, const TextFormats& formats);

// How FloatText and FloatFormatter write floating-point values.
// kExact: the stored value widened exactly, at most 15 significant digits (a float32 stored as
// 6.98 is "6.98000001907349"). kShort: the fewest significant digits that read back as the same
// value, a float32 as a float32 and a double as a double ("6.98"). Both lay the digits out alike:
// fixed notation when the written decimal lies in [1e-4, 1e15), otherwise mantissa, "E" and
// exponent; "0" for both zeros; the style's decimal separator. Integers are not affected.
enum class NumberStyle { kExact, kShort };
// "exact" and "short", as options and settings name them; nullopt for any other name.
std::string_view NumberStyleName(NumberStyle style);
std::optional<NumberStyle> NumberStyleFromName(std::string_view name);

// How one request's cells are written: its number style and its date, time and decimal formats.
// It travels with the request (view::Request::style); nothing process-wide decides a cell.
struct TextStyle {
  NumberStyle numbers = NumberStyle::kExact;
  TextFormats formats;
  // Price columns with `price_decimals` decimals (platform/price_text.h: PriceText) instead of
  // the number style; view::Present takes the decimals from the stock's quote.
  bool prices = false;
  int price_decimals = 2;
  // Volumes and amounts with their digits grouped ("7,149,800").
  bool group_digits = false;
  // Dates stored as yyyymmdd digits (the finance dates) written as dates.
  bool digit_dates = false;
  bool operator==(const TextStyle&) const = default;
};

// In the exact style: at most 15 significant digits, rounded to nearest, trailing zeros dropped;
// fixed notation for 0 and magnitudes that round into [1e-4, 1e15), else scientific ("1E-5",
// "1E16", "-1.5E20"); the style's decimal separator; "NAN", "INF", "-INF". A float is widened
// exactly first. In the short style: ShortFloatText.
std::string FloatText(double value, const TextStyle& style);
std::string FloatText(float value, const TextStyle& style);
// The short style's text whatever a style says: "6.98" for 6.98f, "0.1" for 0.1, "1E-7" for
// 1e-7f, "1E15" for 1e15f.
std::string ShortFloatText(double value, char decimal_separator = '.');
std::string ShortFloatText(float value, char decimal_separator = '.');
std::string IntText(int64_t value);
// Parses an integer as the other application's run-time library does: leading blanks, an
// optional sign, then decimal digits, or hex digits after "$" or "0x" (hex may use all 32 bits:
// "$FFFFFFFF" is -1). Anything else, or a value outside int32, raises ConvertError.
int32_t StrToInt(std::string_view text);

// CP936 (GBK) bytes to UTF-8. Never fails: a byte that starts no valid character (a name cut in
// the middle of a double-byte character) becomes U+FFFD.
std::string Cp936ToUtf8(std::string_view bytes);
// UTF-8 to CP936, for tools that write files in the other application's code page.
std::string Utf8ToCp936(std::string_view text);

}  // namespace vavazav::platform
