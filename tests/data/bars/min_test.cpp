/*
 * Checks the minute series that CreateMin builds, over real block-indexed files in a temporary
 * directory and fakes for the ticks, ex-rights records and sessions. Each test writes bars with
 * known prices, opens a series and compares its 1-based getters with those bars. The tests lean on
 * GetCount to refresh the series: they change a file, the ticks, the switch or the file set, call
 * it again and look at the result. The fixture's objects are shared with the series, so changes
 * made after opening reach it.
 */
#include "data/bars/min.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/readers.h"
#include "data/store/block_file.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "tests/data/bars/fakes.h"
#include "tests/support/fake_context.h"
#include "tests/support/installation.h"
#include "tests/support/iso_time.h"
#include "tests/support/read_calls.h"

namespace vavazav::data::bars {
namespace {

using test::At;
using test::BarData;
using test::BarFileBytes;
using test::FakeChuQuan;
using test::FakeContext;
using test::FakeFiles;
using test::FakeTicks;
using test::kDay;
using test::kOneDay;
using test::OverwriteFile;
using test::ReadsOf;
using test::TickValues;
using test::TradeTick;

const int32_t kPrev = kDay - kOneDay;
const int32_t kNext = kDay + kOneDay;

// Minute bar i (from 0) of day `day`, P-minute bars from 09:30 on, closes 10 + i / 100.
BarData MinuteBar(int32_t day, int32_t period, int i) {
  // Bars are stamped with their end: bar 0 of period 1 gets 09:31, bar 0 of period 5 gets 09:35.
  // Large i runs past the sessions (bar 512 of period 1 is at 18:03), which does not matter for
  // stored bars here. The close differs for each i, so a shifted or swapped bar shows up in a
  // comparison.
  BarData b;
  b.time = At(day, 9, 30) + (i + 1) * period * 60;
  b.close = 10.0f + static_cast<float>(i) / 100;
  b.open = b.close - 0.01f;
  b.high = b.close + 0.02f;
  b.low = b.close - 0.02f;
  b.volume = 100.0f + static_cast<float>(i);
  b.amount = 1000.0f + static_cast<float>(i);
  b.tail = {1, 2, 3, 4};  // minute series drop the tail
  return b;
}

std::vector<BarData> MinuteBars(int32_t day, int32_t period, int n) {
  std::vector<BarData> bars;
  for (int i = 0; i < n; ++i) bars.push_back(MinuteBar(day, period, i));
  return bars;
}

// Holds one installation per test. Members are built in declaration order, so dir_ has to stay
// ahead of the two paths derived from it; it is also destroyed last, after the context and file
// set.
class MinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both minute files exist; a test writes the one it reads.
    for (int32_t period : {1, 5}) {
      OverwriteFile(PathOf(period), test::BlockFileWriter(BlockOf(period), 32).Bytes());
    }
  }

  // Any period other than 1 falls to min.dat, and BlockOf must split the periods the same way, or
  // a file would be written with the wrong block size.
  std::string PathOf(int32_t period) const { return period == 1 ? min1_path_ : min_path_; }
  static int32_t BlockOf(int32_t period) {
    return period == 1 ? store::kMin1BlockSize : store::kMinBlockSize;
  }
  // Replaces the whole file, so a second call for the same period discards the first call's bars.
  // The code written matches Open's default.
  void WriteBars(int32_t period, const std::vector<BarData>& bars,
                 std::vector<int16_t> blocks = {}) {
    OverwriteFile(PathOf(period), BarFileBytes(BlockOf(period), "600000", bars, std::move(blocks)));
  }
  // The context and file set are made on the first call and reused, so several series opened in
  // one test share them.
  std::shared_ptr<Imin> Open(int32_t period, const std::string& code = "600000") {
    if (!context_) {
      files_ = std::make_shared<FakeFiles>("", "", "", min_path_, min1_path_);
      context_ = std::make_shared<FakeContext>(files_, switch_);
      context_->SetSessions({{930, 1130}, {1300, 1500}});
    }
    return CreateMin(context_, code, period, ticks_, chu_quan_);
  }

  test::TempDir dir_;
  std::string min_path_ = dir_.path() + "/min.dat";
  std::string min1_path_ = dir_.path() + "/min1.dat";
  std::shared_ptr<ISetChuQuan> switch_ = CreateSetChuQuan();
  std::shared_ptr<FakeTicks> ticks_ = std::make_shared<FakeTicks>();
  std::shared_ptr<FakeChuQuan> chu_quan_ = std::make_shared<FakeChuQuan>();
  std::shared_ptr<FakeFiles> files_;
  std::shared_ptr<FakeContext> context_;
};

struct FileCase {
  int32_t period;
  int stored;  // one more than a block holds
};

// Period 1 reads min1.dat in blocks of 16384 bytes, period 5 min.dat in blocks of 8192; each
// file holds a different number of bars so that a mix-up shows.
TEST_F(MinTest, EachPeriodReadsItsOwnFileAndBlockSize) {
  // A block of 16384 bytes holds 512 records of 32 bytes, and one of 8192 holds 256, so the last
  // bar needs a second block and two block numbers are given.
  WriteBars(1, MinuteBars(kPrev, 1, 513), {0, 1});
  WriteBars(5, MinuteBars(kPrev, 5, 257), {0, 1});
  for (const FileCase& c : {FileCase{1, 513}, FileCase{5, 257}}) {
    SCOPED_TRACE(c.period);
    auto series = Open(c.period);
    EXPECT_EQ(series->GetPeriod(), c.period);
    ASSERT_EQ(series->GetCount(), c.stored);
    // The first bar, the last one of the first block and the only one of the second block: both
    // sides of the block boundary.
    for (int i : {0, c.stored - 2, c.stored - 1}) {
      SCOPED_TRACE(i);
      const BarData b = MinuteBar(kPrev, c.period, i);
      EXPECT_EQ(series->GetTime(i + 1), b.time);
      EXPECT_EQ(series->GetOpen(i + 1), b.open);
      EXPECT_EQ(series->GetHigh(i + 1), b.high);
      EXPECT_EQ(series->GetLow(i + 1), b.low);
      EXPECT_EQ(series->GetClose(i + 1), b.close);
      EXPECT_EQ(series->GetVolume(i + 1), b.volume);
      EXPECT_EQ(series->GetAmount(i + 1), b.amount);
    }
  }
}

TEST_F(MinTest, OutOfRangeGettersAnswerZero) {
  WriteBars(1, MinuteBars(kPrev, 1, 2));
  auto series = Open(1);
  ASSERT_EQ(series->GetCount(), 2);
  for (int32_t index : {0, -1, 3}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(series->GetClose(index), 0.0f);
    EXPECT_EQ(series->GetOpen(index), 0.0f);
    EXPECT_EQ(series->GetHigh(index), 0.0f);
    EXPECT_EQ(series->GetLow(index), 0.0f);
    EXPECT_EQ(series->GetVolume(index), 0.0f);
    EXPECT_EQ(series->GetAmount(index), 0.0f);
    EXPECT_EQ(series->GetTime(index), 0);
    EXPECT_EQ(series->GetTimeText(index), "");
  }
  // Every out-of-range access refreshed once: the tick reader was asked each time.
  EXPECT_EQ(ticks_->count_calls, 1 + 3 * 8);
  EXPECT_EQ(series->GetTimeText(1), test::InDefaultFormats("2024-02-29 09:31:00"));
}

TEST_F(MinTest, TodaysBarsFollowTheStoredBars) {
  WriteBars(1, MinuteBars(kPrev, 1, 3));
  // Tick amounts are running totals while volumes are per tick: the second tick adds 67 - 55 = 12
  // to the amount. At 09:32:10 it falls into the bar ending 09:33, which leaves 09:32 without
  // trades.
  ticks_->ticks = {TradeTick(At(kDay, 9, 30, 30), 11, 5, 55),
                   TradeTick(At(kDay, 9, 32, 10), 12, 1, 67)};
  auto series = Open(1);
  ASSERT_EQ(series->GetCount(), 3 + 3);
  EXPECT_EQ(series->GetTime(4), At(kDay, 9, 31));
  EXPECT_EQ(series->GetClose(4), 11.0f);
  EXPECT_EQ(series->GetAmount(4), 55.0f);
  EXPECT_EQ(series->GetTime(5), At(kDay, 9, 32));  // flat
  EXPECT_EQ(series->GetVolume(5), 0.0f);
  EXPECT_EQ(series->GetTime(6), At(kDay, 9, 33));
  EXPECT_EQ(series->GetAmount(6), 12.0f);
  // Two refreshes in a row build the same bars.
  ASSERT_EQ(series->GetCount(), 6);
  EXPECT_EQ(series->GetClose(6), 12.0f);
  EXPECT_EQ(series->GetTime(6), At(kDay, 9, 33));
}

TEST_F(MinTest, StockWithoutEntryHoldsOnlyTodaysBars) {
  WriteBars(1, MinuteBars(kPrev, 1, 3));
  // With no stored bar there is no earlier close to fill from, so the 09:31 and 09:32 bars are
  // absent and the tick's own bar comes first.
  ticks_->ticks = {TradeTick(At(kDay, 9, 33, 0), 11, 5, 55)};
  auto series = Open(1, "000002");
  ASSERT_EQ(series->GetCount(), 1);
  EXPECT_EQ(series->GetTime(1), At(kDay, 9, 33));
}

// The stored bars of the ex-rights day keep their prices, the bars of the day before are
// adjusted, and today's bars (raw tick prices) never are.
TEST_F(MinTest, AdjustmentAppliesToEarlierDaysOnlyAndNeverToTodaysBars) {
  std::vector<BarData> stored = MinuteBars(kPrev, 1, 2);
  for (const BarData& b : MinuteBars(kDay, 1, 2)) stored.push_back(b);
  WriteBars(1, stored);
  chu_quan_->records = {{kDay, 0, 0, 0, 0.5f}};
  ticks_->ticks = {TradeTick(At(kNext, 9, 31), 11, 5, 55)};
  auto series = Open(1);
  ASSERT_EQ(series->GetCount(), 5);
  // Baseline: the reads of a refresh in which nothing changed.
  const uint64_t unchanged = ReadsOf([&] { series->GetCount(); });

  switch_->SetEnabled(1);
  // Turning adjustment on costs no reads beyond the baseline, so the loaded bars are adjusted
  // without going back to the file. A failed ASSERT inside the lambda leaves only the lambda, not
  // the test.
  EXPECT_EQ(ReadsOf([&] { ASSERT_EQ(series->GetCount(), 5); }), unchanged);
  EXPECT_EQ(series->GetClose(1), stored[0].close - 0.5f);
  EXPECT_EQ(series->GetClose(2), stored[1].close - 0.5f);
  EXPECT_EQ(series->GetClose(3), stored[2].close);
  EXPECT_EQ(series->GetClose(4), stored[3].close);
  EXPECT_EQ(series->GetClose(5), 11.0f);

  switch_->SetEnabled(0);
  // Turning it off has to bring the raw prices back, and the test expects extra reads for that.
  EXPECT_GT(ReadsOf([&] { ASSERT_EQ(series->GetCount(), 5); }), unchanged);
  EXPECT_EQ(series->GetClose(1), stored[0].close);
  EXPECT_EQ(series->GetClose(5), 11.0f);
}

TEST_F(MinTest, ReadErrorDuringAReReadIsFollowedByAFullReRead) {
  const std::vector<int16_t> blocks = {0, 1};
  WriteBars(1, MinuteBars(kPrev, 1, 513), blocks);
  auto series = Open(1);
  ASSERT_EQ(series->GetCount(), 513);
  const std::string full =
      BarFileBytes(store::kMin1BlockSize, "600000", MinuteBars(kPrev, 1, 514), blocks);
  // Keeps 40 bytes of block 1: one whole record and 8 bytes of the next. The index already
  // announces 514 bars, so the read of 64 bytes comes up short.
  const size_t cut = static_cast<size_t>(store::kDataStart) + store::kMin1BlockSize + 40;
  OverwriteFile(min1_path_, full.substr(0, cut));
  // The error names the read of block 1's two records.
  try {
    series->GetCount();
    ADD_FAILURE() << "no read error";
  } catch (const platform::StreamReadError& e) {
    EXPECT_TRUE(e.file_name().ends_with("min1.dat")) << e.file_name();
    EXPECT_EQ(e.position(), store::kDataStart + store::kMin1BlockSize);
    EXPECT_EQ(e.count(), 2u * 32u);
  }
  OverwriteFile(min1_path_, full);
  // The failed refresh must not leave a half-updated state behind: the next one has to deliver
  // both bars of block 1, the old 513th and the new 514th.
  ASSERT_EQ(series->GetCount(), 514);
  EXPECT_EQ(series->GetClose(513), MinuteBar(kPrev, 1, 512).close);
  EXPECT_EQ(series->GetClose(514), MinuteBar(kPrev, 1, 513).close);
}

TEST_F(MinTest, ClosedFileSetKeepsOnlyTodaysBars) {
  WriteBars(5, MinuteBars(kPrev, 5, 3));
  ticks_->ticks = {TradeTick(At(kDay, 9, 33, 0), 11, 5, 55)};
  auto series = Open(5);
  ASSERT_EQ(series->GetCount(), 4);
  files_->Close();
  // The three stored bars go once the file set is closed, and the tick's bar moves from index 4 to
  // 1.
  ASSERT_EQ(series->GetCount(), 1);
  EXPECT_EQ(series->GetTime(1), At(kDay, 9, 35));
}

}  // namespace
}  // namespace vavazav::data::bars
