#include "platform/date_time_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/text.h"

namespace vavazav::platform {
namespace {

// Values whose texts a cache could get wrong: days 4096 apart share an entry, times of day
// join the day's text, negative seconds round down to the day before, years of other than four
// digits, and values too far out to be kept.
std::vector<int64_t> Values() {
  std::vector<int64_t> values;
  for (const int64_t day : {int64_t{0}, int64_t{-1}, int64_t{20805}, int64_t{20805 + 4096},
                            int64_t{20805 - 4096}, int64_t{-719468}, int64_t{-800000},
                            int64_t{3000000}, int64_t{1} << 39, -(int64_t{1} << 39)}) {
    for (const int64_t time :
         {int64_t{0}, int64_t{1}, int64_t{34200}, int64_t{54000}, int64_t{86399}}) {
      values.push_back(day * 86400 + time);
    }
  }
  values.push_back(std::numeric_limits<int64_t>::max());
  values.push_back(std::numeric_limits<int64_t>::min());
  values.push_back(std::numeric_limits<int64_t>::min() + 86399);
  return values;
}

TEST(DateTimeTextsTest, GivesTheTextsOfDateTimeTextInAnyFormats) {
  const std::vector<TextFormats> formats = {
      IsoFormats(),
      {"%d/%m/%Y", "%I:%M:%S %p", ','},
      {"%Y-%m-%d %H", "%H:%M:%S", '.'},  // a date pattern that writes the hour
      {"%A, %B %e, %Y", "%T", '.'},      // a day's text too long to keep
      {"", "", '.'},
  };
  DateTimeTexts shared;
  for (const TextFormats& f : formats) {
    DateTimeTexts fresh(f);
    shared.Use(f);
    // Twice over: the second round reads what the first one kept.
    for (int round = 0; round < 2; ++round) {
      for (const int64_t seconds : Values()) {
        const std::string expected = DateTimeText(DateTime{seconds}, f);
        EXPECT_EQ(fresh.Text(DateTime{seconds}), expected) << seconds << " " << f.short_date;
        EXPECT_EQ(shared.Text(DateTime{seconds}), expected) << seconds << " " << f.short_date;
      }
    }
  }
}

}  // namespace
}  // namespace vavazav::platform
