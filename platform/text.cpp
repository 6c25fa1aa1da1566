/*
 * Builds the text of date-times and numbers, parses integers, and translates Windows date and time
 * pictures into the strftime-like patterns used here. A date-time is first split into calendar
 * fields by ToCivil, then AppendFormatted writes those fields by pattern, trying the fixed ISO
 * writers before it interprets anything. Floating-point text goes one of two ways, chosen by the
 * style: the shortest digits from WriteShortestDecimal, or fifteen rounded digits laid out in
 * FloatText. The formatters take their formats as arguments; the only state kept between calls is
 * the set of system formats that DefaultFormats reads once.
 */
#include "platform/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/civil_date.h"
#include "platform/errors.h"
#include "platform/shortest_decimal.h"
#include "platform/windows_patterns.h"

namespace vavazav::platform {

namespace {

// The cast matters where char is signed: bytes of 0x80 and above would be negative there and count
// as blanks, so Trim would eat the ends of UTF-8 text.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Keeps T as it is, so that overload resolution picks the float or the double writer; the two give
// different digits for the same stored value.
template <class T>
std::string ShortText(T value, char separator) {
  char buffer[kShortestDecimalRoom];
  char* end = WriteShortestDecimal(buffer, value, separator);
  // The length comes from the returned end pointer, because the writer puts no terminating zero in
  // the buffer.
  return std::string(buffer, static_cast<size_t>(end - buffer));
}

struct CivilTime {
  // Wider than the other fields: a 64-bit count of seconds reaches years far beyond the range of
  // int.
  int64_t year;
  int month, day, hour, minute, second;
  int day_of_year;  // 1-based
  int weekday;      // 0 = Sunday
};

// Division rounding towards minus infinity, where C++ rounds towards zero: FloorDiv(-1, 86400) is
// -1, so the second before the epoch falls on the day before it.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Splits the seconds into a floored day number and a second of the day in 0..86399. For -1 the day
// is -1 and the remainder -1 becomes 86399, which gives 1969-12-31 23:59:59.
CivilTime ToCivil(int64_t seconds) {
  const int64_t days = FloorDiv(seconds, 86400);
  // From the remainder, not days * 86400: near the range's ends that product overflows.
  const int64_t rest = seconds % 86400;
  const int64_t of_day = rest < 0 ? rest + 86400 : rest;
  const CivilDate date = CivilFromDays(days);
  CivilTime t;
  t.day = date.day;
  t.month = date.month;
  t.year = date.year;
  t.hour = static_cast<int>(of_day / 3600);
  t.minute = static_cast<int>(of_day / 60 % 60);
  t.second = static_cast<int>(of_day % 60);
  static constexpr int kDaysBeforeMonth[12] = {0,   31,  59,  90,  120, 151,
                                               181, 212, 243, 273, 304, 334};
  // The table is for common years; the leap day is added from March on. 1 March 2024 is 59 + 1 + 1
  // = 61.
  t.day_of_year = kDaysBeforeMonth[t.month - 1] + t.day + (t.month > 2 && IsLeapYear(t.year));
  // The second % 7 keeps the index in 0..6 for days before the epoch: day -5 gives -1, then 6, a
  // Saturday.
  t.weekday = static_cast<int>(((days + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  return t;
}

// The width counts digits only and the sign comes before the padding, so -5 with width 2 and pad
// '0' is "-05". Width 0 means no padding.
void AppendNumber(std::string& out, int64_t value, int width, char pad) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
  (void)ec;
  const int digits = static_cast<int>(end - buf);
  if (value < 0) out += '-';
  for (int i = digits; i < width; ++i) out += pad;
  out.append(buf, end);
}

constexpr const char* kWeekdayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};

// Two digits of 0..99.
char* WriteTwoDigits(char* out, int value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

// The ISO patterns (the exporter's default, one date per bar) written without interpreting
// them; false for any other pattern or a year of other than four digits.
bool AppendIso(std::string& out, std::string_view pattern, const CivilTime& t) {
  // Exactly the ten characters of a date; no terminator is stored, hence the explicit lengths in
  // the appends.
  char text[10];
  // The year is written as two pairs, 2024 as 20 and 24, which works only for four digits. Other
  // years return false and take the general path.
  if (pattern == "%Y-%m-%d" && t.year >= 1000 && t.year <= 9999) {
    const int year = static_cast<int>(t.year);
    char* at = WriteTwoDigits(text, year / 100);
    at = WriteTwoDigits(at, year % 100);
    *at++ = '-';
    at = WriteTwoDigits(at, t.month);
    *at++ = '-';
    WriteTwoDigits(at, t.day);
    out.append(text, 10);
    return true;
  }
  if (pattern == "%H:%M:%S") {
    char* at = WriteTwoDigits(text, t.hour);
    *at++ = ':';
    at = WriteTwoDigits(at, t.minute);
    *at++ = ':';
    WriteTwoDigits(at, t.second);
    out.append(text, 8);
    return true;
  }
  return false;
}

// A strftime-like formatter of our own: the C library's depends on the global locale and a
// struct tm, and we need neither.
void AppendFormatted(std::string& out, std::string_view pattern, const CivilTime& t) {
  if (AppendIso(out, pattern, t)) return;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A '%' that ends the pattern has no conversion to introduce and is written as it stands.
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      out += pattern[i];
      continue;
    }
    size_t k = i + 1;
    bool unpadded = false;
    // The flag is consumed only when something follows it; a pattern ending in "%-" reaches the
    // default case and is kept.
    if (pattern[k] == '-' && k + 1 < pattern.size()) {
      unpadded = true;
      ++k;
    }
    // The locale's alternative forms (%Ey, %Od) fall back to the plain ones.
    if ((pattern[k] == 'E' || pattern[k] == 'O') && k + 1 < pattern.size()) ++k;
    const auto number = [&](int64_t value, int width, char pad = '0') {
      AppendNumber(out, value, unpadded ? 0 : width, pad);
    };
    // Midnight and noon both show as 12, and 13 becomes 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    switch (pattern[k]) {
      case 'Y':
        number(t.year, 0);
        break;
      case 'y':
        // Brings the remainder into 0..99 for negative years too: year -1 gives 99, matching the
        // floored century of -1 in %C.
        number(((t.year % 100) + 100) % 100, 2);
        break;
      case 'C':
        number(FloorDiv(t.year, 100), 2);
        break;
      case 'm':
        number(t.month, 2);
        break;
      case 'd':
        number(t.day, 2);
        break;
      case 'e':
        number(t.day, 2, ' ');
        break;
      case 'H':
        number(t.hour, 2);
        break;
      case 'k':
        number(t.hour, 2, ' ');
        break;
      case 'I':
        number(hour12, 2);
        break;
      case 'l':
        number(hour12, 2, ' ');
        break;
      case 'M':
        number(t.minute, 2);
        break;
      case 'S':
        number(t.second, 2);
        break;
      case 'j':
        number(t.day_of_year, 3);
        break;
      case 'p':
        out += t.hour < 12 ? "AM" : "PM";
        break;
      case 'P':
        out += t.hour < 12 ? "am" : "pm";
        break;
      case 'a':
        // The English short names are the first three letters of the full ones, so no second table
        // is needed.
        out.append(kWeekdayNames[t.weekday], 3);
        break;
      case 'A':
        out += kWeekdayNames[t.weekday];
        break;
      case 'b':
      case 'h':
        out.append(kMonthNames[t.month - 1], 3);
        break;
      case 'B':
        out += kMonthNames[t.month - 1];
        break;
      case 'D':
        // The shorthands recurse with a pattern that holds no shorthand itself, so the recursion
        // ends after one level. %F and %T thereby also reach the fast path in AppendIso.
        AppendFormatted(out, "%m/%d/%y", t);
        break;
      case 'F':
        AppendFormatted(out, "%Y-%m-%d", t);
        break;
      case 'T':
        AppendFormatted(out, "%H:%M:%S", t);
        break;
      case 'R':
        AppendFormatted(out, "%H:%M", t);
        break;
      case 'r':
        AppendFormatted(out, "%I:%M:%S %p", t);
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case '%':
        out += '%';
        break;
      default:  // not ours: kept as written
        // Copies from the '%' through the conversion letter, including a flag or modifier skipped
        // on the way, so "%-Q" comes out whole.
        out.append(pattern.substr(i, k + 1 - i));
        break;
    }
    // Leaves i on the conversion letter; the loop's increment then steps past it.
    i = k;
  }
}

}  // namespace

// Text made up of blanks alone gives an empty string: the first loop runs to the end and the
// second then has nothing to do.
std::string Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Compares with the letter range directly, so the result depends on no locale and the bytes of
// multi-byte UTF-8 characters stay intact.
std::string UpperAZ(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

TextFormats IsoFormats() { return TextFormats{"%Y-%m-%d", "%H:%M:%S", '.'}; }

const TextFormats& DefaultFormats() {
  // Initialized once, even when several threads make the first call together; callers may keep the
  // reference while the program runs.
  static const TextFormats formats = SystemFormats();
  return formats;
}

DateTime EpochToDateTime(int32_t seconds) { return DateTime{seconds}; }

// The time test uses the split fields, not the text: 86399 gives "1970-01-01 23:59:59" in ISO
// formats, while 86400 gives just "1970-01-02".
std::string DateTimeText(DateTime value, const TextFormats& formats) {
  const CivilTime t = ToCivil(value.seconds);
  std::string text;
  AppendFormatted(text, formats.short_date, t);
  if (t.hour != 0 || t.minute != 0 || t.second != 0) {
    text += ' ';
    AppendFormatted(text, formats.long_time, t);
  }
  return text;
}

std::string_view NumberStyleName(NumberStyle style) {
  return style == NumberStyle::kShort ? "short" : "exact";
}

// Matches exactly, case included, so "Short" gives nullopt.
std::optional<NumberStyle> NumberStyleFromName(std::string_view name) {
  if (name == "exact") return NumberStyle::kExact;
  if (name == "short") return NumberStyle::kShort;
  return std::nullopt;
}

std::string ShortFloatText(double value, char decimal_separator) {
  return ShortText(value, decimal_separator);
}

std::string ShortFloatText(float value, char decimal_separator) {
  return ShortText(value, decimal_separator);
}

std::string FloatText(float value, const TextStyle& style) {
  // Must be decided before widening: as a double, 6.98f needs many more digits to read back than
  // "6.98".
  if (style.numbers == NumberStyle::kShort)
    return ShortText(value, style.formats.decimal_separator);
  return FloatText(static_cast<double>(value), style);
}

std::string FloatText(double value, const TextStyle& style) {
  const char separator = style.formats.decimal_separator;
  if (style.numbers == NumberStyle::kShort) return ShortText(value, separator);
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Also catches negative zero, which compares equal to 0 and would otherwise get a minus sign.
  if (value == 0) return "0";

  // 15 significant digits, rounded to nearest: "d.dddddddddddddde[+-]x".
  constexpr int kDigits = 15;
  char buf[40];
  // The precision counts digits after the point, so 14 of them plus the leading one make 15. The
  // sign is left out here and put back when the result is started.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                 std::chars_format::scientific, kDigits - 1);
  if (ec != std::errc()) return "NAN";  // cannot happen: the buffer holds any double
  std::string_view text(buf, static_cast<size_t>(end - buf));
  const size_t e_pos = text.find('e');
  // The digits without their point, to be placed again by the exponent: 1234.5 arrives as
  // 1.23450000000000e+03 and becomes "12345" with exponent 3.
  std::string digits;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exp_text = text.substr(e_pos + 1);
  // std::from_chars accepts a minus sign but no plus; with the plus left in, the parse would fail
  // and the exponent stay 0.
  if (!exp_text.empty() && exp_text[0] == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string result = value < 0 ? "-" : "";
  // The rounded exponent decides: 9.999999999999999e14 rounds up to 1E15.
  if (exponent >= -4 && exponent < kDigits) {
    if (exponent < 0) {
      result += '0';
      result += separator;
      // 0.00012 has digits "12" and exponent -4, so three zeros go between the separator and the
      // digits.
      result.append(static_cast<size_t>(-exponent - 1), '0');
      result += digits;
    } else {
      const size_t integer_digits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= integer_digits) {
        result += digits;
        // Puts back the integer zeros dropped with the trailing ones: 1500 has digits "15" and
        // exponent 3, so two zeros are added.
        result.append(integer_digits - digits.size(), '0');
      } else {
        // With "12345" and exponent 3, four digits go before the separator and "5" after it.
        result += digits.substr(0, integer_digits);
        result += separator;
        result += digits.substr(integer_digits);
      }
    }
  } else {
    result += digits[0];
    if (digits.size() > 1) {
      result += separator;
      result += digits.substr(1);
    }
    result += 'E';
    AppendNumber(result, exponent, 0, '0');
  }
  return result;
}

std::string IntText(int64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  (void)ec;
  return std::string(buf, end);
}

// The order is fixed: spaces, one sign, the hex prefix, digits to the end. "-$10" is -16, while
// "12 " is refused because a trailing space is no digit.
int32_t StrToInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Catches empty text as well as a sign or prefix with no digits after it, such as "-" or "0x".
  if (i == text.size()) throw ConvertError(std::string(text));
  // Decimal text must fit the signed range; hex text may use all 32 bits ($FFFFFFFF is -1).
  const uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      throw ConvertError(std::string(text));
    }
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the magnitude is at most 32 bits wide before the next
    // multiplication and the 64-bit product cannot overflow.
    if (magnitude > limit) throw ConvertError(std::string(text));
  }
  // Negates in unsigned arithmetic, which wraps by definition, then keeps the low 32 bits. That
  // way -2147483648 works although its magnitude does not fit int32_t.
  const uint32_t bits = static_cast<uint32_t>(negative ? 0u - magnitude : magnitude);
  return static_cast<int32_t>(bits);
}

// Reads the picture as quoted text, runs of one repeated letter, and literals. For example "d 'de'
// MMMM yyyy" becomes "%-d de %B %Y", and "h:mm tt" becomes "%-I:%M %p".
std::string PatternFromWindowsPicture(std::string_view picture) {
  std::string pattern;
  // Doubles a percent sign so that AppendFormatted later prints it instead of reading it as the
  // start of a conversion.
  const auto literal = [&](char c) {
    if (c == '%') pattern += '%';
    pattern += c;
  };
  for (size_t i = 0; i < picture.size();) {
    const char c = picture[i];
    if (c == '\'') {
      // 'text' is literal; '' inside or outside quotes is one quote.
      ++i;
      if (i < picture.size() && picture[i] == '\'') {
        literal('\'');
        ++i;
        continue;
      }
      // Copies up to the closing quote; when there is none, the rest of the picture is taken as
      // literal.
      while (i < picture.size()) {
        if (picture[i] == '\'') {
          if (i + 1 < picture.size() && picture[i + 1] == '\'') {
            literal('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        literal(picture[i++]);
      }
      continue;
    }
    // The length of the run selects the form: "M" is the bare month number, "MM" two digits, "MMM"
    // the short name, and four or more the full name.
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    const auto pick = [&](const char* one, const char* two, const char* three, const char* four) {
      pattern += run >= 4 ? four : run == 3 ? three : run == 2 ? two : one;
    };
    // Case is significant: M is the month and m the minute, H the 24-hour clock and h the 12-hour
    // one.
    switch (c) {
      case 'y':
        pick("%-y", "%y", "%Y", "%Y");
        break;
      case 'M':
        pick("%-m", "%m", "%b", "%B");
        break;
      case 'd':
        pick("%-d", "%d", "%a", "%A");
        break;
      case 'H':
        pick("%-H", "%H", "%H", "%H");
        break;
      case 'h':
        pick("%-I", "%I", "%I", "%I");
        break;
      case 'm':
        pick("%-M", "%M", "%M", "%M");
        break;
      case 's':
        pick("%-S", "%S", "%S", "%S");
        break;
      case 't':
        pattern += "%p";
        break;
      // A run of g is consumed and adds nothing to the pattern.
      case 'g':
        break;
      default:
        for (size_t k = 0; k < run; ++k) literal(c);
        break;
    }
    i += run;
  }
  return pattern;
}

}  // namespace vavazav::platform
