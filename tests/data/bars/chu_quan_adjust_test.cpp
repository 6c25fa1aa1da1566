#include "data/bars/chu_quan_adjust.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/data/bars/fakes.h"

namespace vavazav::data::bars {
namespace {

using test::ExRightsData;
using test::FakeChuQuan;
using test::kDay;
using test::kOneDay;

Bar BarAt(int32_t time, float price) {
  Bar bar;
  bar.Time = time;
  bar.Open = bar.High = bar.Low = bar.Close = price;
  bar.Volume = 1000;
  bar.Amount = 20000;
  bar.Tail = {1, 2, 3, 4};
  return bar;
}

// (10 + 5 * 0.3) / 1.3 with the ratio as float32 widened to double, stored as float32.
const float kRightsIssueClose =
    static_cast<float>((10.0 + 5.0 * static_cast<double>(0.3f)) / (static_cast<double>(0.3f) + 1));

// A dividend beside a bonus, and beside a bonus and a rights issue: the dividend is paid out of
// the earlier price before the shares multiply, (10 - 0.2) / 1.3 and (10 + 8 * 0.2 - 0.25) / 1.3.
const float kDividendAndBonusClose =
    static_cast<float>((10.0 - static_cast<double>(0.2f)) / (0 + 1 + static_cast<double>(0.3f)));
const float kDividendBonusAndRightsClose =
    static_cast<float>((10.0 + 8.0 * static_cast<double>(0.2f) - static_cast<double>(0.25f)) /
                       (static_cast<double>(0.2f) + 1 + static_cast<double>(0.1f)));

struct AdjustCase {
  std::string name;
  std::vector<ExRightsData> records;
  int32_t bar_time;
  float expected;
};
void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.name; }

class AdjustTest : public ::testing::TestWithParam<AdjustCase> {};

TEST_P(AdjustTest, AdjustsThePricesOfTheBar) {
  const AdjustCase& c = GetParam();
  FakeChuQuan reader;
  reader.records = c.records;
  std::vector<Bar> bars = {BarAt(c.bar_time, 10.0f)};
  ApplyChuQuan(bars, &reader, AdjustMode::kForward);
  EXPECT_EQ(bars[0].Open, c.expected);
  EXPECT_EQ(bars[0].High, c.expected);
  EXPECT_EQ(bars[0].Low, c.expected);
  EXPECT_EQ(bars[0].Close, c.expected);
  // Only prices change.
  EXPECT_EQ(bars[0].Time, c.bar_time);
  EXPECT_EQ(bars[0].Volume, 1000);
  EXPECT_EQ(bars[0].Amount, 20000);
  EXPECT_EQ(bars[0].Tail, (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

const int32_t kExDate = kDay + 10 * kOneDay;

INSTANTIATE_TEST_SUITE_P(
    Records, AdjustTest,
    ::testing::Values(
        AdjustCase{"DividendIsSubtracted", {{kExDate, 0, 0, 0, 0.5f}}, kDay, 9.5f},
        AdjustCase{"BonusOneForOneHalves", {{kExDate, 1.0f, 0, 0, 0}}, kDay, 5.0f},
        AdjustCase{
            "RightsIssueInDoublePrecision", {{kExDate, 0, 0.3f, 5.0f, 0}}, kDay, kRightsIssueClose},
        // Dividend first, then the bonus: (10 - 0.5) / 2; the other order would give 4.5.
        AdjustCase{"TwoRecordsInRecordOrder",
                   {{kExDate, 0, 0, 0, 0.5f}, {kExDate + kOneDay, 1.0f, 0, 0, 0}},
                   kDay,
                   4.75f},
        AdjustCase{"BarOnTheExDateKeepsItsPrice", {{kExDate, 0, 0, 0, 0.5f}}, kExDate, 10.0f},
        AdjustCase{"BarOneDayBeforeTheExDateIsAdjusted",
                   {{kExDate, 0, 0, 0, 0.5f}},
                   kExDate - kOneDay,
                   9.5f},
        AdjustCase{
            "BarAfterTheExDateKeepsItsPrice", {{kExDate, 1.0f, 0, 0, 0}}, kExDate + kOneDay, 10.0f},
        AdjustCase{"NoRecords", {}, kDay, 10.0f},
        AdjustCase{
            "DividendWithBonus", {{kExDate, 0.3f, 0, 0, 0.2f}}, kDay, kDividendAndBonusClose},
        AdjustCase{"DividendWithBonusAndRights",
                   {{kExDate, 0.1f, 0.2f, 8.0f, 0.25f}},
                   kDay,
                   kDividendBonusAndRightsClose}),
    [](const auto& info) { return info.param.name; });

TEST(AdjustTest, RightsIssueIsTheFloatNearestTheQuotient) {
  EXPECT_NEAR(kRightsIssueClose, 8.846154, 1e-6);
  EXPECT_NEAR(kDividendAndBonusClose, 7.538462, 1e-6);
  EXPECT_NEAR(kDividendBonusAndRightsClose, 8.730769, 1e-6);
}

TEST(AdjustTest, MissingReaderChangesNothing) {
  std::vector<Bar> bars = {BarAt(kDay, 10.0f)};
  ApplyChuQuan(bars, nullptr, AdjustMode::kForward);
  EXPECT_EQ(bars[0], BarAt(kDay, 10.0f));
}

// One pass asks the reader's count once and selects each record once, however many bars.
TEST(AdjustTest, OnePassReadsTheCountAndEachRecordOnce) {
  FakeChuQuan reader;
  reader.records = {{kExDate, 0, 0, 0, 0.5f}, {kExDate + kOneDay, 0, 0, 0, 0.25f}};
  std::vector<Bar> bars;
  for (int i = 0; i < 100; ++i) bars.push_back(BarAt(kDay + i * kOneDay, 10.0f));
  ApplyChuQuan(bars, &reader, AdjustMode::kForward);
  EXPECT_EQ(reader.count_calls, 1);
  EXPECT_EQ(reader.select_calls, 2);
}

// Records rewritten by the other application during a pass must not split the pass: every bar
// is adjusted with the records taken at its start.
TEST(AdjustTest, EveryBarOfAPassSeesTheSameRecords) {
  FakeChuQuan reader;
  reader.records = {{kExDate, 0, 0, 0, 0.5f}};
  reader.later = {{kExDate, 0, 0, 0, 0.5f}, {kExDate, 1.0f, 0, 0, 0}};
  reader.use_later = true;
  std::vector<Bar> bars = {BarAt(kDay, 10.0f), BarAt(kDay + kOneDay, 10.0f),
                           BarAt(kDay + 2 * kOneDay, 10.0f)};
  ApplyChuQuan(bars, &reader, AdjustMode::kForward);
  for (const Bar& bar : bars) EXPECT_EQ(bar.Close, 9.5f);
}

TEST(AdjustTest, NoBarsTakeNoRecords) {
  FakeChuQuan reader;
  reader.records = {{kExDate, 0, 0, 0, 0.5f}};
  std::vector<Bar> bars;
  ApplyChuQuan(bars, &reader, AdjustMode::kForward);
  EXPECT_EQ(reader.count_calls, 0);
}

// Backward: bars on or after the ex-rights date are raised to the price level before it.
TEST(AdjustBackwardTest, DividendOnlyRecordIsAdded) {
  const std::vector<ExRightsRecord> records = {{kExDate, 0, 0, 0, 0.5f}};
  std::vector<Bar> bars = {BarAt(kExDate - kOneDay, 10.0f), BarAt(kExDate, 10.0f),
                           BarAt(kExDate + kOneDay, 10.0f)};
  AdjustBarsBackward(bars, records);
  EXPECT_EQ(bars[0], BarAt(kExDate - kOneDay, 10.0f));  // before the date: untouched
  EXPECT_EQ(bars[1].Close, 10.5f);
  EXPECT_EQ(bars[2].Open, 10.5f);
  EXPECT_EQ(bars[2].Volume, 1000);
  EXPECT_EQ(bars[2].Tail, (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

TEST(AdjustBackwardTest, BonusAndRightsRecordMultipliesAndSubtracts) {
  // Bonus 0.2, rights 0.3 at 5.0, dividend 0.1: m = 1.5, f = 1.5 - 0.1 = 1.4; 10 * 1.5 - 1.4.
  const std::vector<ExRightsRecord> records = {{kExDate, 0.2f, 0.3f, 5.0f, 0.1f}};
  std::vector<Bar> bars = {BarAt(kExDate, 10.0f)};
  AdjustBarsBackward(bars, records);
  const double m = static_cast<double>(0.3f) + 1 + static_cast<double>(0.2f);
  const double f = 5.0 * static_cast<double>(0.3f) - static_cast<double>(0.1f);
  EXPECT_EQ(bars[0].Close, static_cast<float>(10.0 * m - f));
  EXPECT_NEAR(bars[0].Close, 13.6, 1e-5);
  // From the last record to the first: (10 * 2) + 0.5, not (10 + 0.5) * 2.
  std::vector<Bar> two = {BarAt(kExDate + kOneDay, 10.0f)};
  AdjustBarsBackward(two, std::vector<ExRightsRecord>{{kExDate, 0, 0, 0, 0.5f},
                                                      {kExDate + kOneDay, 1.0f, 0, 0, 0}});
  EXPECT_EQ(two[0].Close, 20.5f);
}

// Forward brings old bars to today's level, backward new bars to the oldest level; for every
// bar the backward price is the forward price carried back through all records, last first.
TEST(AdjustBackwardTest, RoundTripWithThreeEvents) {
  const std::vector<ExRightsRecord> records = {{kExDate, 0, 0, 0, 0.3f},
                                               {kExDate + 5 * kOneDay, 0.5f, 0, 0, 0.1f},
                                               {kExDate + 9 * kOneDay, 0.1f, 0.2f, 6.0f, 0.2f}};
  std::vector<Bar> raw;
  for (int i = -2; i < 12; ++i) raw.push_back(BarAt(kExDate + i * kOneDay, 20.0f + 0.25f * i));
  std::vector<Bar> forward = raw, backward = raw;
  AdjustBars(forward, records);
  AdjustBarsBackward(backward, records);
  for (size_t i = 0; i < raw.size(); ++i) {
    SCOPED_TRACE(i);
    Bar carried = forward[i];
    carried.Time = kExDate + 20 * kOneDay;  // after every record
    std::vector<Bar> one = {carried};
    AdjustBarsBackward(one, records);
    EXPECT_NEAR(one[0].Close, backward[i].Close, 1e-4);
    EXPECT_NEAR(one[0].Open, backward[i].Open, 1e-4);
  }
  // The newest bar keeps its price forward, the oldest backward.
  EXPECT_EQ(forward.back().Close, raw.back().Close);
  EXPECT_EQ(backward.front().Close, raw.front().Close);
}

// Records that would divide by zero or carry NaN or infinities are skipped by both directions
// and counted; a record in the future touches nothing backward and every bar forward.
TEST(AdjustBackwardTest, UnusableRecordsAreSkippedByBothDirections) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<ExRightsRecord> unusable = {{kExDate, -1.0f, 0, 0, 0},  // m = 0
                                                {kExDate, -0.5f, -0.5f, 2.0f, 0},
                                                {kExDate, nan, 0, 0, 0},
                                                {kExDate, 0, 0.3f, nan, 0},
                                                {kExDate, 0, 0, 0, inf}};
  EXPECT_EQ(CountSkippedExRights(unusable), 5);
  for (const ExRightsRecord& r : unusable) EXPECT_FALSE(UsableExRightsRecord(r));
  std::vector<ExRightsRecord> records = unusable;
  records.push_back({kExDate, 0, 0, 0, 0.5f});
  EXPECT_EQ(CountSkippedExRights(records), 5);

  std::vector<Bar> forward = {BarAt(kExDate - kOneDay, 10.0f), BarAt(kExDate, 10.0f)};
  std::vector<Bar> backward = forward;
  AdjustBars(forward, records);
  AdjustBarsBackward(backward, records);
  EXPECT_EQ(forward[0].Close, 9.5f);
  EXPECT_EQ(forward[1].Close, 10.0f);
  EXPECT_EQ(backward[0].Close, 10.0f);
  EXPECT_EQ(backward[1].Close, 10.5f);

  const std::vector<ExRightsRecord> future = {{std::numeric_limits<int32_t>::max(), 1.0f, 0, 0, 0}};
  std::vector<Bar> bars = {BarAt(kExDate, 10.0f)};
  AdjustBarsBackward(bars, future);
  EXPECT_EQ(bars[0].Close, 10.0f);
  AdjustBars(bars, future);
  EXPECT_EQ(bars[0].Close, 5.0f);
}

TEST(AdjustBackwardTest, ModeSelectsTheDirection) {
  FakeChuQuan reader;
  reader.records = {{kExDate, 0, 0, 0, 0.5f}};
  std::vector<Bar> bars = {BarAt(kExDate - kOneDay, 10.0f), BarAt(kExDate, 10.0f)};
  ApplyChuQuan(bars, &reader, AdjustMode::kNone);
  EXPECT_EQ(reader.count_calls, 0);
  ApplyChuQuan(bars, &reader, AdjustMode::kBackward);
  EXPECT_EQ(bars[0].Close, 10.0f);
  EXPECT_EQ(bars[1].Close, 10.5f);
  ApplyChuQuan(bars, &reader, AdjustMode::kForward);
  EXPECT_EQ(bars[0].Close, 9.5f);
  EXPECT_EQ(bars[1].Close, 10.5f);
}

}  // namespace
}  // namespace vavazav::data::bars
