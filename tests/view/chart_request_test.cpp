// The intraday chart over several days, read from a written installation.

#include "view/chart_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"

namespace vavazav::view {
namespace {

using vavazav::test::BarData;
using vavazav::test::Installation;
using vavazav::test::MarketData;
using vavazav::test::StockData;
using vavazav::test::TempDir;
using vavazav::test::TickData;

constexpr int32_t kJan8Of2024 = 1704672000;  // a Monday, 00:00:00
constexpr int32_t kDay = 86400;

// Four earlier trading days of 1-minute bars (two bars each, 09:31 and 15:00) and their daily
// bars, a weekend among them, then the ticks of 2024-01-08.
Installation FourDays() {
  StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  s.quote.precision = 2;
  s.quote.time = kJan8Of2024 + 15 * 3600;
  s.quote.close = 10.5f;
  s.quote.prev_close = 10.4f;
  const int32_t days[] = {kJan8Of2024 - 6 * kDay, kJan8Of2024 - 5 * kDay, kJan8Of2024 - 4 * kDay,
                          kJan8Of2024 - 3 * kDay};  // Tue .. Fri
  for (int d = 0; d < 4; ++d) {
    const float close = 10.0f + 0.1f * static_cast<float>(d + 1);
    BarData day;
    day.time = days[d];
    day.open = day.high = day.low = day.close = close;
    day.volume = 200;
    day.amount = 200 * close;
    s.day.push_back(day);
    for (int32_t clock : {9 * 3600 + 31 * 60, 15 * 3600}) {
      BarData m = day;
      m.time = days[d] + clock;
      m.volume = 100;
      m.amount = 100 * close;
      s.min1.push_back(m);
    }
  }
  for (int i = 0; i < 3; ++i) {
    TickData t;
    t.time = kJan8Of2024 + 9 * 3600 + 30 * 60 + 60 * i;
    t.price = 10.5f;
    t.volume = 100.0f * static_cast<float>(i + 1);
    t.amount = t.volume * 10.5f;
    s.ticks.push_back(t);
  }
  MarketData sz;
  sz.stocks = {s};
  Installation described;
  described.markets = {sz};
  return described;
}

TEST(ChartRequestTest, IntradayDaysLieSideBySideWithTheirPreviousCloses) {
  TempDir dir;
  const auto written = vavazav::test::WriteInstallation(FourDays(), dir.path() + "/prefix");
  const std::shared_ptr<data::IZongLi> catalog = vavazav::test::OpenCatalog(written);
  ASSERT_TRUE(catalog);
  const Request ticks{Kind::kTicks, "SZ000001"};

  const ChartData one = ChartOf(ticks, catalog, 1);
  EXPECT_TRUE(one.days.empty());
  EXPECT_EQ(one.bars.size(), 3u);

  // Three days: the two newest earlier days (Thursday and Friday), then the ticks' Monday.
  const ChartData three = ChartOf(ticks, catalog, 3);
  ASSERT_EQ(three.days.size(), 3u);
  ASSERT_EQ(three.bars.size(), 2u + 2u + 3u);
  EXPECT_EQ(three.days[0].first_bar, 0u);
  EXPECT_EQ(three.days[1].first_bar, 2u);
  EXPECT_EQ(three.days[2].first_bar, 4u);
  EXPECT_EQ(DateText(three.days[0].time), "2024-01-04");
  EXPECT_EQ(DateText(three.days[2].time), "2024-01-08");
  // Each earlier day's previous close is the daily close before it; today's is the quote's.
  EXPECT_FLOAT_EQ(three.days[0].prev_close, 10.2f);
  EXPECT_FLOAT_EQ(three.days[1].prev_close, 10.3f);
  EXPECT_FLOAT_EQ(three.days[2].prev_close, 10.4f);
  EXPECT_FLOAT_EQ(three.bars[3].close, 10.4f);

  // More days than stored: what there is; never more than five.
  EXPECT_EQ(ChartOf(ticks, catalog, 5).days.size(), 5u);
  EXPECT_EQ(ChartOf(ticks, catalog, 9).days.size(), 5u);

  // The model lays the days end to end, each with its own reference and average.
  ChartModel m;
  m.SetSize(1000, 500);
  m.SetData(three);
  const IntradayModel& axis = m.IntradayAxis();
  ASSERT_EQ(axis.Days(), 3);
  EXPECT_EQ(m.SessionMinutes(), 3 * 240);
  EXPECT_FLOAT_EQ(axis.DayReference(1), 10.3f);
  EXPECT_EQ(axis.BarDay(3), 1);
  EXPECT_EQ(axis.BarDay(4), 2);
  // Minute 0 of each day holds that day's first bar; the day's last minute its close.
  EXPECT_EQ(m.TickAtMinute(0), 0);
  EXPECT_EQ(m.TickAtMinute(240), 2);
  EXPECT_EQ(m.TickAtMinute(479), 3);
  // Today's ticks at 09:30 and 09:31 both fall in its first minute.
  EXPECT_EQ(m.TickAtMinute(480), 5);
  EXPECT_FLOAT_EQ(static_cast<float>(m.AveragePrice()[4]), 10.5f);
  m.SetCrosshair(240);
  ASSERT_FALSE(m.InfoBox().empty());
  EXPECT_EQ(m.InfoBox()[0].value, "2024-01-05");
  // Each day begins with its date on the time axis.
  std::vector<std::string> texts;
  for (const AxisLabel& l : m.TimeLabels()) texts.push_back(l.text);
  for (const char* date : {"01-04", "01-05", "01-08"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), date), texts.end()) << date;
}

}  // namespace
}  // namespace vavazav::view
