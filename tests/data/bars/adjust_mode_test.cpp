// The adjustment modes over a written installation: series that follow the switch from off to
// forward to backward and back agree with series made afresh in each mode, backward series
// adjust today's bars too, and the multi-period series follow their base.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/bars/chu_quan_adjust.h"
#include "data/bars/series.h"
#include "data/ivek.h"
#include "data/readers.h"
#include "platform/errors.h"
#include "tests/data/bars/fakes.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"

namespace vavazav::test {
namespace {

using data::AdjustMode;
using data::CalendarPeriod;
using data::bars::Bar;

const int32_t kToday = kDay + 12 * kOneDay;  // 2024-03-13, a Wednesday

BarData Day(int32_t time, float price) {
  BarData b;
  b.time = time;
  b.open = price;
  b.high = price + 0.5f;
  b.low = price - 0.5f;
  b.close = price + 0.25f;
  b.volume = 1000;
  b.amount = 10000;
  return b;
}

// One stock with ten daily bars, 1-minute bars of the two days before today, today's quote and
// ticks, and three events: a dividend, a bonus, and bonus + rights dated today.
StockData ThreeEventStock(const std::string& code) {
  StockData stock;
  stock.code = code;
  for (int i = 0; i < 10; ++i) stock.day.push_back(Day(kDay + i * kOneDay, 10.0f + i));
  for (int d = 10; d <= 11; ++d) {
    for (int m = 1; m <= 5; ++m)
      stock.min1.push_back(Day(At(kDay + d * kOneDay, 9, 30 + m), 20.0f + m));
  }
  stock.ex_rights = {ExRightsData{kDay + 2 * kOneDay, 0, 0, 0, 0.5f},
                     ExRightsData{kDay + 5 * kOneDay, 0.5f, 0, 0, 0},
                     ExRightsData{kToday, 0.1f, 0.2f, 6.0f, 0.2f}};
  stock.quote.time = At(kToday, 10, 0);
  stock.quote.open = 30.0f;
  stock.quote.high = 31.0f;
  stock.quote.low = 29.0f;
  stock.quote.close = 30.5f;
  stock.quote.volume = 500;
  stock.quote.amount = 15000;
  // The first tick after two empty minutes: today's first bars are flat at the last stored close.
  stock.ticks = {TickData{At(kToday, 9, 33, 10), 30.0f, 100, 3000},
                 TickData{At(kToday, 9, 40), 30.5f, 300, 9100}};
  return stock;
}

class AdjustModeTest : public ::testing::Test {
 protected:
  void Open(std::vector<StockData> stocks, int32_t capacity = 4) {
    Installation described;
    MarketData market;
    market.name = "SZ";
    market.capacity = capacity;
    market.stocks = std::move(stocks);
    described.markets = {market};
    root_ = OpenCatalog(WriteInstallation(described, dir_.path()));
    context_ = root_->FindMarket("SZ")->GetContext();
  }

  TempDir dir_;
  std::shared_ptr<data::IZongLi> root_;
  std::shared_ptr<data::IBaseZiLiao> context_;
};

TEST_F(AdjustModeTest, SeriesFollowTheModeAsFreshSeriesDo) {
  Open({ThreeEventStock("000001")});
  const auto stock = root_->FindStock("SZ000001");
  ASSERT_NE(stock, nullptr);
  // Held across the changes, as the window holds them between requests.
  const auto day = stock->GetDayhq(1);
  const auto three = stock->GetDayhq(3);
  const auto week = stock->GetCalendarSeries(CalendarPeriod::kWeek);
  const auto one = stock->GetMin(1);
  const auto seven = stock->GetMin(7);
  ASSERT_NE(week, nullptr);
  EXPECT_EQ(stock->GetCalendarSeries(CalendarPeriod::kWeek), week);
  for (AdjustMode mode : {AdjustMode::kNone, AdjustMode::kForward, AdjustMode::kBackward,
                          AdjustMode::kNone, AdjustMode::kBackward, AdjustMode::kForward}) {
    SCOPED_TRACE(static_cast<int>(mode));
    stock->SetChuQuanMode(mode);
    EXPECT_EQ(stock->GetChuQuanMode(), mode);
    EXPECT_EQ(stock->GetChuQuanEnabled(), mode != AdjustMode::kNone);
    const auto fresh_day =
        data::CreateDayhq(context_, "000001", stock->GetHq0(), stock->GetChuQuan());
    const auto fresh_one =
        data::CreateMin(context_, "000001", 1, stock->GetFenBi(), stock->GetChuQuan());
    const std::vector<Bar> expected_day = BarsOf(*fresh_day);
    ASSERT_EQ(expected_day.size(), 11u);
    EXPECT_EQ(BarsOf(*day), expected_day);
    EXPECT_EQ(BarsOf(*three), BarsOf(*data::CreateDuoDay(3, fresh_day)));
    EXPECT_EQ(BarsOf(*week), BarsOf(*data::CreateCalendarDay(CalendarPeriod::kWeek, fresh_day)));
    const std::vector<Bar> expected_one = BarsOf(*fresh_one);
    ASSERT_EQ(expected_one.size(), 10u + 10u);  // stored, then 09:31 ... 09:40 of today
    EXPECT_EQ(BarsOf(*one), expected_one);
    EXPECT_EQ(BarsOf(*seven), BarsOf(*data::CreateDuoMin(7, fresh_one, context_)));
  }
}

// Backward: no jump at today. Today's daily bar and today's minute bars are adjusted like
// stored bars of today; the flat minute bars copy the last stored close as read and are then
// adjusted, so they carry the event of today even though the stored bar does not.
TEST_F(AdjustModeTest, BackwardAdjustsTodaysBars) {
  Open({ThreeEventStock("000001")});
  const auto stock = root_->FindStock("SZ000001");
  const std::vector<data::bars::ExRightsRecord> records = {{kDay + 2 * kOneDay, 0, 0, 0, 0.5f},
                                                           {kDay + 5 * kOneDay, 0.5f, 0, 0, 0},
                                                           {kToday, 0.1f, 0.2f, 6.0f, 0.2f}};
  const auto backward = [&](int32_t time, float price) {
    std::vector<Bar> bar(1);
    bar[0].Time = time;
    bar[0].Open = bar[0].High = bar[0].Low = bar[0].Close = price;
    data::bars::AdjustBarsBackward(bar, records);
    return bar[0].Close;
  };

  stock->SetChuQuanMode(AdjustMode::kBackward);
  const auto day = stock->GetDayhq(1);
  ASSERT_EQ(day->GetCount(), 11);
  EXPECT_EQ(day->GetClose(1), 10.25f);         // before every event
  EXPECT_EQ(day->GetClose(3), 12.25f + 0.5f);  // the dividend's day
  EXPECT_EQ(day->GetClose(10), backward(kDay + 9 * kOneDay, 19.25f));
  EXPECT_EQ(day->GetTime(11), kToday);
  EXPECT_EQ(day->GetClose(11), backward(kToday, 30.5f));
  EXPECT_EQ(day->GetVolume(11), 500.0f);

  const auto one = stock->GetMin(1);
  ASSERT_EQ(one->GetCount(), 20);
  const float stored_close = backward(At(kDay + 11 * kOneDay, 9, 35), 25.25f);
  EXPECT_EQ(one->GetClose(10), stored_close);
  EXPECT_EQ(one->GetTime(11), At(kToday, 9, 31));
  EXPECT_EQ(one->GetClose(11), backward(kToday, 25.25f));  // flat, with today's event
  EXPECT_NE(one->GetClose(11), stored_close);
  EXPECT_EQ(one->GetVolume(11), 0.0f);
  EXPECT_EQ(one->GetClose(14), backward(kToday, 30.0f));
  // A second refresh makes today's bars afresh the same way.
  ASSERT_EQ(one->GetCount(), 20);
  EXPECT_EQ(one->GetClose(11), backward(kToday, 25.25f));

  // Forward leaves today's bars as the quote and the ticks have them.
  stock->SetChuQuanMode(AdjustMode::kForward);
  ASSERT_EQ(day->GetCount(), 11);
  EXPECT_EQ(day->GetClose(11), 30.5f);
  ASSERT_EQ(one->GetCount(), 20);
  EXPECT_EQ(one->GetClose(14), 30.0f);
  // The stock's on/off call keeps the direction chosen: the bar presenter sets it again.
  stock->SetChuQuanMode(AdjustMode::kBackward);
  stock->SetChuQuanEnabled(true);
  EXPECT_EQ(stock->GetChuQuanMode(), AdjustMode::kBackward);
  EXPECT_EQ(root_->GetChuQuanSwitch()->GetEnabled(), 1);
  stock->SetChuQuanEnabled(false);
  EXPECT_EQ(stock->GetChuQuanMode(), AdjustMode::kNone);
}

// Records that cannot be used are skipped by both modes and counted for the label; a count
// byte that claims more records than the file holds raises the read error of the records and
// leaves the unadjusted series working.
TEST_F(AdjustModeTest, BadRecords) {
  StockData bad = ThreeEventStock("000001");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  bad.ex_rights = {ExRightsData{kDay + 2 * kOneDay, -1.0f, 0, 0, 0},  // m = 0
                   ExRightsData{kDay + 3 * kOneDay, 0, nan, 5.0f, 0},
                   ExRightsData{kDay + 4 * kOneDay, 0, 0, 0, 0.5f},
                   ExRightsData{std::numeric_limits<int32_t>::max(), 1.0f, 0, 0, 0}};
  StockData claims = ThreeEventStock("000002");
  claims.ex_rights_count = 200;  // 4,000 bytes behind the last slot's block
  Open({bad, claims}, 2);
  const auto stock = root_->FindStock("SZ000001");
  EXPECT_EQ(stock->GetSkippedExRightsCount(), 2);
  for (AdjustMode mode : {AdjustMode::kForward, AdjustMode::kBackward}) {
    SCOPED_TRACE(static_cast<int>(mode));
    stock->SetChuQuanMode(mode);
    for (const auto& series : {std::shared_ptr<data::Imin>(stock->GetDayhq(1)), stock->GetMin(1),
                               std::shared_ptr<data::Imin>(stock->GetDayhq(10000)),
                               stock->GetMin(std::numeric_limits<int32_t>::max())}) {
      const std::vector<Bar> bars = BarsOf(*series);
      ASSERT_FALSE(bars.empty());
      for (const Bar& bar : bars) {
        EXPECT_TRUE(std::isfinite(bar.Open) && std::isfinite(bar.High) && std::isfinite(bar.Low) &&
                    std::isfinite(bar.Close));
      }
    }
  }
  // Forward: the future bonus halves every bar, the dividend of day 4 takes 0.5 before it.
  const auto day = stock->GetDayhq(1);
  stock->SetChuQuanMode(AdjustMode::kForward);
  ASSERT_EQ(day->GetCount(), 11);
  EXPECT_EQ(day->GetClose(1), (10.25f - 0.5f) / 2);
  stock->SetChuQuanMode(AdjustMode::kBackward);
  ASSERT_EQ(day->GetCount(), 11);
  EXPECT_EQ(day->GetClose(5), 14.25f + 0.5f);

  const auto claimer = root_->FindStock("SZ000002");
  stock->SetChuQuanMode(AdjustMode::kNone);
  EXPECT_EQ(claimer->GetDayhq(1)->GetCount(), 11);
  claimer->SetChuQuanMode(AdjustMode::kBackward);
  EXPECT_THROW(claimer->GetDayhq(1)->GetCount(), platform::StreamReadError);
  EXPECT_THROW(claimer->GetSkippedExRightsCount(), platform::StreamReadError);
  claimer->SetChuQuanMode(AdjustMode::kNone);
  EXPECT_EQ(claimer->GetDayhq(1)->GetCount(), 11);
}

// A stock without bars: every period answers an empty series.
TEST_F(AdjustModeTest, StockWithoutBars) {
  StockData empty;
  empty.code = "000003";
  Open({empty});
  const auto stock = root_->FindStock("SZ000003");
  stock->SetChuQuanMode(AdjustMode::kBackward);
  EXPECT_EQ(stock->GetDayhq(5)->GetCount(), 0);
  EXPECT_EQ(stock->GetMin(15)->GetCount(), 0);
  EXPECT_EQ(stock->GetMin(7)->GetCount(), 0);
  for (CalendarPeriod p : {CalendarPeriod::kWeek, CalendarPeriod::kMonth, CalendarPeriod::kQuarter,
                           CalendarPeriod::kYear}) {
    EXPECT_EQ(stock->GetCalendarSeries(p)->GetCount(), 0);
  }
  EXPECT_EQ(stock->GetCalendarSeries(static_cast<CalendarPeriod>(9)), nullptr);
  EXPECT_EQ(stock->GetSkippedExRightsCount(), 0);
}

// A day of ticks only: the n-minute bars of a stock with no stored minute bars come from
// today's bars alone.
TEST_F(AdjustModeTest, DayOfTicksOnly) {
  StockData stock_data = ThreeEventStock("000004");
  stock_data.min1.clear();
  stock_data.ticks = {TickData{At(kToday, 9, 25), 30.0f, 100, 3000},
                      TickData{At(kToday, 9, 44), 31.0f, 300, 9200},
                      TickData{At(kToday, 9, 46), 29.0f, 350, 10650}};
  Open({stock_data});
  const auto stock = root_->FindStock("SZ000004");
  const auto fifteen = stock->GetMin(15);
  ASSERT_EQ(fifteen->GetCount(), 2);
  EXPECT_EQ(fifteen->GetTime(1), At(kToday, 9, 45));
  EXPECT_EQ(fifteen->GetOpen(1), 30.0f);
  EXPECT_EQ(fifteen->GetClose(1), 31.0f);
  EXPECT_EQ(fifteen->GetVolume(1), 300.0f);
  EXPECT_EQ(fifteen->GetTime(2), At(kToday, 10, 0));
  EXPECT_EQ(fifteen->GetVolume(2), 50.0f);
  // ReleaseSeries drops the cached periods with the rest.
  const auto week = stock->GetCalendarSeries(CalendarPeriod::kWeek);
  stock->ReleaseSeries();
  EXPECT_NE(stock->GetCalendarSeries(CalendarPeriod::kWeek), week);
}

}  // namespace
}  // namespace vavazav::test
