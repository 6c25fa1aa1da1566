// Every aggregated bar the exporter prints is the combination of the base bars it prints for the
// same stock and adjustment: n days, calendar periods and n minutes, worked out here from the
// printed base bars by the grouping rules alone (nothing of the data layer's grouping code).

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/text.h"
#include "tests/support/installation.h"
#include "tests/tools/string_console.h"
#include "tools/export/exporter.h"

namespace vavazav::test {
namespace {

using namespace std::chrono;

// One printed bar, its prices at float32 as stored.
struct Bar {
  // Used only to label failures; bars made by Combine leave it empty.
  std::string time_text;
  int64_t time = 0;  // seconds since 1970, from the text
  float open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
};

// The whole text must be a number: an empty cell or trailing characters fail the test, but parsing
// goes on with whatever value was read.
float ParseFloat(const std::string& text) {
  float value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size()) << text;
  return value;
}

// Does not report errors: text without leading digits gives 0. ParseTime notices a month or day of
// 0 through date.ok().
int Int(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS", as the ISO formats write them.
int64_t ParseTime(const std::string& text) {
  const year_month_day date{year{Int(text.substr(0, 4))}, month{unsigned(Int(text.substr(5, 2)))},
                            day{unsigned(Int(text.substr(8, 2)))}};
  EXPECT_TRUE(date.ok()) << text;
  // Days since 1970 times 86400, with no time zone; a text without a time of day stays at
  // midnight.
  int64_t t = int64_t{sys_days{date}.time_since_epoch().count()} * 86400;
  if (text.size() >= 19) {
    t += Int(text.substr(11, 2)) * 3600 + Int(text.substr(14, 2)) * 60 + Int(text.substr(17, 2));
  }
  return t;
}

// Splits at every comma and knows no quoting, so it fits only cells without commas. Empty cells
// are kept: "a,,b" gives three.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    cells.push_back(line.substr(start, comma - start));
  }
  cells.push_back(line.substr(start));
  return cells;
}

// The csv grid of bars, oldest first (the grid has the newest in row 1).
std::vector<Bar> ParseBars(const std::string& csv) {
  std::vector<Bar> bars;
  size_t start = csv.find("\r\n");  // after the header row
  EXPECT_NE(start, std::string::npos);
  // start rests on the line break before a row, hence the + 2. A last row without its own line
  // break is not read.
  for (size_t end;
       start != std::string::npos && (end = csv.find("\r\n", start + 2)) != std::string::npos;
       start = end) {
    const std::vector<std::string> c = Cells(csv.substr(start + 2, end - start - 2));
    EXPECT_EQ(c.size(), 8u);
    // The mismatch is already recorded as a failure; stopping here keeps the reads up to c[7] in
    // range.
    if (c.size() != 8u) break;
    Bar b;
    b.time_text = c[1];
    b.time = ParseTime(c[1]);
    b.open = ParseFloat(c[2]);
    b.high = ParseFloat(c[3]);
    b.low = ParseFloat(c[4]);
    b.close = ParseFloat(c[5]);
    b.volume = ParseFloat(c[6]);
    b.amount = ParseFloat(c[7]);
    bars.push_back(b);
  }
  std::reverse(bars.begin(), bars.end());
  return bars;
}

// Consecutive base bars with equal keys make one bar, stamped by `stamp` of the group's key and
// last bar.
using Key = std::tuple<int64_t, int64_t, int64_t>;
// key_of gets a position rather than a bar, so a caller can group by index or by time. Only
// neighbours are compared, so the base must be in time order; an empty base gives no bars.
std::vector<Bar> Combine(const std::vector<Bar>& base, const std::function<Key(size_t)>& key_of,
                         const std::function<int64_t(const Key&, const Bar&)>& stamp) {
  std::vector<Bar> combined;
  size_t first = 0;
  while (first < base.size()) {
    const Key key = key_of(first);
    size_t last = first;
    while (last + 1 < base.size() && key_of(last + 1) == key) ++last;
    Bar bar;
    bar.open = base[first].open;
    bar.close = base[last].close;
    bar.high = base[first].high;
    bar.low = base[first].low;
    // Summed as double and rounded to float once at the end. Float sums would round at each step
    // and could miss the exact comparison in ExpectSame.
    double volume = 0, amount = 0;
    for (size_t i = first; i <= last; ++i) {
      bar.high = std::max(bar.high, base[i].high);
      bar.low = std::min(bar.low, base[i].low);
      volume += base[i].volume;
      amount += base[i].amount;
    }
    bar.volume = static_cast<float>(volume);
    bar.amount = static_cast<float>(amount);
    bar.time = stamp(key, base[last]);
    combined.push_back(bar);
    first = last + 1;
  }
  return combined;
}

// The double remainder rounds down for times before 1970 too: -1 gives -86400, the start of
// 1969-12-31.
int64_t DayOf(int64_t t) { return t - (t % 86400 + 86400) % 86400; }

Key CalendarKey(const std::string& period, int64_t t) {
  const sys_days d{days{DayOf(t) / 86400}};
  const year_month_day ymd{d};
  const int y = int(ymd.year());
  const int m = int(unsigned(ymd.month()));
  if (period == "month") return {y, m, 0};
  // January to March give 0, October to December give 3.
  if (period == "quarter") return {y, (m - 1) / 3, 0};
  if (period == "year") return {y, 0, 0};
  // ISO week: the week's Thursday decides its year; weeks start on Monday.
  const weekday wd{d};
  // c_encoding counts Sunday as 0; the shift makes Monday 0 and Sunday 6.
  const int from_monday = int((wd.c_encoding() + 6) % 7);
  const sys_days thursday = d - days{from_monday} + days{3};
  const int iso_year = int(year_month_day{thursday}.year());
  // 4 January is always in ISO week 1, so weeks are counted from its Monday. For 2024-12-30, a
  // Monday, the Thursday is 2025-01-02, and the Monday of 2025's first week is that same day, so
  // the key is 2025, week 1.
  const sys_days jan4{year{iso_year} / January / 4};
  const int jan4_from_monday = int((weekday{jan4}.c_encoding() + 6) % 7);
  const int week = int((d - days{from_monday} - (jan4 - days{jan4_from_monday})).count() / 7) + 1;
  return {iso_year, week, 0};
}

// The demo's sessions, in minutes of the day.
constexpr std::pair<int64_t, int64_t> kSessions[] = {{9 * 60 + 30, 11 * 60 + 30},
                                                     {13 * 60, 15 * 60}};

// The key is the day, the session's index and the slot in that session, so no bar spans the lunch
// break or two days.
Key MinuteKey(int64_t n, int64_t t) {
  const int64_t d = DayOf(t);
  const int64_t tau = (t - d + 59) / 60;  // minutes, rounded up
  // A time after the last close stays in the last session.
  size_t i = std::size(kSessions) - 1;
  for (size_t s = 0; s < std::size(kSessions); ++s) {
    if (kSessions[s].second >= tau) {
      i = s;
      break;
    }
  }
  const int64_t open = kSessions[i].first;
  // Slots include their end: with n = 15 and an open of 570, minute 585 is in slot 1 and 586 in
  // slot 2. A time at or before the open would give 0 or less, so it is raised to slot 1.
  const int64_t k = std::max<int64_t>(1, (tau - open + n - 1) / n);
  return {d, static_cast<int64_t>(i), k};
}

// The stamp is the slot's nominal end, capped at the close. With n = 45 the third morning slot
// would end at 570 + 135 = 705, so it is stamped 690, which is 11:30.
int64_t MinuteStamp(int64_t n, const Key& key) {
  const auto [d, i, k] = key;
  const auto [open, close] = kSessions[i];
  return d + std::min(open + k * n, close) * 60;
}

// The demo installation is written once and shared by the tests, which only read it through the
// exporter.
class AggregateExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    DemoOptions options;
    options.stocks = 3;
    options.days = 1200;
    options.ticks = 500;
    options.min1_days = 3;
    options.min5_days = 8;
    demo_ = new WrittenInstallation(WriteDemoInstallation(options, dir_->path() + "/prefix"));
  }
  static void TearDownTestSuite() {
    // Deleted in reverse order of creation, the installation before the folder it was written
    // into.
    delete demo_;
    delete dir_;
  }
  // The exporter in this process, as a script runs it; the csv it prints.
  static std::string Export(std::vector<std::string> args) {
    const ExportRun r = RunExporter(demo_->registry_file, std::move(args));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  static std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    const std::string listing = Export({"stocks"});
    size_t start = listing.find("\r\n") + 2;
    for (size_t end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2) {
      // Here start is already the row's first character, unlike in ParseBars, so nothing is
      // skipped.
      const std::vector<std::string> c = Cells(listing.substr(start, end - start));
      keys.push_back(c[0] + c[2]);
    }
    return keys;
  }

  static void ExpectSame(const std::vector<Bar>& expected, const std::vector<Bar>& printed) {
    // Stops this comparison only, before expected is indexed by the printed count; the calling
    // test goes on to its next grouping.
    ASSERT_EQ(printed.size(), expected.size());
    for (size_t i = 0; i < printed.size(); ++i) {
      SCOPED_TRACE("bar " + std::to_string(i + 1) + " " + printed[i].time_text);
      EXPECT_EQ(printed[i].time, expected[i].time);
      EXPECT_EQ(printed[i].open, expected[i].open);
      EXPECT_EQ(printed[i].high, expected[i].high);
      EXPECT_EQ(printed[i].low, expected[i].low);
      EXPECT_EQ(printed[i].close, expected[i].close);
      EXPECT_EQ(printed[i].volume, expected[i].volume);
      EXPECT_EQ(printed[i].amount, expected[i].amount);
    }
  }

  static TempDir* dir_;
  static WrittenInstallation* demo_;
};

TempDir* AggregateExportTest::dir_ = nullptr;
WrittenInstallation* AggregateExportTest::demo_ = nullptr;

// No option, then the two adjusted forms; the empty entry checks the bars as they are without
// adjustment.
const std::vector<std::vector<std::string>> kAdjustments = {
    {}, {"--adjust"}, {"--adjust=backward"}};

// Puts the options in front of the command: {"day", key} with {"--adjust"} becomes --adjust, day,
// key.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.begin(), more.begin(), more.end());
  return args;
}

TEST_F(AggregateExportTest, DaysAndCalendarPeriodsCombineTheDailyBars) {
  // Without at least one stock whose closes change, the adjusted rounds would merely repeat the
  // plain one and prove nothing.
  bool adjusted = false;
  for (const std::string& key : Keys()) {
    const std::vector<Bar> plain = ParseBars(Export({"day", key}));
    for (const std::vector<std::string>& adjust : kAdjustments) {
      SCOPED_TRACE(key + (adjust.empty() ? "" : " " + adjust[0]));
      const std::vector<Bar> base = ParseBars(Export(With({"day", key}, adjust)));
      ASSERT_GE(base.size(), 100u);
      // The sizes are compared first because std::equal reads as many plain bars as base has.
      if (!adjust.empty() && base.size() == plain.size() &&
          !std::equal(base.begin(), base.end(), plain.begin(),
                      [](const Bar& a, const Bar& b) { return a.close == b.close; })) {
        adjusted = true;
      }
      const auto last_time = [](const Key&, const Bar& last) { return last.time; };
      for (const int n : {2, 5, 7}) {
        SCOPED_TRACE(std::to_string(n) + " days");
        const std::vector<Bar> printed =
            ParseBars(Export(With({"--count", std::to_string(n), "day", key}, adjust)));
        // Groups are counted from the oldest bar, so the newest may be short: with 102 bars and n
        // = 5, indexes 100 and 101 form the last one.
        const auto group = [n](size_t i) { return Key{static_cast<int64_t>(i) / n, 0, 0}; };
        ExpectSame(Combine(base, group, last_time), printed);
      }
      for (const std::string period : {"week", "month", "quarter", "year"}) {
        SCOPED_TRACE(period);
        const std::vector<Bar> printed =
            ParseBars(Export(With({"--period", period, "day", key}, adjust)));
        const auto group = [&](size_t i) { return CalendarKey(period, base[i].time); };
        ExpectSame(Combine(base, group, last_time), printed);
      }
    }
  }
  EXPECT_TRUE(adjusted) << "some stock's adjustment moves its prices";
}

TEST_F(AggregateExportTest, MinutesCombineTheOneOrFiveMinuteBarsBySession) {
  for (const std::string& key : Keys()) {
    for (const std::vector<std::string>& adjust : kAdjustments) {
      SCOPED_TRACE(key + (adjust.empty() ? "" : " " + adjust[0]));
      const std::vector<Bar> one = ParseBars(Export(With({"--count", "1", "minute", key}, adjust)));
      const std::vector<Bar> five =
          ParseBars(Export(With({"--count", "5", "minute", key}, adjust)));
      // The two sessions total 240 minutes, so these are one full day of one-minute and
      // five-minute bars.
      ASSERT_GE(one.size(), 240u);
      ASSERT_GE(five.size(), 48u);
      for (const int n : {15, 30, 60, 7, 45}) {
        SCOPED_TRACE(std::to_string(n) + " minutes");
        // 15, 30, 60 and 45 are checked against the five-minute bars, 7 against the one-minute
        // bars.
        const std::vector<Bar>& base = n % 5 == 0 ? five : one;
        const std::vector<Bar> printed =
            ParseBars(Export(With({"--count", std::to_string(n), "minute", key}, adjust)));
        const auto group = [&](size_t i) { return MinuteKey(n, base[i].time); };
        // Ignores the last bar, unlike the daily stamp: a slot keeps its nominal end even if its
        // final base bar is absent.
        const auto stamp = [n](const Key& k, const Bar&) { return MinuteStamp(n, k); };
        ExpectSame(Combine(base, group, stamp), printed);
      }
    }
  }
}

}  // namespace
}  // namespace vavazav::test
