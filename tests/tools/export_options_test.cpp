// The exporter's options for periods, the adjustment's direction, the dividends kind and
// --watch: what each reaches, the spellings that stay valid, and the combinations refused.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "tests/tools/string_console.h"
#include "tools/export/exporter.h"
#include "tools/export/table_format.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using Result = ExportRun;

// Midnight of a date as seconds since 1970, with no time zone involved: Day(2023, 12, 1) is 19692
// days times 86400, or 1701388800. The result is 32 bits wide, so dates must stay before
// 2038-01-19.
int32_t Day(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return static_cast<int32_t>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count()) *
         86400;
}

// Sixty days across a year end with a bonus + dividend in the middle; a day of 1-minute bars.
Installation Described() {
  // One stock whose data makes every option visible: bars on both sides of a year end and of an
  // ex-rights event, and enough minutes for groups of 15.
  StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  // Bars on consecutive calendar days, weekends included, from 2023-12-01 to 2024-01-29. They
  // touch two months, two quarters and two years, so each --period has more than one group to
  // form.
  for (int i = 0; i < 60; ++i) {
    BarData b;
    b.time = Day(2023, 12, 1) + i * 86400;
    // The open cycles through 10 to 10.75 in steps of an eighth, which a float holds exactly, so
    // rounding does not blur the comparisons.
    b.open = 10 + 0.125f * static_cast<float>(i % 7);
    b.high = b.open + 0.5f;
    b.low = b.open - 0.25f;
    b.close = b.open + 0.25f;
    b.volume = 1000 + static_cast<float>(i);
    b.amount = b.volume * b.close;
    s.day.push_back(b);
    BarData m = b;
    // Minute bars reuse the prices of the daily bar and change only the time: 09:31 for i = 0 up
    // to 10:30 for i = 59, all on 2023-12-29.
    m.time = Day(2023, 12, 29) + 9 * 3600 + (31 + i) * 60;
    s.min1.push_back(m);
  }
  // Half a bonus share and 0.25 in cash per share. The date is that of bar 40, so there are bars
  // before it and from it on, and both adjustment directions have something to change.
  s.ex_rights = {{Day(2024, 1, 10), 0.5f, 0, 0, 0.25f}};
  s.quote.time = Day(2023, 12, 1);  // not after the bars: no bar for today
  MarketData sz;
  sz.stocks = {s};
  Installation described;
  described.markets = {sz};
  return described;
}

// Shares one written installation among all tests, which only read it. Export gives what the
// exporter prints for a command line, Presented what the view layer answers for a request built by
// hand; comparing the two shows that an option was turned into the right request.
class ExportOptionsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    written_ = new WrittenInstallation(WriteInstallation(Described(), dir_->path() + "/prefix"));
  }
  static void TearDownTestSuite() {
    delete written_;
    delete dir_;
  }
  static Result Export(std::vector<std::string> args) {
    return RunExporter(written_->registry_file, std::move(args));
  }
  // What the one dispatch answers for the request, as the exporter prints it (short numbers).
  static std::string Presented(view::Request request) {
    // The request is a copy, so the cases need not carry a style. It has to match the exporter's
    // default of short numbers and ISO dates, or every comparison would fail on formatting alone.
    request.style = {platform::NumberStyle::kShort, platform::IsoFormats()};
    view::StringGrid grid;
    view::Present(request, OpenCatalog(*written_), grid);
    std::string out;
    tools::AppendGrid(out, grid, tools::OutputFormat::kCsv);
    return out;
  }

  static TempDir* dir_;
  static WrittenInstallation* written_;
};

TempDir* ExportOptionsTest::dir_ = nullptr;
WrittenInstallation* ExportOptionsTest::written_ = nullptr;

constexpr char kKey[] = "SZ000001";

// Each spelling prints what the one dispatch answers for the request it stands for.
TEST_F(ExportOptionsTest, OptionsReachTheRequest) {
  using data::AdjustMode;
  using data::CalendarPeriod;
  using view::Kind;
  // The requests are filled by position: kind, key, count, adjust, direction, period. A field
  // inserted among these in view::Request would shift the values in the table.
  struct Case {
    std::vector<std::string> args;
    view::Request request;
  };
  // An explicit --count 1 is accepted beside --period, whereas 2 is refused in the next test.
  const Case cases[] = {
      {{"day", kKey}, {Kind::kDay, kKey}},
      {{"--adjust", "day", kKey}, {Kind::kDay, kKey, 1, true}},
      {{"--adjust=forward", "day", kKey}, {Kind::kDay, kKey, 1, true}},
      {{"--adjust=true", "day", kKey}, {Kind::kDay, kKey, 1, true}},
      {{"--adjust=false", "day", kKey}, {Kind::kDay, kKey, 1, false}},
      {{"--adjust=backward", "day", kKey}, {Kind::kDay, kKey, 1, true, AdjustMode::kBackward}},
      {{"--count", "5", "day", kKey}, {Kind::kDay, kKey, 5}},
      {{"--period", "week", "day", kKey},
       {Kind::kDay, kKey, 1, false, AdjustMode::kForward, CalendarPeriod::kWeek}},
      {{"--period", "month", "--adjust=backward", "day", kKey},
       {Kind::kDay, kKey, 1, true, AdjustMode::kBackward, CalendarPeriod::kMonth}},
      {{"--period", "quarter", "--count", "1", "day", kKey},
       {Kind::kDay, kKey, 1, false, AdjustMode::kForward, CalendarPeriod::kQuarter}},
      {{"--period=year", "--adjust", "day", kKey},
       {Kind::kDay, kKey, 1, true, AdjustMode::kForward, CalendarPeriod::kYear}},
      {{"--count", "15", "--adjust=backward", "minute", kKey},
       {Kind::kMinute, kKey, 15, true, AdjustMode::kBackward}},
      {{"--count", "7", "minute", kKey}, {Kind::kMinute, kKey, 7}},
      {{"dividends", kKey}, {Kind::kDividends, kKey}},
      // A plain --adjust beside a kind without bars is ignored, as it always was.
      {{"--adjust", "exrights", kKey}, {Kind::kExRights, kKey}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Export(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Presented(c.request));
  }
  // The directions and periods differ where the data lets them.
  EXPECT_NE(Export({"--adjust=backward", "day", kKey}).out, Export({"--adjust", "day", kKey}).out);
  EXPECT_NE(Export({"--adjust=backward", "day", kKey}).out, Export({"day", kKey}).out);
  EXPECT_NE(Export({"--period", "week", "day", kKey}).out, Export({"day", kKey}).out);
  // The text counts per ten shares: 0.5 bonus shares become 5 and 0.25 in cash becomes 2.5.
  EXPECT_THAT(Export({"dividends", kKey}).out, HasSubstr("10送5股派2.5元"));
}

TEST_F(ExportOptionsTest, NonsenseCombinationsAreUsageErrors) {
  // Each list is refused for its combination or for one bad value. An empty period counts as a bad
  // value, not as no period.
  const std::vector<std::vector<std::string>> cases = {
      {"--period", "week", "minute", kKey},
      {"--period", "week", "quote", kKey},
      {"--period", "week", "stocks"},
      {"--period", "week", "--count", "2", "day", kKey},
      {"--period", "fortnight", "day", kKey},
      {"--period", "", "day", kKey},
      {"--adjust=sideways", "day", kKey},
      {"--adjust=backward", "quote", kKey},
      {"--adjust=backward", "dividends", kKey},
      {"--watch", "3", "day", kKey},
      {"--watch", "3", "stocks"},
      {"--watch", "0", "ticks", kKey},
      {"--watch", "-1", "quote", kKey},
      {"--watch", "abc", "quote", kKey},
      {"--watch", "3", "--all", "--out", "x", "day"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const Result r = Export(args);
    EXPECT_EQ(r.status, tools::kExitUsage);
    // Nothing may reach standard output, so a script cannot mistake a refused command for an empty
    // table.
    EXPECT_EQ(r.out, "");
    EXPECT_THAT(r.err, HasSubstr("--help"));
  }
}

// --all hands the new options to every stock: each file is the single export's grid.
TEST_F(ExportOptionsTest, AllTakesThePeriodAndTheDirection) {
  // The options end with the kind and hold no key, so the same list serves both runs: after --all
  // and the folder as it is, and with the key appended for the single export.
  const struct {
    std::vector<std::string> options;
    const char* file;  // named after the request
  } cases[] = {
      {{"--period", "week", "--adjust=backward", "day"}, "SZ000001.week.backward.csv"},
      {{"--count", "15", "--adjust=backward", "minute"}, "SZ000001.minute15.backward.csv"},
  };
  for (const auto& [options, file] : cases) {
    SCOPED_TRACE(::testing::PrintToString(options));
    // A new folder for each case, so a file found there comes from this run.
    TempDir out;
    std::vector<std::string> all = {"--all", "--out", out.path()};
    all.insert(all.end(), options.begin(), options.end());
    const Result r = Export(all);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> one = options;
    one.push_back(kKey);
    EXPECT_EQ(ReadFileBytes(out.path() + "/" + file), Export(one).out);
  }
}

TEST_F(ExportOptionsTest, HelpListsTheNewKindAndOptions) {
  const Result r = Export({"--help"});
  EXPECT_EQ(r.status, 0);
  // The word SECONDS belongs to the check: a help text that had only --watch-limit would not
  // satisfy it.
  for (const char* text : {"dividends", "分红送配", "--period", "week|month|quarter|year",
                           "--adjust=backward", "后复权", "--watch SECONDS"}) {
    EXPECT_THAT(r.out, HasSubstr(text));
  }
  EXPECT_THAT(r.out, Not(HasSubstr("--watch-limit")));
}

}  // namespace
}  // namespace vavazav::test
