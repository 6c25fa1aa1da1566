// The live watch over the real readers of a written installation that its writer changes: a
// change of what a request shows is seen once, and a check when nothing changed reads no more
// than the readers' change tests read.

#include "view/live_watch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "tests/support/read_calls.h"
#include "tests/view/fakes.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::view {
namespace {

using test::BarData;
using test::MarketData;
using test::ReadsOf;
using test::StockData;
using test::TickData;

constexpr int32_t kDay = 86400;
constexpr int32_t kToday = 1704672000;  // 2024-01-08 00:00:00
constexpr char kKey[] = "SZ000001";

BarData Bar(int32_t time, float close) {
  BarData b;
  b.time = time;
  b.open = close;
  b.high = close + 1;
  b.low = close - 1;
  b.close = close;
  b.volume = 100;
  b.amount = 100 * close;
  return b;
}

TickData Tick(int32_t i) {
  TickData t;
  t.time = kToday + 9 * 3600 + 30 * 60 + 3 * i;
  t.price = 10 + 0.01f * static_cast<float>(i % 50);
  t.volume = 100.0f * static_cast<float>(i + 1);
  t.amount = t.volume * 10;
  return t;
}

std::string Text(const StringGrid& grid) {
  std::string text;
  for (int r = 0; r < grid.RowCount(); ++r) {
    for (int c = 0; c < grid.ColCount(); ++c) text += grid.Cell(c, r) + "\t";
    text += "\n";
  }
  return text;
}

// Enough ticks and bars for several blocks, so that a full read is many reads.
MarketData Market() {
  StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  s.quote.time = kToday + 10 * 3600;
  s.quote.close = 10.25f;
  s.quote.volume = 5000;
  for (int32_t i = 0; i < 600; ++i) s.day.push_back(Bar(kToday - (600 - i) * kDay, 10));
  for (int32_t i = 0; i < 40; ++i) {
    s.min1.push_back(Bar(kToday - kDay + 9 * 3600 + 31 * 60 + 60 * i, 10));
  }
  for (int32_t i = 0; i < 500; ++i) s.ticks.push_back(Tick(i));
  s.ex_rights = {{kToday - 100 * kDay, 0.1f, 0, 0, 0.2f}};
  s.finance.update_date = 20240105;
  MarketData m;
  m.stocks = {s};
  return m;
}

class LiveWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::Installation described;
    described.markets = {market_};
    written_ = test::WriteInstallation(described, dir_.path() + "/prefix");
    catalog_ = test::OpenCatalog(written_);
  }
  // The writer publishes the market again, file by file in place (open streams see it).
  void Publish() { test::WriteMarketFiles(market_, written_.market_dir("SZ")); }
  StockData& stock() { return market_.stocks[0]; }
  std::string Show(const Request& request) {
    grid_ = StringGrid();
    return Present(request, catalog_, grid_);
  }

  test::TempDir dir_;
  MarketData market_ = Market();
  test::WrittenInstallation written_;
  std::shared_ptr<data::IZongLi> catalog_;
  StringGrid grid_;
};

TEST_F(LiveWatchTest, EachKindSeesItsWritersChangeOnceAndReadsLittleMeanwhile) {
  struct Case {
    const char* name;
    Request request;
    std::function<void(MarketData&)> change;
    // The change test's reads when nothing changed, at most; one of them is the stock list's
    // stamp, which finding the stock looks at.
    uint64_t quiet_reads;
  };
  const Case cases[] = {
      {"quote", {Kind::kQuote, kKey}, [](MarketData& m) { m.stocks[0].quote.close = 10.5f; }, 2},
      // A producer appends ticks and moves the report file's stamp.
      {"ticks",
       {Kind::kTicks, kKey},
       [](MarketData& m) {
         m.stocks[0].ticks.push_back(Tick(500));
         ++m.report_stamp;
       },
       3},
      {"day",
       {Kind::kDay, kKey, 1, true},
       [](MarketData& m) {
         m.stocks[0].day.push_back(Bar(kToday - kDay / 2, 11));
         ++m.day_stamp;
       },
       5},
      {"week",
       {Kind::kDay, kKey, 1, true, data::AdjustMode::kBackward, data::CalendarPeriod::kWeek},
       [](MarketData& m) { m.stocks[0].day.push_back(Bar(kToday - kDay / 4, 12)); },
       5},
      {"minute",
       {Kind::kMinute, kKey, 1, false},
       [](MarketData& m) { m.stocks[0].ticks.push_back(Tick(501)); },
       7},
      {"finance",
       {Kind::kFinance, kKey},
       [](MarketData& m) {
         m.stocks[0].finance.update_date = 20240106;
         m.stocks[0].finance.figures[0] = 1.5f;
       },
       2},
      {"exrights",
       {Kind::kExRights, kKey},
       [](MarketData& m) {
         m.stocks[0].ex_rights.push_back({kToday - 5 * kDay, 0, 0, 0, 0.3f});
       },
       2},
      {"dividends",
       {Kind::kDividends, kKey},
       [](MarketData& m) {
         m.stocks[0].ex_rights.push_back({kToday - 4 * kDay, 0, 0.2f, 8, 0});
       },
       2},
  };
  LiveWatch watch(catalog_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = Show(c.request);
    watch.Watch(c.request);
    const std::string shown = Text(grid_);

    EXPECT_LE(ReadsOf([&] { EXPECT_FALSE(watch.Changed()); }), c.quiet_reads);
    c.change(market_);
    Publish();
    EXPECT_TRUE(watch.Changed());
    Show(c.request);
    EXPECT_NE(Text(grid_), shown);
    // Seen once; and the checks after it read as little again.
    EXPECT_LE(ReadsOf([&] { EXPECT_FALSE(watch.Changed()); }), c.quiet_reads);
    EXPECT_LE(ReadsOf([&] { EXPECT_FALSE(watch.Changed()); }), c.quiet_reads);
  }
}

// A key that names no stock stays unchanged; Stop ends the checks until the next Watch, which
// takes the state of then as its reference.
TEST_F(LiveWatchTest, NoStockIsAStateAndStopEndsTheChecks) {
  LiveWatch watch(catalog_);
  EXPECT_FALSE(watch.Changed()) << "not watching yet";
  watch.Watch({Kind::kQuote, "SZ000009"});
  EXPECT_FALSE(watch.Changed());

  const Request quote{Kind::kQuote, kKey};
  watch.Watch(quote);
  watch.Stop();
  stock().quote.close = 1;
  Publish();
  EXPECT_FALSE(watch.Changed());
  EXPECT_FALSE(watch.watching());
  watch.Watch(quote);
  EXPECT_FALSE(watch.Changed());
  stock().quote.volume = 6000;
  Publish();
  EXPECT_TRUE(watch.Changed());
}

// The other application moved slots (a new info stamp, the same figures): what was presented
// over the list before may be another stock's, so the list loaded again is a change, once.
TEST_F(LiveWatchTest, AStockListLoadedAgainIsAChange) {
  LiveWatch watch(catalog_);
  watch.Watch({Kind::kFinance, kKey});
  EXPECT_FALSE(watch.Changed());
  ++market_.info_stamp;
  Publish();
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
}

}  // namespace
}  // namespace vavazav::view
