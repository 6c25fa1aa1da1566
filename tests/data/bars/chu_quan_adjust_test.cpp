#include "data/bars/chu_quan_adjust.h"

#include <gtest/gtest.h>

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
  ApplyChuQuan(bars, &reader);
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
        AdjustCase{"NoRecords", {}, kDay, 10.0f}),
    [](const auto& info) { return info.param.name; });

TEST(AdjustTest, RightsIssueIsTheFloatNearestTheQuotient) {
  EXPECT_NEAR(kRightsIssueClose, 8.846154, 1e-6);
}

TEST(AdjustTest, MissingReaderChangesNothing) {
  std::vector<Bar> bars = {BarAt(kDay, 10.0f)};
  ApplyChuQuan(bars, nullptr);
  EXPECT_EQ(bars[0], BarAt(kDay, 10.0f));
}

// One pass asks the reader's count once and selects each record once, however many bars.
TEST(AdjustTest, OnePassReadsTheCountAndEachRecordOnce) {
  FakeChuQuan reader;
  reader.records = {{kExDate, 0, 0, 0, 0.5f}, {kExDate + kOneDay, 0, 0, 0, 0.25f}};
  std::vector<Bar> bars;
  for (int i = 0; i < 100; ++i) bars.push_back(BarAt(kDay + i * kOneDay, 10.0f));
  ApplyChuQuan(bars, &reader);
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
  ApplyChuQuan(bars, &reader);
  for (const Bar& bar : bars) EXPECT_EQ(bar.Close, 9.5f);
}

TEST(AdjustTest, NoBarsTakeNoRecords) {
  FakeChuQuan reader;
  reader.records = {{kExDate, 0, 0, 0, 0.5f}};
  std::vector<Bar> bars;
  ApplyChuQuan(bars, &reader);
  EXPECT_EQ(reader.count_calls, 0);
}

}  // namespace
}  // namespace vavazav::data::bars
