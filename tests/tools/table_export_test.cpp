// The csv/tsv writer over typed tables against the grid path: the same bytes and the same label
// for every request, number style, output format and text format.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "tools/export/table_format.h"
#include "view/presenters.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::test {
namespace {

// Feeds each request through two paths, Present with AppendGrid and Tabulate with AppendTable, and
// demands identical bytes and labels. Described builds the stocks, Requests lists what to ask, and
// the test crosses the list with two text formats, two number styles and two output formats. The
// grid path serves as the reference, so no expected text is written down here. Day turns a
// calendar date into seconds since 1970: 2023-10-02 is day 19632, which gives 1696204800.
int32_t Day(int y, unsigned m, unsigned d) {
  using namespace std::chrono;
  return static_cast<int32_t>(sys_days{year{y} / month{m} / day{d}}.time_since_epoch().count()) *
         86400;
}

// Derives a whole bar from one price. The odd factors give high and low many digits, so that short
// and exact number texts have something to differ in.
BarData Bar(int32_t time, float price, float volume) {
  BarData b;
  b.time = time;
  b.open = price;
  b.high = price * 1.0123f;
  b.low = price * 0.9871f;
  b.close = price + 0.01f;
  b.volume = volume;
  b.amount = volume * price;
  return b;
}

// A stock with daily bars over a year's end (weeks, months, quarters, years to group), ex-rights
// events of each kind and one that no direction can apply, minute bars, today's ticks and quote,
// and prices whose texts differ between the number styles (10.23 and 6.98 are not exact float32
// values) and reach scientific notation; a second stock has no data at all.
Installation Described() {
  StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  float price = 10.23f;
  // The 120 days run from 2023-10-02 to 2024-01-29, without gaps for weekends.
  for (int d = 0; d < 120; ++d) {
    const int32_t time = Day(2023, 10, 2) + d * 86400;
    s.day.push_back(Bar(time, price, d == 7 ? 1.5e16f : 1000.0f + static_cast<float>(d) * 0.37f));
    // One rise of 1.3% and two falls of 0.5% multiply the price by about 1.0029 every three days,
    // so it wavers but drifts slowly upward. Its final value carries on into the quote and the
    // ticks below.
    price = d % 3 == 0 ? price * 1.013f : price * 0.995f;
  }
  // Planted after the loop: a very small price and, on the next day, a negative one, so that both
  // writers meet these forms too.
  s.day[9].low = 0.00001234f;
  s.day[10].close = -6.98f;
  // The dates fall inside the daily series, so each event has bars before and after it.
  s.ex_rights = {{Day(2023, 11, 15), 0.1f, 0, 0, 0.25f},
                 {Day(2023, 12, 20), 0, 0.3f, 4.5f, 0},
                 {Day(2024, 1, 10), -1.0f, 0, 0, 0},  // no shares left: skipped
                 {Day(2024, 1, 20), 0, 0, 0, 0.5f}};
  const int32_t minute_day = Day(2024, 1, 29);
  for (int i = 0; i < 30; ++i) {
    // Thirty bars from 9:31 to 10:00 on the last day that has a daily bar.
    s.min1.push_back(Bar(minute_day + 9 * 3600 + (31 + i) * 60, 11.1f + 0.01f * i, 10.0f + i));
  }
  for (int i = 0; i < 12; ++i) {
    // Twelve bars from 9:35 to 10:30, with prices that differ from the 1-minute ones, so a mix-up
    // of the two series would change the output.
    s.min5.push_back(Bar(minute_day + 9 * 3600 + (35 + 5 * i) * 60, 11.2f - 0.02f * i, 50.0f));
  }
  const int32_t today = Day(2024, 1, 30);
  // The quote is one day later than the last daily bar, so it is newer than everything stored in
  // the day series.
  s.quote.time = today + 10 * 3600;
  s.quote.prev_close = price;
  s.quote.open = price;
  s.quote.high = price * 1.01f;
  s.quote.low = price * 0.99f;
  s.quote.close = price * 1.005f;
  s.quote.volume = 800;
  s.quote.amount = 9000;
  for (int i = 0; i < 8; ++i) {
    TickData t;
    // Eight ticks 50 seconds apart, from 9:30:00 to 9:35:50.
    t.time = today + 9 * 3600 + 30 * 60 + 50 * i;
    t.price = price + 0.01f * static_cast<float>(i);
    t.volume = 100.0f * static_cast<float>(i + 1);
    t.amount = t.volume * t.price;
    t.trade_count_low = static_cast<uint16_t>(i + 1);
    s.ticks.push_back(t);
  }
  StockData empty;
  empty.code = "000002";
  empty.name_gbk = "EMPTY";
  MarketData sz;
  sz.stocks = {s, empty};
  Installation described;
  described.markets = {sz};
  return described;
}

// Builds 132 requests: 19 for each of two stocks and three directions (six day counts, four
// periods, nine minute counts), then six kinds for each of three keys.
std::vector<view::Request> Requests() {
  std::vector<view::Request> requests;
  const data::AdjustMode directions[] = {data::AdjustMode::kNone, data::AdjustMode::kForward,
                                         data::AdjustMode::kBackward};
  for (const char* key : {"SZ000001", "SZ000002"}) {
    for (const data::AdjustMode direction : directions) {
      view::Request r;
      r.key = key;
      r.adjust = direction != data::AdjustMode::kNone;
      if (r.adjust) r.direction = direction;
      r.kind = view::Kind::kDay;
      // Zero and negative counts are there on purpose: whatever the grid path makes of them, the
      // table path must do the same.
      for (const int32_t count : {1, 2, 3, 7, 0, -1}) {
        r.count = count;
        requests.push_back(r);
      }
      // The same request object is changed step by step, so the count left at -1 by the loop is
      // put back before the periods.
      r.count = 1;
      for (const auto period : {data::CalendarPeriod::kWeek, data::CalendarPeriod::kMonth,
                                data::CalendarPeriod::kQuarter, data::CalendarPeriod::kYear}) {
        r.period = period;
        requests.push_back(r);
      }
      // Cleared so that the last period does not carry over into the minute requests.
      r.period = std::nullopt;
      r.kind = view::Kind::kMinute;
      for (const int32_t count : {1, 2, 3, 5, 6, 10, 15, 0, -3}) {
        r.count = count;
        requests.push_back(r);
      }
    }
  }
  // The third key belongs to no stock of the installation, which covers the answer for an unknown
  // one.
  for (const char* key : {"SZ000001", "SZ000002", "SZ999999"}) {
    for (const auto kind : {view::Kind::kQuote, view::Kind::kTicks, view::Kind::kFinance,
                            view::Kind::kExRights, view::Kind::kDividends, view::Kind::kDay}) {
      view::Request r;
      r.key = key;
      r.kind = kind;
      requests.push_back(r);
    }
  }
  return requests;
}

// Drops the digits of the elapsed time, so " ms:12" becomes " ms:". Two runs rarely take equally
// long, while the rest of the label must match.
std::string WithoutMs(const std::string& label) {
  return std::regex_replace(label, std::regex(" ms:[0-9]+"), " ms:");
}

TEST(TableExportTest, WritesTheGridPathsBytesForEveryRequestAndOption) {
  TempDir dir;
  const WrittenInstallation w = WriteInstallation(Described(), dir.path() + "/prefix");
  platform::TextFormats comma;
  comma.short_date = "%d.%m.%Y";
  comma.long_time = "%-H:%M:%S";
  // With a decimal comma a price such as 10,23 contains the CSV separator and has to be quoted,
  // which is what saw_quoted looks for.
  comma.decimal_separator = ',';
  const std::vector<view::Request> requests = Requests();
  // The cases reach what they are meant to: bars, quoted fields and the skipped-records label.
  bool saw_quoted = false, saw_skipped = false;
  size_t most_bytes = 0;
  for (const auto& [formats_name, formats] :
       {std::pair<const char*, platform::TextFormats>{"iso", platform::IsoFormats()},
        {"comma", comma}}) {
    for (const auto numbers : {platform::NumberStyle::kShort, platform::NumberStyle::kExact}) {
      for (const auto format : {tools::OutputFormat::kCsv, tools::OutputFormat::kTsv}) {
        // One catalog per path: both see the same sequence of requests and switch settings.
        const std::shared_ptr<data::IZongLi> by_grid = OpenCatalog(w);
        const std::shared_ptr<data::IZongLi> by_table = OpenCatalog(w);
        for (view::Request r : requests) {
          r.style = {numbers, formats};
          SCOPED_TRACE(
              std::string(formats_name) + " " + std::string(platform::NumberStyleName(numbers)) +
              (format == tools::OutputFormat::kCsv ? " csv " : " tsv ") + r.key +
              (r.kind == view::Kind::kDay ? " day " : " minute ") + std::to_string(r.count) +
              " adjust " +
              std::to_string(static_cast<int>(r.adjust ? r.direction : data::AdjustMode::kNone)) +
              " period " + std::to_string(r.period ? static_cast<int>(*r.period) : 0));
          view::StringGrid grid;
          const std::string grid_label = view::Present(r, by_grid, grid);
          // The text starts non-empty to show that the writers append and leave what is already
          // there alone.
          std::string expected = "prefix";
          tools::AppendGrid(expected, grid, format);

          std::string got = "prefix";
          view::Table table;
          const std::string label = view::Tabulate(r, by_table, table);
          tools::AppendTable(got, table, r.style, format);
          EXPECT_EQ(got, expected);
          EXPECT_EQ(WithoutMs(label), WithoutMs(grid_label));
          // --all's and Python's path, over the stock they already hold.
          if (r.key != "SZ999999") {
            std::string again = "prefix";
            // The table still holds the result of the first call, so this also checks that
            // Tabulate replaces old content instead of adding to it.
            view::Tabulate(*by_table->FindStock(r.key), r, table);
            tools::AppendTable(again, table, r.style, format);
            EXPECT_EQ(again, expected);
          }
          saw_quoted = saw_quoted || got.find('"') != std::string::npos;
          saw_skipped = saw_skipped || label.find("跳过1条") != std::string::npos;
          // Keeps the longest output for the size check at the end.
          most_bytes = std::max(most_bytes, got.size());
        }
      }
    }
  }
  EXPECT_TRUE(saw_quoted);
  EXPECT_TRUE(saw_skipped);
  // 120 rows of 40 bytes, 4800 in all. Without such a bound two paths that both wrote almost
  // nothing would agree and pass.
  EXPECT_GT(most_bytes, 120u * 40u);
}

}  // namespace
}  // namespace vavazav::test
