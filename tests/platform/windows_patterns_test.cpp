/*
 * Checks the translation of Windows date and time pictures into the percent patterns that
 * DateTimeText reads, first as pattern text and then by formatting a real moment with the result.
 */
#include "platform/windows_patterns.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace vavazav::platform {
namespace {

TEST(WindowsPatternsTest, PicturesBecomeOurPatterns) {
  // A single letter means no zero padding, so M gives %-m and MM gives %m. Quoted text is copied
  // without its quotes, a doubled quote stands for one, gg vanishes but leaves its blank, and a
  // literal percent sign is doubled.
  const struct {
    const char* picture;
    const char* pattern;
  } cases[] = {
      {"yyyy-MM-dd", "%Y-%m-%d"},
      {"M/d/yyyy", "%-m/%-d/%Y"},
      {"dd.MM.yy", "%d.%m.%y"},
      {"d/M/y", "%-d/%-m/%-y"},
      {"dddd, MMMM d, yyyy", "%A, %B %-d, %Y"},
      {"ddd MMM", "%a %b"},
      {"h:mm:ss tt", "%-I:%M:%S %p"},
      {"HH:mm:ss", "%H:%M:%S"},
      {"H:m:s", "%-H:%-M:%-S"},
      {"hh 'h' mm", "%I h %M"},
      {"'o''clock' HH", "o'clock %H"},
      {"''HH", "'%H"},
      {"gg yyyy", " %Y"},
      {"yyyy\xE5\xB9\xB4M\xE6\x9C\x88"
       "d\xE6\x97\xA5",
       "%Y\xE5\xB9\xB4%-m\xE6\x9C\x88%-d\xE6\x97\xA5"},
      {"100% 'yy", "100%% yy"},  // an unclosed quote runs to the end
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(PatternFromWindowsPicture(c.picture), c.pattern);
  }
}

TEST(WindowsPatternsTest, ConvertedPatternsFormatAsTheLocaleWould) {
  const TextFormats formats{PatternFromWindowsPicture("M/d/yyyy"),
                            PatternFromWindowsPicture("h:mm:ss tt"), '.'};
  EXPECT_EQ(DateTimeText(EpochToDateTime(950101201), formats), "2/9/2000 1:00:01 PM");
}

}  // namespace
}  // namespace vavazav::platform
