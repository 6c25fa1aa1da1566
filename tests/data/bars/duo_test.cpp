#include "data/bars/duo.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "data/readers.h"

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
