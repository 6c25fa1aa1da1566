#include "data/bars/today_bars.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/data/bars/fakes.h"
#include "tests/support/fake_context.h"

namespace vavazav::data::bars {
namespace {

using test::At;
using test::FakeContext;
using test::FakeTicks;
using test::kDay;
using test::kOneDay;
using test::TickValues;
using test::TradeTick;

using Sessions = std::vector<std::pair<int32_t, int32_t>>;
const Sessions kStockSessions = {{930, 1130}, {1300, 1500}};

// A tick of kDay at hh:mm:ss.
TickValues Tick(int32_t h, int32_t m, int32_t s, float price, float volume, float amount) {
  return TradeTick(At(kDay, h, m, s), price, volume, amount);
}

struct Expected {
  int32_t time;
  float open, high, low, close, volume, amount;
};

Expected Flat(int32_t time, float price) { return {time, price, price, price, price, 0, 0}; }

Bar StoredBar(int32_t time, float close) {
  Bar bar;
  bar.Time = time;
  bar.Open = bar.High = bar.Low = bar.Close = close;
  bar.Volume = 5;
  bar.Amount = 50;
  return bar;
}

void ExpectBar(const Bar& bar, const Expected& e) {
  EXPECT_EQ(bar.Time, e.time);
  EXPECT_EQ(bar.Open, e.open);
  EXPECT_EQ(bar.High, e.high);
  EXPECT_EQ(bar.Low, e.low);
  EXPECT_EQ(bar.Close, e.close);
  EXPECT_EQ(bar.Volume, e.volume);
  EXPECT_EQ(bar.Amount, e.amount);
}

class Build {
 public:
  explicit Build(const Sessions& sessions = kStockSessions)
      : context_(std::make_shared<FakeContext>(nullptr, nullptr)) {
    context_->SetSessions(sessions);
  }
  FakeContext& context() { return *context_; }
  FakeTicks& ticks() { return ticks_; }
  int32_t Run(int32_t period, std::vector<Bar>& bars, int32_t stored, int32_t& capacity) {
    return BuildTodayBars(*context_, ticks_, period, stored, bars, capacity);
  }

 private:
  std::shared_ptr<FakeContext> context_;
  FakeTicks ticks_;
};

struct PlacementCase {
  std::string name;
  int32_t period;
  std::vector<TickValues> ticks;
  std::vector<Bar> stored;
  std::vector<Expected> today;
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, LaysTheTicksIntoBars) {
  const PlacementCase& c = GetParam();
  Build build;
  build.ticks().ticks = c.ticks;
  std::vector<Bar> bars = c.stored;
  int32_t capacity = 0;
  const int32_t stored = static_cast<int32_t>(c.stored.size());
  const int32_t count = build.Run(c.period, bars, stored, capacity);
  ASSERT_EQ(count, stored + static_cast<int32_t>(c.today.size()));
  ASSERT_GE(bars.size(), static_cast<size_t>(count));
  for (int32_t i = 0; i < stored; ++i) EXPECT_EQ(bars[static_cast<size_t>(i)], c.stored[i]);
  for (size_t i = 0; i < c.today.size(); ++i) {
    SCOPED_TRACE("today's bar " + std::to_string(i + 1));
    ExpectBar(bars[static_cast<size_t>(stored) + i], c.today[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, PlacementTest,
    ::testing::Values(
        // The call auction before the open joins the first bar.
        PlacementCase{"CallAuctionAndFirstMinuteInOneBar",
                      1,
                      {Tick(9, 25, 0, 10, 100, 1000), Tick(9, 30, 30, 11, 10, 1110),
                       Tick(9, 31, 0, 10.5f, 5, 1162.5f)},
                      {},
                      {{At(kDay, 9, 31), 10, 11, 10, 10.5f, 115, 1162.5f}}},
        PlacementCase{
            "ATickAtTheMinuteEndsItsBar",
            1,
            {Tick(9, 31, 0, 10, 1, 10), Tick(9, 32, 0, 11, 2, 32), Tick(9, 32, 1, 12, 3, 68)},
            {},
            {{At(kDay, 9, 31), 10, 10, 10, 10, 1, 10},
             {At(kDay, 9, 32), 11, 11, 11, 11, 2, 22},
             {At(kDay, 9, 33), 12, 12, 12, 12, 3, 36}}},
        PlacementCase{"FlatBarsForMinutesWithoutTrades",
                      1,
                      {Tick(9, 30, 5, 10, 1, 10), Tick(9, 33, 10, 11, 2, 32)},
                      {},
                      {{At(kDay, 9, 31), 10, 10, 10, 10, 1, 10},
                       Flat(At(kDay, 9, 32), 10),
                       Flat(At(kDay, 9, 33), 10),
                       {At(kDay, 9, 34), 11, 11, 11, 11, 2, 22}}},
        // After the morning close up to the middle of the break: the session's last bar; later
        // in the break: the afternoon's first bar.
        PlacementCase{
            "AfterTheCloseAndInTheBreak",
            1,
            {Tick(11, 29, 30, 10, 1, 10), Tick(11, 31, 10, 11, 2, 32), Tick(12, 20, 0, 12, 3, 68)},
            {},
            {{At(kDay, 11, 30), 10, 11, 10, 11, 3, 32}, {At(kDay, 13, 1), 12, 12, 12, 12, 3, 36}}},
        PlacementCase{"AfterTheDaysCloseJoinsTheLastBar",
                      1,
                      {Tick(14, 59, 30, 10, 1, 10), Tick(15, 5, 0, 9, 2, 28)},
                      {},
                      {{At(kDay, 15, 0), 10, 10, 9, 9, 3, 28}}},
        PlacementCase{
            "FiveMinutes",
            5,
            {Tick(9, 25, 0, 10, 1, 10), Tick(9, 30, 30, 11, 2, 32), Tick(9, 35, 0, 9, 3, 59),
             Tick(9, 35, 1, 12, 4, 107)},
            {},
            {{At(kDay, 9, 35), 10, 11, 9, 9, 6, 59}, {At(kDay, 9, 40), 12, 12, 12, 12, 4, 48}}},
        // Without any bar yet there are no flat bars before the first tick.
        PlacementCase{"FirstTickAtTheEndOfALaterInterval",
                      1,
                      {Tick(9, 33, 0, 10, 1, 10)},
                      {},
                      {{At(kDay, 9, 33), 10, 10, 10, 10, 1, 10}}},
        // With a stored bar the minutes before the first tick are flat at its close.
        PlacementCase{"FlatBarsFromTheLastStoredBar",
                      1,
                      {Tick(9, 32, 30, 10, 1, 10)},
                      {StoredBar(At(kDay - kOneDay, 15, 0), 8)},
                      {Flat(At(kDay, 9, 31), 8),
                       Flat(At(kDay, 9, 32), 8),
                       {At(kDay, 9, 33), 10, 10, 10, 10, 1, 10}}},
        // Stored bars that end mid-day count as past days: today's bars repeat them.
        PlacementCase{
            "StoredBarsEndingMidDayAreRepeated",
            1,
            {Tick(9, 30, 10, 10, 1, 10), Tick(9, 31, 10, 11, 2, 32)},
            {StoredBar(At(kDay, 9, 31), 10), StoredBar(At(kDay, 9, 32), 11)},
            {{At(kDay, 9, 31), 10, 10, 10, 10, 1, 10}, {At(kDay, 9, 32), 11, 11, 11, 11, 2, 22}}},
        // Completeness: the stored bars already end with the day's close.
        PlacementCase{"StoredBarsEndWithTheClose",
                      1,
                      {Tick(9, 30, 10, 10, 1, 10)},
                      {StoredBar(At(kDay, 15, 0), 10)},
                      {}},
        // A tick past the last session's window: the trading day has no further session.
        PlacementCase{"TickPastTheDayMakesNoBars",
                      1,
                      {Tick(14, 0, 0, 10, 1, 10), Tick(24, 20, 0, 11, 2, 32)},
                      {},
                      {}},
        PlacementCase{"NoTicks", 1, {}, {StoredBar(At(kDay, 9, 31), 10)}, {}},
        PlacementCase{"FirstTickAtTimeZero", 1, {TradeTick(0, 10, 1, 10)}, {}, {}}),
    [](const auto& info) { return info.param.name; });

struct WindowsCase {
  std::string name;
  Sessions sessions;
  int32_t t1;
  std::vector<SessionWindow> expected;  // CloseStamp, WindowEnd, OpenStamp, WindowStart
};
void PrintTo(const WindowsCase& c, std::ostream* os) { *os << c.name; }

class WindowsTest : public ::testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsTest, ComputesTheWindowsOfTheTradingDay) {
  const WindowsCase& c = GetParam();
  Build build(c.sessions);
  ComputeSessionWindows(build.context(), c.t1);
  const std::vector<SessionWindow> w = ReadSessionWindows(build.context());
  ASSERT_EQ(w.size(), c.expected.size());
  for (size_t i = 0; i < w.size(); ++i) {
    SCOPED_TRACE("session " + std::to_string(i + 1));
    EXPECT_EQ(w[i].CloseStamp, c.expected[i].CloseStamp);
    EXPECT_EQ(w[i].WindowEnd, c.expected[i].WindowEnd);
    EXPECT_EQ(w[i].OpenStamp, c.expected[i].OpenStamp);
    EXPECT_EQ(w[i].WindowStart, c.expected[i].WindowStart);
  }
}

const int32_t kNext = kDay + kOneDay;
const int32_t kPrev = kDay - kOneDay;

INSTANTIATE_TEST_SUITE_P(
    Sessions, WindowsTest,
    ::testing::Values(
        WindowsCase{"StockDay",
                    kStockSessions,
                    At(kDay, 9, 25),
                    {{At(kDay, 11, 30), At(kDay, 12, 15), At(kDay, 9, 30), At(kDay, 0, 15)},
                     {At(kDay, 15, 0), At(kNext, 0, 15), At(kDay, 13, 0), At(kDay, 12, 15)}}},
        // Ten past midnight still belongs to the previous trading day.
        WindowsCase{"BeforeTheFirstWindowIsThePreviousDay",
                    kStockSessions,
                    At(kDay, 0, 10),
                    {{At(kPrev, 11, 30), At(kPrev, 12, 15), At(kPrev, 9, 30), At(kPrev, 0, 15)},
                     {At(kPrev, 15, 0), At(kDay, 0, 15), At(kPrev, 13, 0), At(kPrev, 12, 15)}}},
        WindowsCase{"SessionPastMidnight",
                    {{2200, 200}},
                    At(kDay, 23, 0),
                    {{At(kNext, 2, 0), At(kNext, 12, 0), At(kDay, 22, 0), At(kDay, 12, 0)}}},
        WindowsCase{"SessionPastMidnightAfterMidnight",
                    {{2200, 200}},
                    At(kDay, 1, 0),
                    {{At(kDay, 2, 0), At(kDay, 12, 0), At(kPrev, 22, 0), At(kPrev, 12, 0)}}},
        // Sessions that open before the previous close open on the next day.
        WindowsCase{"NightSessionThenDaySessions",
                    {{2100, 2330}, {900, 1130}, {1330, 1500}},
                    At(kDay, 21, 5),
                    {{At(kDay, 23, 30), At(kNext, 4, 15), At(kDay, 21, 0), At(kDay, 18, 0)},
                     {At(kNext, 11, 30), At(kNext, 12, 30), At(kNext, 9, 0), At(kNext, 4, 15)},
                     {At(kNext, 15, 0), At(kNext, 18, 0), At(kNext, 13, 30), At(kNext, 12, 30)}}}),
    [](const auto& info) { return info.param.name; });

// Counts the window computations of a market (every computation sets OpenStamp of session 1).
class SpyContext : public FakeContext {
 public:
  SpyContext() : FakeContext(nullptr, nullptr) {}
  void SetOpenStamp(int32_t n, int32_t v) override {
    if (n == 1) ++computations;
    FakeContext::SetOpenStamp(n, v);
  }
  int computations = 0;
};

TEST(WindowsTest, StoredWindowsServeEveryBuildOfTheirDay) {
  SpyContext context;
  context.SetSessions(kStockSessions);
  FakeTicks ticks;
  ticks.ticks = {Tick(9, 31, 0, 10, 1, 10)};
  std::vector<Bar> bars;
  int32_t capacity = 0;
  ASSERT_EQ(BuildTodayBars(context, ticks, 1, 0, bars, capacity), 1);
  EXPECT_EQ(context.computations, 1);
  // Another series of the market, the same day: the stored windows serve.
  std::vector<Bar> other;
  int32_t other_capacity = 0;
  ASSERT_EQ(BuildTodayBars(context, ticks, 5, 0, other, other_capacity), 1);
  EXPECT_EQ(context.computations, 1);
  // The next day's ticks compute them again.
  ticks.ticks = {TradeTick(At(kNext, 9, 31), 10, 1, 10)};
  ASSERT_EQ(BuildTodayBars(context, ticks, 1, 0, bars, capacity), 1);
  EXPECT_EQ(context.computations, 2);
  EXPECT_EQ(bars[0].Time, At(kNext, 9, 31));
}

TEST(BuildTest, SessionPastMidnightMakesBarsIntoTheNextDay) {
  Build build(Sessions{{2200, 200}});
  build.ticks().ticks = {Tick(22, 0, 30, 10, 1, 10), TradeTick(At(kNext, 1, 59, 30), 11, 2, 32)};
  std::vector<Bar> bars;
  int32_t capacity = 0;
  ASSERT_EQ(build.Run(1, bars, 0, capacity), 240);
  EXPECT_EQ(capacity, 240);
  EXPECT_EQ(bars[0].Time, At(kDay, 22, 1));
  ExpectBar(bars[1], Flat(At(kDay, 22, 2), 10));
  ExpectBar(bars[239], {At(kNext, 2, 0), 11, 11, 11, 11, 2, 22});
}

struct CapacityCase {
  int32_t period;
  int32_t expected;
};

TEST(BuildTest, CapacityIsTheDaysBarsComputedOnce) {
  for (const CapacityCase& c : {CapacityCase{1, 240}, CapacityCase{5, 48}, CapacityCase{7, 34}}) {
    SCOPED_TRACE(c.period);
    Build build;
    build.ticks().ticks = {Tick(9, 31, 0, 10, 1, 10)};
    std::vector<Bar> bars = {StoredBar(At(kPrev, 15, 0), 9)};
    int32_t capacity = 0;
    build.Run(c.period, bars, 1, capacity);
    EXPECT_EQ(capacity, c.expected);
    EXPECT_GE(bars.size(), static_cast<size_t>(1 + c.expected));
    // Kept from then on, even when the sessions change.
    build.context().SetSessions({{930, 1000}});
    build.Run(c.period, bars, 1, capacity);
    EXPECT_EQ(capacity, c.expected);
  }
}

// Sessions that are no multiple of the period run past their close up to their window's end:
// more bars than the capacity. They are all kept, stamped with the close, and nothing is
// overrun.
TEST(BuildTest, BarsBeyondTheCapacityAreKept) {
  Build build;
  float amount = 0;
  for (int32_t t = At(kDay, 9, 30); t <= At(kDay, 15, 0); t += 60) {
    if (t > At(kDay, 11, 30) && t < At(kDay, 13, 0)) continue;
    amount += 10;
    build.ticks().ticks.push_back(TradeTick(t, 10, 1, amount));
  }
  std::vector<Bar> bars;
  int32_t capacity = 0;
  const int32_t count = build.Run(7, bars, 0, capacity);
  EXPECT_EQ(capacity, 34);
  ASSERT_EQ(count, 41);
  ASSERT_GE(bars.size(), 41u);
  EXPECT_EQ(bars[0].Time, At(kDay, 9, 37));
  EXPECT_EQ(bars[16].Time, At(kDay, 11, 29));
  // The bar holding 11:30, then flat bars up to the middle of the break, all at the close.
  for (size_t i = 17; i <= 22; ++i) EXPECT_EQ(bars[i].Time, At(kDay, 11, 30));
  EXPECT_EQ(bars[17].Volume, 1);
  EXPECT_EQ(bars[22].Volume, 0);
  EXPECT_EQ(bars[23].Time, At(kDay, 13, 7));
  EXPECT_EQ(bars[40].Time, At(kDay, 15, 0));
  float volume = 0;
  for (int32_t i = 0; i < count; ++i) volume += bars[static_cast<size_t>(i)].Volume;
  EXPECT_EQ(volume, static_cast<float>(build.ticks().ticks.size()));
}

TEST(BuildTest, TwoBuildsMakeTheSameBars) {
  Build build;
  build.ticks().ticks = {Tick(9, 30, 5, 10, 1, 10), Tick(9, 33, 10, 11, 2, 32),
                         Tick(13, 5, 0, 12, 3, 68)};
  std::vector<Bar> bars = {StoredBar(At(kPrev, 15, 0), 9)};
  int32_t capacity = 0;
  const int32_t first = build.Run(1, bars, 1, capacity);
  const std::vector<Bar> snapshot(bars.begin(), bars.begin() + first);
  ASSERT_EQ(build.Run(1, bars, 1, capacity), first);
  EXPECT_EQ(std::vector<Bar>(bars.begin(), bars.begin() + first), snapshot);
}

// A bar's Volume and Amount are float32 fields: every tick's step is added to the stored
// float32 and stored again, so above 2^24 the sum is rounded at each tick, not once at the end.
TEST(BuildTest, BarSumsAreStoredAsFloat32AtEveryTick) {
  Build build;
  // The second bar starts at 16777218 - 1 = 16777217, which float32 stores as 16777216; its
  // second tick adds 2. A sum kept exactly and rounded once would give 16777219 -> 16777220.
  build.ticks().ticks = {Tick(9, 30, 5, 10, 1, 1), Tick(9, 31, 5, 10, 1, 16777218),
                         Tick(9, 31, 30, 10, 2, 16777220)};
  std::vector<Bar> bars;
  int32_t capacity = 0;
  ASSERT_EQ(build.Run(1, bars, 0, capacity), 2);
  EXPECT_EQ(bars[1].Amount, 16777218.0f);
  EXPECT_EQ(bars[1].Volume, 3.0f);
}

TEST(BuildTest, MarketWithoutSessionsMakesNoBars) {
  Build build(Sessions{});
  build.ticks().ticks = {Tick(9, 31, 0, 10, 1, 10)};
  std::vector<Bar> bars;
  int32_t capacity = 0;
  EXPECT_EQ(build.Run(1, bars, 0, capacity), 0);
}

struct GarbageCase {
  std::string name;
  Sessions sessions;
  std::vector<int32_t> tick_times;
};
void PrintTo(const GarbageCase& c, std::ostream* os) { *os << c.name; }

class GarbageSessionsTest : public ::testing::TestWithParam<GarbageCase> {};

// Broken session times or tick times must not make a build run (or allocate) without end.
TEST_P(GarbageSessionsTest, BuildEndsWithBoundedBars) {
  const GarbageCase& c = GetParam();
  for (int32_t period : {1, 5}) {
    for (int32_t stored : {0, 1}) {
      SCOPED_TRACE("period " + std::to_string(period) + ", stored " + std::to_string(stored));
      Build build(c.sessions);
      for (int32_t t : c.tick_times) build.ticks().ticks.push_back(TradeTick(t, 10, 1, 10));
      std::vector<Bar> bars(static_cast<size_t>(stored), StoredBar(At(kPrev, 15, 0), 9));
      int32_t capacity = 0;
      const int32_t count = build.Run(period, bars, stored, capacity);
      const int32_t limit = TodayAdvanceLimit(period, build.context().GetSessionCount());
      EXPECT_GE(count, stored);
      EXPECT_LE(count, stored + limit + 1);
      EXPECT_LE(bars.size(), static_cast<size_t>(stored + limit + 2));
    }
  }
}

constexpr int32_t kMaxTime = std::numeric_limits<int32_t>::max();
constexpr int32_t kMinTime = std::numeric_limits<int32_t>::min();

INSTANTIATE_TEST_SUITE_P(
    Garbage, GarbageSessionsTest,
    ::testing::Values(
        GarbageCase{"TickFarInTheFuture", kStockSessions, {At(kDay, 9, 31), kMaxTime}},
        GarbageCase{"TicksOutOfOrder", kStockSessions, {At(kDay, 14, 0), At(kDay, 9, 31)}},
        GarbageCase{"OpenEqualsClose", {{930, 930}}, {At(kDay, 9, 0), kMaxTime - 10}},
        GarbageCase{"AllZero", {{0, 0}, {0, 0}}, {At(kDay, 9, 0), At(kDay, 10, 0)}},
        GarbageCase{"Negative", {{-500, -100}, {-2400, -3000}}, {At(kDay, 9, 0), kMaxTime}},
        // Session 2 opens two minutes before session 1 closes: the first window ends a minute
        // before its close, and its last interval would come round for ever.
        GarbageCase{"WindowEndBeforeTheClose",
                    {{2200, 200}, {158, 300}},
                    {At(kDay, 23, 0), At(kNext, 5, 0)}},
        GarbageCase{
            "HugeTimes", {{99999999, 1}, {-99999999, 2000000000}}, {At(kDay, 9, 0), kMaxTime}},
        GarbageCase{"FirstTickNegative", kStockSessions, {kMinTime, -1, kMaxTime}}),
    [](const auto& info) { return info.param.name; });

// Windows set in the context by hand: a span of almost 2^32 seconds that holds the first tick.
TEST(GarbageSessionsTest, HugeStoredWindowsEndTheBuild) {
  Build build(Sessions{{930, 1130}});
  FakeContext& context = build.context();
  context.SetWindowStart(1, kMinTime + 1);
  context.SetOpenStamp(1, kMinTime + 1);
  context.SetCloseStamp(1, kMaxTime);
  context.SetWindowEnd(1, kMaxTime);
  build.ticks().ticks = {TradeTick(1, 10, 1, 10), TradeTick(kMaxTime - 1, 10, 1, 10)};
  std::vector<Bar> bars;
  int32_t capacity = 0;
  EXPECT_EQ(build.Run(1, bars, 0, capacity), 0);
  EXPECT_LE(bars.size(), static_cast<size_t>(TodayAdvanceLimit(1, 1) + 2));
}

TEST(AdvanceTest, WalksTheSessionsAndFailsAfterTheLast) {
  const std::vector<SessionWindow> w = {
      {At(kDay, 11, 30), At(kDay, 12, 15), At(kDay, 9, 30), At(kDay, 0, 15)},
      {At(kDay, 15, 0), At(kNext, 0, 15), At(kDay, 13, 0), At(kDay, 12, 15)}};
  BarInterval interval{At(kDay, 11, 28), At(kDay, 11, 29), 1};
  ASSERT_TRUE(Advance(interval, w, 1));
  EXPECT_EQ(interval.lo, At(kDay, 11, 29));
  EXPECT_EQ(interval.hi, At(kDay, 12, 15));  // the close reaches to the middle of the break
  ASSERT_TRUE(Advance(interval, w, 1));
  EXPECT_EQ(interval.session, 2);
  EXPECT_EQ(interval.lo, At(kDay, 12, 15));
  EXPECT_EQ(interval.hi, At(kDay, 13, 1));
  interval = BarInterval{At(kDay, 14, 58), At(kDay, 14, 59), 2};
  ASSERT_TRUE(Advance(interval, w, 1));
  EXPECT_EQ(interval.hi, At(kNext, 0, 15));
  EXPECT_FALSE(Advance(interval, w, 1));
}

}  // namespace
}  // namespace vavazav::data::bars
