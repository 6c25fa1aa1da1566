// The series a stock hands out over a written installation: which object each period gives, and
// the series working over the real quote, tick and ex-rights readers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "data/ivek.h"
#include "tests/data/bars/fakes.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"

namespace vavazav::test {
namespace {

class StockSeriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Installation described;
    MarketData market;
    market.name = "SZ";
    market.capacity = 4;
    StockData stock;
    stock.code = "000001";
    for (int i = 0; i < 3; ++i) {
      BarData b;
      b.time = kDay + i * kOneDay;
      b.open = b.high = b.low = b.close = 10.0f;
      stock.day.push_back(b);
    }
    // Dividend 0.5 from the third day on: the first two days are adjusted.
    stock.ex_rights = {ExRightsData{kDay + 2 * kOneDay, 0, 0, 0, 0.5f}};
    stock.quote.time = At(kDay + 4 * kOneDay, 10, 0);
    stock.quote.open = 11.0f;
    stock.quote.high = 11.5f;
    stock.quote.low = 10.5f;
    stock.quote.close = 11.25f;
    stock.quote.volume = 500.0f;
    stock.quote.amount = 5600.0f;
    BarData yesterday;
    yesterday.time = At(kDay + 3 * kOneDay, 15, 0);
    yesterday.close = 10.0f;
    stock.min1 = {yesterday};
    const int32_t today = kDay + 4 * kOneDay;
    stock.ticks = {TickData{At(today, 9, 25), 11.0f, 100, 1100},
                   TickData{At(today, 9, 31, 30), 11.5f, 150, 1675}};
    market.stocks = {stock};
    described.markets = {market};
    root_ = OpenCatalog(WriteInstallation(described, dir_.path()));
    stock_ = root_->FindStock("SZ000001");
    ASSERT_NE(stock_, nullptr);
  }

  TempDir dir_;
  std::shared_ptr<data::IZongLi> root_;
  std::shared_ptr<data::IGuPiao> stock_;
};

TEST_F(StockSeriesTest, DailySeriesByPeriod) {
  const auto day = stock_->GetDayhq(1);
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(stock_->GetDayhq(1), day);
  EXPECT_EQ(day->GetPeriod(), 1);

  const auto three = stock_->GetDayhq(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->GetPeriod(), 3);
  EXPECT_EQ(stock_->GetDayhq(3), three);
  const auto four = stock_->GetDayhq(4);
  EXPECT_EQ(four->GetPeriod(), 4);
  const auto three_again = stock_->GetDayhq(3);
  EXPECT_NE(three_again, three);
  EXPECT_EQ(three_again->GetPeriod(), 3);

  EXPECT_EQ(stock_->GetDayhq(0), nullptr);
  EXPECT_EQ(stock_->GetDayhq(-1), nullptr);
}

TEST_F(StockSeriesTest, MinuteSeriesByPeriod) {
  const auto one = stock_->GetMin(1);
  const auto five = stock_->GetMin(5);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(one->GetPeriod(), 1);
  EXPECT_EQ(five->GetPeriod(), 5);
  EXPECT_EQ(stock_->GetMin(1), one);
  EXPECT_EQ(stock_->GetMin(0), five);
  EXPECT_EQ(stock_->GetMin(-7), five);
}

TEST_F(StockSeriesTest, FirstTwoMinuteRequestGivesATwoMinuteSeries) {
  const auto two = stock_->GetMin(2);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->GetPeriod(), 2);
  EXPECT_EQ(stock_->GetMin(2), two);
  const auto six = stock_->GetMin(6);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->GetPeriod(), 6);
  EXPECT_NE(six, stock_->GetMin(1));
}

// One grouping per count: the grid, the chart and the live watch share it.
TEST_F(StockSeriesTest, MultiplesOfFiveShareTheirSeries) {
  const auto ten = stock_->GetMin(10);
  const auto ten_again = stock_->GetMin(10);
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten_again, ten);
  EXPECT_EQ(ten_again->GetPeriod(), 10);
  EXPECT_NE(stock_->GetMin(15), ten);
  // A count of the 1-minute branch compares with whatever is cached, here the 10-minute series.
  const auto seven = stock_->GetMin(7);
  EXPECT_EQ(seven->GetPeriod(), 7);
  EXPECT_EQ(stock_->GetMin(7), seven);
}

// Each series names the file its stored bars come from; a grouping names its base's.
TEST_F(StockSeriesTest, SeriesNameTheirFiles) {
  EXPECT_EQ(stock_->GetMin(1)->GetSourceFile(), "min1.dat");
  EXPECT_EQ(stock_->GetMin(7)->GetSourceFile(), "min1.dat");
  EXPECT_EQ(stock_->GetMin(5)->GetSourceFile(), "min.dat");
  EXPECT_EQ(stock_->GetMin(15)->GetSourceFile(), "min.dat");
  EXPECT_EQ(stock_->GetDayhq(1)->GetSourceFile(), "day.dat");
  EXPECT_EQ(stock_->GetDayhq(3)->GetSourceFile(), "day.dat");
  EXPECT_EQ(stock_->GetCalendarSeries(data::CalendarPeriod::kWeek)->GetSourceFile(), "day.dat");
}

// Over the real readers: stored bars adjusted with the stock's record, today's bar from the
// quote unadjusted.
TEST_F(StockSeriesTest, DailyBarsWithExRightsAndTodaysBar) {
  stock_->SetChuQuanEnabled(true);
  const auto day = stock_->GetDayhq(1);
  ASSERT_EQ(day->GetCount(), 4);
  EXPECT_EQ(day->GetClose(1), 9.5f);
  EXPECT_EQ(day->GetClose(2), 9.5f);
  EXPECT_EQ(day->GetClose(3), 10.0f);
  EXPECT_EQ(day->GetTime(4), kDay + 4 * kOneDay);
  EXPECT_EQ(day->GetClose(4), 11.25f);
  EXPECT_EQ(day->GetVolume(4), 500.0f);
  stock_->SetChuQuanEnabled(false);
  ASSERT_EQ(day->GetCount(), 4);
  EXPECT_EQ(day->GetClose(1), 10.0f);
}

// Over the real tick reader and the sessions of the registry: yesterday's stored bar, then
// today's bar 09:31 (the call auction) and 09:32 (the tick at 09:31:30).
TEST_F(StockSeriesTest, MinuteBarsFromTheTicks) {
  const auto one = stock_->GetMin(1);
  ASSERT_EQ(one->GetCount(), 3);
  const int32_t today = kDay + 4 * kOneDay;
  EXPECT_EQ(one->GetTime(1), At(kDay + 3 * kOneDay, 15, 0));
  EXPECT_EQ(one->GetTime(2), At(today, 9, 31));
  EXPECT_EQ(one->GetClose(2), 11.0f);
  EXPECT_EQ(one->GetVolume(2), 100.0f);
  EXPECT_EQ(one->GetAmount(2), 1100.0f);
  EXPECT_EQ(one->GetTime(3), At(today, 9, 32));
  EXPECT_EQ(one->GetClose(3), 11.5f);
  EXPECT_EQ(one->GetVolume(3), 50.0f);
  EXPECT_EQ(one->GetAmount(3), 575.0f);
  // The 5-minute series of the stock: one bar from the ticks, after no stored bars.
  const auto five = stock_->GetMin(5);
  ASSERT_EQ(five->GetCount(), 1);
  EXPECT_EQ(five->GetTime(1), At(today, 9, 35));
  EXPECT_EQ(five->GetVolume(1), 150.0f);
}

// A tool that visits every stock drops what each one loaded: fresh readers and series come
// out, giving the same bars, and the ones handed out earlier keep working.
TEST_F(StockSeriesTest, ReleaseSeriesHandsOutFreshSeries) {
  stock_->SetChuQuanEnabled(true);
  const auto day = stock_->GetDayhq(1);
  const auto three = stock_->GetDayhq(3);
  const auto one = stock_->GetMin(1);
  const auto five = stock_->GetMin(5);
  const auto ticks = stock_->GetFenBi();
  const auto quote = stock_->GetHq0();
  ASSERT_EQ(day->GetCount(), 4);
  ASSERT_EQ(one->GetCount(), 3);

  stock_->ReleaseSeries();
  EXPECT_NE(stock_->GetDayhq(1), day);
  EXPECT_NE(stock_->GetDayhq(3), three);
  EXPECT_NE(stock_->GetMin(1), one);
  EXPECT_NE(stock_->GetMin(5), five);
  EXPECT_NE(stock_->GetFenBi(), ticks);
  EXPECT_EQ(stock_->GetHq0(), quote);  // one small block: kept

  const auto fresh_day = stock_->GetDayhq(1);
  ASSERT_EQ(fresh_day->GetCount(), 4);
  EXPECT_EQ(fresh_day->GetClose(1), 9.5f);
  EXPECT_EQ(fresh_day->GetClose(4), 11.25f);
  const auto fresh_one = stock_->GetMin(1);
  ASSERT_EQ(fresh_one->GetCount(), 3);
  EXPECT_EQ(fresh_one->GetVolume(3), 50.0f);
  EXPECT_EQ(stock_->GetFenBi()->GetCount(), 2);
  EXPECT_EQ(day->GetClose(1), 9.5f);
  EXPECT_EQ(one->GetVolume(3), 50.0f);
}

}  // namespace
}  // namespace vavazav::test
