/*
 * Pins down, byte for byte, how the platform layer turns numbers, dates and strings into text and
 * back. Most tests walk a table of inputs and expected results, with SCOPED_TRACE naming the
 * failing row. The number and date tests share a fixture whose TextStyle carries both the number
 * style and the date, time and decimal formats, and a test changes that style before calling the
 * formatter. The code page and UTF-16 tests write expected text as escaped bytes, so they do not
 * depend on the source file's encoding.
 */
#include "platform/text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <locale.h>
#endif

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/errors.h"
#include "platform/unicode.h"

namespace vavazav::platform {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;

// Every test starts from the exact style in the ISO formats.
class TextTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may overwrite this freely without
  // affecting the next.
  TextStyle style_{NumberStyle::kExact, IsoFormats()};
};

TEST(TrimTest, RemovesControlCharactersAndBlanksOnlyAtTheEnds) {
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(Trim(" \t\r\n"), "");
  // The explicit lengths are needed because a view made from the bare literal would end at its
  // first NUL. Here 15 counts the 14 written characters plus the literal's own terminator.
  EXPECT_EQ(Trim(std::string_view("\0\0 SZ 000001\x1f\0", 15)), "SZ 000001");
  EXPECT_EQ(Trim(std::string_view("000001\0\0\0\0", 10)), "000001");
  // Bytes of double-byte characters are above 127 and never blanks (unsigned compare).
  EXPECT_EQ(Trim("\xA1\xA1 x \xA1\xA1"), "\xA1\xA1 x \xA1\xA1");
  // DEL is a control character too, but it lies above the blank and is kept.
  EXPECT_EQ(Trim("\x7F"), "\x7F");
}

TEST(UpperAZTest, ChangesOnlyAToZ) {
  EXPECT_EQ(UpperAZ("sz000001"), "SZ000001");
  // The characters next to the letter ranges ({ after z, ` before a, @ before A) catch a bound
  // that is off by one; the high bytes catch a locale-dependent conversion.
  EXPECT_EQ(UpperAZ("aZ{`@\xE4\xF6"), "AZ{`@\xE4\xF6");
}

struct FloatCase {
  double value;
  const char* text;
};

// Plain notation covers magnitudes from 0.0001 to just under 1E15, and exponents are used outside
// it. The choice follows the rounded value: 999999999999999.9 becomes 1.00000000000000E15 at
// fifteen digits, so it is written 1E15. Trailing zeros go, and negative zero loses its sign.
TEST_F(TextTest, FloatTextWritesFifteenSignificantDigits) {
  const FloatCase cases[] = {
      {10.23f, "10.2299995422363"},
      {10.37f, "10.3699998855591"},
      {0.3f, "0.300000011920929"},
      {12345678.9f, "12345679"},
      {0.1 + 0.2, "0.3"},
      {1e-5, "1E-5"},
      {1.5e-5, "1.5E-5"},
      {1e16, "1E16"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {999999999999999.9, "1E15"},          // rounds up past the fixed range
      {0.000099999999999999999, "0.0001"},  // rounds up into it
      {-2.5, "-2.5"},
      {100, "100"},
      {-100000, "-100000"},
      {0, "0"},
      {-0.0, "0"},
      {-1.5e20, "-1.5E20"},
      {1.23456789012345678e-7, "1.23456789012346E-7"},
      {1e100, "1E100"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {std::nan(""), "NAN"},
      {std::numeric_limits<double>::infinity(), "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatText(c.value, style_), c.text);
  }
}

TEST_F(TextTest, FloatTextUsesTheStylesDecimalSeparator) {
  // Only the separator matters here. Thousands stay ungrouped, and the comma also appears in the
  // mantissa before an exponent.
  style_.formats = TextFormats{"%d.%m.%Y", "%H:%M:%S", ','};
  const FloatCase cases[] = {
      {1.5, "1,5"}, {1234.5, "1234,5"}, {-0.25, "-0,25"}, {1.5e-5, "1,5E-5"}, {7, "7"},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatText(c.value, style_), c.text);
  }
}

// The digits are the fewest that still identify the double, up to 17, while the limits for plain
// and exponent notation match the exact style.
TEST_F(TextTest, ShortStyleWritesTheShortestDoubleLaidOutAsTheExactStyle) {
  style_.numbers = NumberStyle::kShort;
  const FloatCase cases[] = {
      {0.1 + 0.2, "0.30000000000000004"},  // not 0.3: that is another double
      {0.3, "0.3"},
      {1.0 / 3, "0.3333333333333333"},
      {6.98f, "6.980000019073486"},  // a float widened is a double of its own
      {1234567890123456.0, "1.234567890123456E15"},
      {999999999999999.9, "999999999999999.9"},  // the exact style rounds it to 1E15
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {0.0001, "0.0001"},
      {0.000099999999999999999, "0.0001"},  // the same double
      {1.5e-5, "1.5E-5"},
      {-2.5, "-2.5"},
      {-0.0, "0"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E308"},
      {std::numeric_limits<double>::denorm_min(), "5E-324"},
      {std::nan(""), "NAN"},
      {-std::numeric_limits<double>::infinity(), "-INF"},
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FloatText(c.value, style_), c.text);
    // ShortFloatText takes no style, so it can share this table only while the style's separator
    // is still a point.
    EXPECT_EQ(ShortFloatText(c.value), c.text);
  }
  style_.formats = TextFormats{"%d.%m.%Y", "%H:%M:%S", ','};
  EXPECT_EQ(FloatText(-0.25, style_), "-0,25");
  EXPECT_EQ(FloatText(1.5e20, style_), "1,5E20");
}

TEST_F(TextTest, ShortStyleDoublesReadBack) {
  style_.numbers = NumberStyle::kShort;
  // A fixed seed makes each run test the same values, so a failure can be repeated.
  uint64_t bits = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 20000; ++i) {
    bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;  // any 64 bits
    // Taking the bits as a double spreads the samples over the whole exponent range, not just over
    // everyday magnitudes. Patterns that give infinity or NaN are skipped, since they have no
    // digits to read back.
    const double v = std::bit_cast<double>(bits);
    if (!std::isfinite(v)) continue;
    const std::string text = FloatText(v, style_);
    // from_chars leaves its target alone when it fails, so unreadable text leaves 0 here and shows
    // up as a mismatch for a nonzero value.
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // Compared by hand so that the first mismatch ends the test instead of flooding the log.
    if (back != v) {
      ADD_FAILURE() << std::hex << bits << ": " << text;
      return;
    }
  }
}

TEST_F(TextTest, NumberStyleNames) {
  EXPECT_EQ(TextStyle{}.numbers, NumberStyle::kExact);
  for (const NumberStyle style : {NumberStyle::kExact, NumberStyle::kShort}) {
    EXPECT_EQ(NumberStyleFromName(NumberStyleName(style)), style);
  }
  EXPECT_EQ(NumberStyleName(NumberStyle::kShort), "short");
  // Names match case-sensitively, and an unknown one gives nullopt rather than a default style.
  EXPECT_EQ(NumberStyleFromName("Short"), std::nullopt);
  EXPECT_EQ(NumberStyleFromName(""), std::nullopt);
}

TEST_F(TextTest, IntText) {
  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(-1), "-1");
  EXPECT_EQ(IntText(2147483647), "2147483647");
  // The smallest value has no positive counterpart in 64 bits, so negating it before writing the
  // digits would overflow.
  EXPECT_EQ(IntText(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

struct DateCase {
  int32_t seconds;
  const char* text;
};

// Seconds before 1970 must round down to the day: -1 is day -1 at second 86399, hence 1969-12-31
// 23:59:59. An exact multiple of 86400, negative or not, is midnight and prints the date alone.
TEST_F(TextTest, DateTimeTextOmitsMidnight) {
  const DateCase cases[] = {
      {0, "1970-01-01"},
      {43200, "1970-01-01 12:00:00"},
      {1, "1970-01-01 00:00:01"},
      {-1, "1969-12-31 23:59:59"},
      {-86400, "1969-12-31"},
      {951782400, "2000-02-29"},
      {951868799, "2000-02-29 23:59:59"},
      {1700000000, "2023-11-14 22:13:20"},
      {std::numeric_limits<int32_t>::max(), "2038-01-19 03:14:07"},
      {std::numeric_limits<int32_t>::min(), "1901-12-13 20:45:52"},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DateTimeText(EpochToDateTime(c.seconds), style_.formats), c.text);
  }
}

TEST_F(TextTest, DateTimeTextFollowsThePatterns) {
  // 2000-02-09 was a Wednesday, the 40th day of its year.
  const int32_t morning = 950054707;    // 2000-02-09 00:05:07
  const int32_t afternoon = 950101201;  // 2000-02-09 13:00:01
  // The results of the date and time patterns are joined by one blank. Hour 0 reads 12 AM on the
  // 12-hour clock, the E and O modifiers change nothing (%Ey gives 00), and an unknown %q or a
  // lone % at the end is copied as it stands.
  struct Case {
    const char* date;
    const char* time;
    int32_t seconds;
    const char* text;
  } cases[] = {
      {"%-d/%-m/%y", "%-H:%-M:%-S", morning, "9/2/00 0:5:7"},
      {"%e|%j|%C", "%I:%M:%S %p", morning, " 9|040|20 12:05:07 AM"},
      {"%D", "%-I %p", afternoon, "02/09/00 1 PM"},
      {"%a %A %b %B", "%r", afternoon, "Wed Wednesday Feb February 01:00:01 PM"},
      {"%F", "%T|%R", afternoon, "2000-02-09 13:00:01|13:00"},
      {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%H:%M", afternoon,
       "2000\xE5\xB9\xB4"
       "02\xE6\x9C\x88"
       "09\xE6\x97\xA5 13:00"},
      {"%Ey|%Od", "100%%", afternoon, "00|09 100%"},
      {"%q%", "%H", afternoon, "%q% 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    style_.formats = TextFormats{c.date, c.time, '.'};
    EXPECT_EQ(DateTimeText(EpochToDateTime(c.seconds), style_.formats), c.text);
  }
}

#ifndef _WIN32
// The POSIX formats come from the locale the environment names (Windows: the locale API).

// Runs `body` with LC_ALL set to `name` in the environment, restoring it afterwards.
template <typename Body>
void WithLocaleEnvironment(const char* name, Body body) {
  const char* old = std::getenv("LC_ALL");
  // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards the pointer
  // is only tested for null, which tells an unset variable from an empty one.
  const std::string saved = old != nullptr ? old : "";
  ::setenv("LC_ALL", name, 1);
  body();
  if (old != nullptr) {
    ::setenv("LC_ALL", saved.c_str(), 1);
  } else {
    ::unsetenv("LC_ALL");
  }
}

TEST_F(TextTest, SystemFormatsComeFromTheUsersLocaleWithoutChangingTheGlobalOne) {
  // Held as a string because a later setlocale call may overwrite the buffer it returns.
  const std::string global_before = std::setlocale(LC_ALL, nullptr);
  WithLocaleEnvironment("C", [] {
    const TextFormats f = SystemFormats();
    EXPECT_EQ(f.short_date, "%m/%d/%y");
    EXPECT_EQ(f.long_time, "%H:%M:%S");
    EXPECT_EQ(f.decimal_separator, '.');
  });
  // Probes whether the German locale is installed, as many systems lack it; without it this part
  // is skipped rather than failed.
  locale_t german = ::newlocale(LC_ALL_MASK, "de_DE.UTF-8", static_cast<locale_t>(0));
  if (german != static_cast<locale_t>(0)) {
    ::freelocale(german);
    WithLocaleEnvironment("de_DE.UTF-8", [this] {
      style_.formats = SystemFormats();
      EXPECT_EQ(style_.formats.decimal_separator, ',');
      EXPECT_EQ(DateTimeText(EpochToDateTime(950101201), style_.formats), "09.02.2000 13:00:01");
      EXPECT_EQ(FloatText(2.5, style_), "2,5");
    });
  }
  EXPECT_EQ(std::setlocale(LC_ALL, nullptr), global_before);
}
#endif  // _WIN32

// Only hex covers the full unsigned 32-bit range, wrapping into the sign: $FFFFFFFF is -1. A minus
// sign may also precede the hex prefix.
TEST(StrToIntTest, AcceptsDecimalAndHexInTheIntegerRange) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"0", 0},
      {"123", 123},
      {"  42", 42},
      {"-17", -17},
      {"+5", 5},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int32_t>::min()},
      {"$FF", 255},
      {"$ff", 255},
      {"0x1F", 31},
      {"0X1f", 31},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"$80000000", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StrToInt(c.text), c.value);
  }
}

TEST(StrToIntTest, RejectsEverythingElseNamingTheText) {
  // The message quotes the input unaltered, trailing blank included.
  EXPECT_THAT([] { StrToInt(""); },
              ThrowsMessage<ConvertError>(StrEq("'' is not a valid integer value")));
  EXPECT_THAT([] { StrToInt("12 "); },
              ThrowsMessage<ConvertError>(StrEq("'12 ' is not a valid integer value")));
  // Blanks are accepted in front only, and a tab is not one. 2147483648 and $100000000 are each
  // one past their range.
  for (const char* text : {" ",   "-",   "+",          "12 ",         "1.5",
                           "abc", "1e3", "2147483648", "-2147483649", "99999999999999999999",
                           "$",   "0x",  "-$",         "$100000000",  "$G",
                           "--1", "+-1", "\t1",        "1-",          "x1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(StrToInt(text), ConvertError);
  }
}

constexpr const char kReplacement[] = "\xEF\xBF\xBD";

TEST(Cp936Test, DecodesNamesAndReplacesWhatIsCut) {
  // 中国平安保险集团股份: ten double-byte characters filling a 20-byte name field.
  const std::string full =
      "\xD6\xD0\xB9\xFA\xC6\xBD\xB0\xB2\xB1\xA3\xCF\xD5\xBC\xAF\xCD\xC5\xB9\xC9\xB7\xDD";
  const std::string full_utf8 =
      "\xE4\xB8\xAD\xE5\x9B\xBD\xE5\xB9\xB3\xE5\xAE\x89\xE4\xBF\x9D\xE9\x99\xA9\xE9\x9B\x86"
      "\xE5\x9B\xA2\xE8\x82\xA1\xE4\xBB\xBD";
  // The cut name keeps 19 bytes: nine whole characters, which take 27 bytes in UTF-8, and a lead
  // byte that becomes one U+FFFD. A bad lead byte uses up only itself, so the blank after \x81
  // survives.
  const struct {
    const char* name;
    std::string bytes, utf8;
  } cases[] = {
      {"ascii", "SZ000001 abc", "SZ000001 abc"},
      {"20-byte name", full, full_utf8},
      {"cut after a lead byte", full.substr(0, 19), full_utf8.substr(0, 27) + kReplacement},
      {"mixed",
       "ST\xC6\xBD\xB0\xB2"
       "A",
       "ST\xE5\xB9\xB3\xE5\xAE\x89"
       "A"},
      {"lead byte before a blank", "\x81 x", std::string(kReplacement) + " x"},
      {"byte that starts nothing", "\xFF\xC6\xBD", std::string(kReplacement) + "\xE5\xB9\xB3"},
      {"lone lead byte", "\xC6", kReplacement},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp936ToUtf8(c.bytes), c.utf8);
  }
}

TEST(Cp936Test, EncodesBackAndMarksWhatTheCodePageLacks) {
  const std::string name = "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0";  // 平安银行
  EXPECT_EQ(Utf8ToCp936(Cp936ToUtf8(name)), name);
  EXPECT_EQ(Utf8ToCp936("abc"), "abc");
  // The literal is split because b is a hex digit and would otherwise join the escape before it.
  // The whole emoji yields a single question mark.
  EXPECT_EQ(Utf8ToCp936("a\xF0\x9F\x98\x80"
                        "b"),
            "a?b");  // an emoji has no CP936 form
  EXPECT_EQ(Utf8ToCp936("a\xE5\xB9"
                        "b"),
            "a?b");  // cut UTF-8
}

// UTF-16 as code units and as the little-endian bytes files hold: the same text either way;
// pairs join, unpaired surrogates become U+FFFD, and an odd last byte is no unit.
TEST(Utf16Test, UnitsAndLittleEndianBytesDecodeAlike) {
  const struct {
    std::u16string units;
    std::string utf8;
  } cases[] = {
      {u"C:\\V", "C:\\V"},
      {u"\u4e2d\u6587", "\xE4\xB8\xAD\xE6\x96\x87"},
      {std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {std::u16string{0xD83D, u'a'},
       "\xEF\xBF\xBD"
       "a"},
      {std::u16string{0xDE00}, "\xEF\xBF\xBD"},
      {std::u16string{u'a', 0, u'b'}, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf16ToUtf8(c.units), c.utf8);
    std::string bytes;
    // Low byte first, which gives the little-endian form whatever the machine's own byte order.
    for (char16_t unit : c.units) {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ(Utf16LeToUtf8(bytes), c.utf8);
    EXPECT_EQ(Utf16LeToUtf8(bytes + 'x'), c.utf8);
    // The expected UTF-16 is rebuilt from the UTF-8 rather than taken from c.units, since an
    // unpaired surrogate has already become U+FFFD and cannot come back.
    std::u16string again;
    for (size_t i = 0; i < c.utf8.size();) {
      char32_t code_point;
      const size_t length = DecodeUtf8(c.utf8, i, code_point);
      // A length of 0 would keep i in place and loop forever, so this must abort the test.
      ASSERT_GT(length, 0u);
      AppendUtf16(again, code_point);
      i += length;
    }
    EXPECT_EQ(Utf8ToUtf16(c.utf8), again);
  }
}

}  // namespace
}  // namespace vavazav::platform
