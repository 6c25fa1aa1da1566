#include "data/bars/duo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/readers.h"
#include "tests/data/bars/fakes.h"
#include "tests/support/fake_context.h"

namespace vavazav::data::bars {
namespace {

// The multi-period series compute no bars: an empty series of period n over a base they never
// consult (a null base would crash if they did).
TEST(DuoTest, DuoDayIsAnEmptySeriesOfPeriodN) {
  for (int32_t n : {3, 2, 0, -7, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(n);
    const std::shared_ptr<IDayhq> series = CreateDuoDay(n, nullptr);
    EXPECT_EQ(series->GetCount(), 0);
    EXPECT_EQ(series->GetPeriod(), n);
    for (int32_t index : {1, 0, -1}) {
      EXPECT_EQ(series->GetClose(index), 0.0f);
      EXPECT_EQ(series->GetOpen(index), 0.0f);
      EXPECT_EQ(series->GetHigh(index), 0.0f);
      EXPECT_EQ(series->GetLow(index), 0.0f);
      EXPECT_EQ(series->GetVolume(index), 0.0f);
      EXPECT_EQ(series->GetAmount(index), 0.0f);
      EXPECT_EQ(series->GetTime(index), 0);
      EXPECT_EQ(series->GetTimeText(index), "");
      EXPECT_EQ(series->GetTailByte0(index), 0);
      EXPECT_EQ(series->GetTailByte1(index), 0);
      series->SelectBar(index);
    }
  }
}

TEST(DuoTest, DuoMinIsAnEmptySeriesOfPeriodN) {
  for (int32_t n : {15, 2, 10, 0, -3}) {
    SCOPED_TRACE(n);
    const std::shared_ptr<Imin> series = CreateDuoMin(n, nullptr);
    EXPECT_EQ(series->GetCount(), 0);
    EXPECT_EQ(series->GetPeriod(), n);
    EXPECT_EQ(series->GetClose(1), 0.0f);
    EXPECT_EQ(series->GetTime(1), 0);
    EXPECT_EQ(series->GetTimeText(1), "");
    series->SelectBar(1);
  }
}

}  // namespace
}  // namespace vavazav::data::bars

namespace vavazav::data::bars {
namespace {

using test::At;
using test::FakeContext;

// A base series of another make: bars handed out through the interface only, so the
// multi-period series copy them at every refresh.
class FakeDaySeries : public IDayhq {
 public:
  std::vector<Bar> bars;
  int count_calls = 0;

  float GetClose(int32_t i) override { return In(i) ? At(i).Close : 0; }
  int32_t GetTime(int32_t i) override { return In(i) ? At(i).Time : 0; }
  std::string GetTimeText(int32_t) override { return {}; }
  uint8_t GetTailByte1(int32_t i) override { return In(i) ? At(i).Tail[1] : 0; }
  int32_t GetCount() override {
    ++count_calls;
    return static_cast<int32_t>(bars.size());
  }
  void SelectBar(int32_t) override {}
  int32_t GetPeriod() override { return 1; }
  float GetHigh(int32_t i) override { return In(i) ? At(i).High : 0; }
  float GetAmount(int32_t i) override { return In(i) ? At(i).Amount : 0; }
  float GetLow(int32_t i) override { return In(i) ? At(i).Low : 0; }
  float GetOpen(int32_t i) override { return In(i) ? At(i).Open : 0; }
  float GetVolume(int32_t i) override { return In(i) ? At(i).Volume : 0; }
  uint8_t GetTailByte0(int32_t i) override { return In(i) ? At(i).Tail[0] : 0; }

 private:
  bool In(int32_t i) const { return i >= 1 && i <= static_cast<int32_t>(bars.size()); }
  const Bar& At(int32_t i) const { return bars[static_cast<size_t>(i) - 1]; }
};

// A bar whose prices and sizes tell it apart: open p, high p + 1, low p - 1, close p + 0.5.
Bar MakeBar(int32_t time, float p, float volume = 100, float amount = 1000) {
  Bar bar;
  bar.Time = time;
  bar.Open = p;
  bar.High = p + 1;
  bar.Low = p - 1;
  bar.Close = p + 0.5f;
  bar.Volume = volume;
  bar.Amount = amount;
  bar.Tail = {static_cast<uint8_t>(p), static_cast<uint8_t>(p + 1), 0, 0};
  return bar;
}

std::vector<int32_t> TimesOf(Imin& series) {
  std::vector<int32_t> out;
  const int32_t n = series.GetCount();
  for (int32_t i = 1; i <= n; ++i) out.push_back(series.GetTime(i));
  return out;
}

constexpr int32_t kDay0 = test::kDay;  // 2024-03-01, a Friday
constexpr int32_t kOneDay = test::kOneDay;

TEST(DuoDayTest, GroupsOfNFromTheOldestCombineTheirBars) {
  auto base = std::make_shared<FakeDaySeries>();
  // Five days: groups 1-2, 3-4 and the newest, 5, alone.
  base->bars = {MakeBar(kDay0, 10), MakeBar(kDay0 + kOneDay, 12), MakeBar(kDay0 + 2 * kOneDay, 8),
                MakeBar(kDay0 + 3 * kOneDay, 9), MakeBar(kDay0 + 4 * kOneDay, 11)};
  // Sums in double, stored once: in float32 2^24 + 1 + 1 would stay 2^24.
  base->bars[2].Volume = 16777216.0f;
  base->bars[3].Volume = 1.0f;
  base->bars[2].Amount = 1.0f;
  base->bars[3].Amount = 16777216.0f;
  const auto series = CreateDuoDay(2, base);
  EXPECT_EQ(series->GetPeriod(), 2);
  const std::vector<Bar> bars = test::BarsWithTails(*series);
  ASSERT_EQ(bars.size(), 3u);

  EXPECT_EQ(bars[0].Time, kDay0 + kOneDay);  // the group's last day
  EXPECT_EQ(bars[0].Open, 10.0f);
  EXPECT_EQ(bars[0].High, 13.0f);
  EXPECT_EQ(bars[0].Low, 9.0f);
  EXPECT_EQ(bars[0].Close, 12.5f);
  EXPECT_EQ(bars[0].Volume, 200.0f);
  EXPECT_EQ(bars[0].Amount, 2000.0f);
  EXPECT_EQ(bars[0].Tail, (std::array<uint8_t, 4>{12, 13, 0, 0}));  // of the last bar

  EXPECT_EQ(bars[1].Low, 7.0f);
  EXPECT_EQ(bars[1].High, 10.0f);
  EXPECT_EQ(bars[1].Volume, 16777216.0f + 1.0f);  // not representable: rounds to 2^24
  base->bars[3].Volume = 2.0f;
  EXPECT_EQ(test::BarsWithTails(*series)[1].Volume, 16777218.0f);

  EXPECT_EQ(bars[2], MakeBar(kDay0 + 4 * kOneDay, 11));  // a group of one is its bar
}

// Groups larger than the series, and a base without bars: no hang, no bars out of nothing.
TEST(DuoDayTest, HugeGroupsAndEmptyBases) {
  auto base = std::make_shared<FakeDaySeries>();
  for (int i = 0; i < 30; ++i) base->bars.push_back(MakeBar(kDay0 + i * kOneDay, 10.0f + i));
  for (int32_t n : {10000, std::numeric_limits<int32_t>::max()}) {
    SCOPED_TRACE(n);
    const auto series = CreateDuoDay(n, base);
    ASSERT_EQ(series->GetCount(), 1);
    EXPECT_EQ(series->GetOpen(1), 10.0f);
    EXPECT_EQ(series->GetClose(1), 39.5f);
    EXPECT_EQ(series->GetTime(1), kDay0 + 29 * kOneDay);
    EXPECT_EQ(series->GetVolume(1), 3000.0f);
  }
  // Counts the stock never passes make no bars.
  EXPECT_EQ(CreateDuoDay(0, base)->GetCount(), 0);
  EXPECT_EQ(CreateDuoDay(-3, base)->GetCount(), 0);
  auto empty = std::make_shared<FakeDaySeries>();
  EXPECT_EQ(CreateDuoDay(5, empty)->GetCount(), 0);
  EXPECT_EQ(CreateCalendarDay(CalendarPeriod::kWeek, empty)->GetCount(), 0);
  EXPECT_EQ(CreateCalendarDay(CalendarPeriod::kWeek, empty)->GetClose(1), 0.0f);
}

struct CalendarCase {
  const char* name;
  CalendarPeriod period;
  std::vector<int32_t> days;     // YYYYMMDD of the base bars
  std::vector<size_t> group_of;  // group (from 0) of each base bar
};

int32_t DateStamp(int32_t yyyymmdd) {
  const int32_t y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  // Days from civil (proleptic Gregorian), written out so the test does not share the code.
  const int32_t yy = m <= 2 ? y - 1 : y;
  const int32_t era = yy / 400;
  const int32_t yoe = yy - era * 400;
  const int32_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return (era * 146097 + doe - 719468) * kOneDay;
}

TEST(CalendarDayTest, GroupsFollowTheCalendar) {
  const CalendarCase cases[] = {
      // 2020-12-31 (Thursday) and 2021-01-01 lie in ISO week 53 of 2020; 2021-01-04 is a Monday.
      {"WeekAcrossTheYearEnd",
       CalendarPeriod::kWeek,
       {20201230, 20201231, 20210101, 20210104},
       {0, 0, 0, 1}},
      // Sunday ends the week; a gap of a week leaves no empty bar.
      {"WeekEndsOnSunday",
       CalendarPeriod::kWeek,
       {20240303, 20240304, 20240310, 20240325},
       {0, 1, 1, 2}},
      {"MonthOfOneBar",
       CalendarPeriod::kMonth,
       {20240131, 20240229, 20240301, 20240331},
       {0, 1, 2, 2}},
      {"Quarter",
       CalendarPeriod::kQuarter,
       {20240102, 20240329, 20240401, 20241231, 20250101},
       {0, 0, 1, 2, 3}},
      {"Year", CalendarPeriod::kYear, {19991231, 20000101, 20001231, 20010101}, {0, 1, 1, 2}},
  };
  for (const CalendarCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = std::make_shared<FakeDaySeries>();
    for (size_t i = 0; i < c.days.size(); ++i) {
      base->bars.push_back(MakeBar(DateStamp(c.days[i]), 10.0f + static_cast<float>(i)));
    }
    const auto series = CreateCalendarDay(c.period, base);
    EXPECT_EQ(series->GetPeriod(), 0);
    const std::vector<Bar> bars = test::BarsWithTails(*series);
    ASSERT_EQ(bars.size(), c.group_of.back() + 1);
    for (size_t g = 0; g < bars.size(); ++g) {
      SCOPED_TRACE(g);
      size_t first = c.days.size(), last = 0;
      for (size_t i = 0; i < c.days.size(); ++i) {
        if (c.group_of[i] != g) continue;
        first = std::min(first, i);
        last = i;
      }
      EXPECT_EQ(bars[g].Time, base->bars[last].Time);  // the last trading day
      EXPECT_EQ(bars[g].Open, base->bars[first].Open);
      EXPECT_EQ(bars[g].Close, base->bars[last].Close);
      EXPECT_EQ(bars[g].High, base->bars[last].High);  // prices rise bar by bar
      EXPECT_EQ(bars[g].Low, base->bars[first].Low);
      EXPECT_EQ(bars[g].Volume, 100.0f * static_cast<float>(last - first + 1));
    }
  }
}

// The sessions of the Shanghai and Shenzhen markets.
std::shared_ptr<FakeContext> TwoSessions() {
  auto context = std::make_shared<FakeContext>(nullptr, nullptr);
  context->SetSessions({{930, 1130}, {1300, 1500}});
  return context;
}

// 1-minute bars stamped 09:31 ... 11:30 and 13:01 ... 15:00 of `day`.
std::vector<Bar> TradingDay(int32_t day, int32_t step = 1) {
  std::vector<Bar> bars;
  for (int32_t m = step; m <= 120; m += step) bars.push_back(MakeBar(At(day, 9, 30 + m), 10));
  for (int32_t m = step; m <= 120; m += step) bars.push_back(MakeBar(At(day, 13, m), 10));
  return bars;
}

std::vector<int32_t> Stamps(int32_t day, std::vector<std::pair<int32_t, int32_t>> hm) {
  std::vector<int32_t> out;
  for (auto [h, m] : hm) out.push_back(At(day, h, m));
  return out;
}

struct MinuteCase {
  const char* name;
  int32_t n;
  std::vector<Bar> base;
  std::vector<int32_t> expected_times;
};

TEST(DuoMinTest, GroupsFollowTheSessions) {
  const int32_t d = kDay0;
  const int32_t d2 = kDay0 + 3 * kOneDay;  // after a weekend without bars
  std::vector<Bar> two_days = TradingDay(d);
  for (const Bar& b : TradingDay(d2)) two_days.push_back(b);
  // The repeated day: bars of today up to 10:30 in the file, then today's bars from the ticks
  // again from 09:31.
  std::vector<Bar> repeated;
  for (int32_t m = 1; m <= 60; ++m) repeated.push_back(MakeBar(At(d, 9, 30 + m), 10));
  for (int32_t m = 1; m <= 30; ++m) repeated.push_back(MakeBar(At(d, 9, 30 + m), 10));

  std::vector<int32_t> fifteen;
  for (int32_t m = 15; m <= 120; m += 15) fifteen.push_back(At(d, 9, 30 + m));
  for (int32_t m = 15; m <= 120; m += 15) fifteen.push_back(At(d, 13, m));
  std::vector<int32_t> seven;  // 120 = 17 * 7 + 1: the session's last group is cut at its close
  for (int32_t m = 7; m < 120; m += 7) seven.push_back(At(d, 9, 30 + m));
  seven.push_back(At(d, 11, 30));
  for (int32_t m = 7; m < 120; m += 7) seven.push_back(At(d, 13, m));
  seven.push_back(At(d, 15, 0));

  const MinuteCase cases[] = {
      {"Fifteen", 15, TradingDay(d), fifteen},
      {"Sixty", 60, TradingDay(d), Stamps(d, {{10, 30}, {11, 30}, {14, 0}, {15, 0}})},
      {"SevenDoesNotDivideTheSession", 7, TradingDay(d), seven},
      {"FortyFive", 45, TradingDay(d),
       Stamps(d, {{10, 15}, {11, 0}, {11, 30}, {13, 45}, {14, 30}, {15, 0}})},
      {"OverFiveMinuteBars", 30, TradingDay(d, 5),
       Stamps(d, {{10, 0}, {10, 30}, {11, 0}, {11, 30}, {13, 30}, {14, 0}, {14, 30}, {15, 0}})},
      {"GapDay", 120, two_days, Stamps(d, {{11, 30}, {15, 0}, {72 + 11, 30}, {72 + 15, 0}})},
      {"RepeatedDay", 15, repeated,
       Stamps(d, {{9, 45}, {10, 0}, {10, 15}, {10, 30}, {9, 45}, {10, 0}})},
      // A bar stamped at the open (09:30:00) joins the first interval, as does the call auction
      // before it; one after the close forms a group of its own at the close.
      {"StampedAtTheOpen",
       15,
       {MakeBar(At(d, 9, 25), 10), MakeBar(At(d, 9, 30), 10), MakeBar(At(d, 9, 45), 10),
        MakeBar(At(d, 9, 45, 1), 10), MakeBar(At(d, 15, 0), 10), MakeBar(At(d, 15, 2), 10)},
       Stamps(d, {{9, 45}, {10, 0}, {15, 0}, {15, 0}})},
      {"HugeN", std::numeric_limits<int32_t>::max(), TradingDay(d), Stamps(d, {{11, 30}, {15, 0}})},
      {"NoBars", 15, {}, {}},
  };
  const auto context = TwoSessions();
  for (const MinuteCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = std::make_shared<FakeDaySeries>();
    base->bars = c.base;
    const auto series = CreateDuoMin(c.n, base, context);
    EXPECT_EQ(series->GetPeriod(), c.n);
    EXPECT_EQ(TimesOf(*series), c.expected_times);
  }
}

// A group combines its bars as the day groups do; the stamp is the end of its interval.
TEST(DuoMinTest, CombinesTheBarsOfAnInterval) {
  auto base = std::make_shared<FakeDaySeries>();
  base->bars = {MakeBar(At(kDay0, 9, 31), 10), MakeBar(At(kDay0, 9, 32), 12, 50, 600),
                MakeBar(At(kDay0, 9, 33), 9)};
  const auto series = CreateDuoMin(15, base, TwoSessions());
  ASSERT_EQ(series->GetCount(), 1);
  EXPECT_EQ(series->GetTime(1), At(kDay0, 9, 45));
  EXPECT_EQ(series->GetOpen(1), 10.0f);
  EXPECT_EQ(series->GetHigh(1), 13.0f);
  EXPECT_EQ(series->GetLow(1), 8.0f);
  EXPECT_EQ(series->GetClose(1), 9.5f);
  EXPECT_EQ(series->GetVolume(1), 250.0f);
  EXPECT_EQ(series->GetAmount(1), 2600.0f);
}

// A night session 21:00-02:30 runs on across midnight: its groups count from 21:00 and are
// stamped on the day where they end; the day sessions keep their own groups.
TEST(DuoMinTest, SessionsAcrossMidnight) {
  auto context = std::make_shared<FakeContext>(nullptr, nullptr);
  context->SetSessions({{900, 1130}, {1330, 1500}, {2100, 230}});
  const int32_t d = kDay0;
  const std::vector<SessionMinutes> s = {{540, 690}, {810, 900}, {1260, 150}};
  struct Case {
    int32_t time;
    int32_t stamp;
  };
  const Case cases[] = {
      {At(d, 21, 1), At(d, 22, 0)},
      {At(d, 23, 59), At(d + kOneDay, 0, 0)},
      {At(d, 23, 40), At(d + kOneDay, 0, 0)},
      {At(d + kOneDay, 0, 1), At(d + kOneDay, 1, 0)},
      {At(d + kOneDay, 2, 30), At(d + kOneDay, 2, 30)},  // 02:00-02:30 cut at the close
      {At(d + kOneDay, 9, 1), At(d + kOneDay, 10, 0)},   // the day session of the next day
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    EXPECT_EQ(MinuteGroupKey(c.time, 60, s).stamp, c.stamp);
  }
  // 23:59 and 00:00 of the next day share one group.
  EXPECT_TRUE(
      MinuteGroupKey(At(d, 23, 59), 60, s).SameGroup(MinuteGroupKey(At(d + kOneDay, 0, 0), 60, s)));
  auto base = std::make_shared<FakeDaySeries>();
  base->bars = {MakeBar(At(d, 23, 30), 10), MakeBar(At(d + kOneDay, 0, 0), 10),
                MakeBar(At(d + kOneDay, 0, 1), 10)};
  EXPECT_EQ(TimesOf(*CreateDuoMin(60, base, context)),
            (std::vector<int32_t>{At(d + kOneDay, 0, 0), At(d + kOneDay, 1, 0)}));
}

}  // namespace
}  // namespace vavazav::data::bars
