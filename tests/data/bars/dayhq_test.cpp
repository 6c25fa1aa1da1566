/*
 * Checks the daily bar series against a real day file in a temporary directory, with the quote,
 * the ex-rights records and the file set faked. A test writes the file, sets the quote or the
 * adjustment switch, opens the series, and then calls GetCount, which refreshes it, before reading
 * bars by index. The fixture keeps the file path, the switch and the fakes, so a test can change
 * one of them behind an open series and see what the next refresh makes of it. How a refresh got
 * its result is judged by counting file reads and calls on the fakes. The later tests cover read
 * errors, missing entries and the limits of the stored count.
 */
#include "data/bars/dayhq.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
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

using test::BarData;
using test::BarFileBytes;
using test::FakeChuQuan;
using test::FakeContext;
using test::FakeFiles;
using test::FakeQuote;
using test::kDay;
using test::kOneDay;
using test::OverwriteFile;
using test::ReadsOf;

constexpr int32_t kDayBlock = store::kDayBlockSize;

// Bar i (from 0) on day `first` + i, prices around 10 + i, a tail that tells the bars apart.
BarData DailyBar(int i, int32_t first = kDay) {
  // The steps of 0.5 and 0.25 are exact in float, as are their halves and doubles, so the tests
  // can compare prices with EXPECT_EQ.
  BarData b;
  b.time = first + i * kOneDay;
  b.open = 10.0f + static_cast<float>(i);
  b.high = b.open + 0.5f;
  b.low = b.open - 0.5f;
  b.close = b.open + 0.25f;
  b.volume = 1000.0f + static_cast<float>(i);
  b.amount = 50000.0f + static_cast<float>(i);
  b.tail = {static_cast<uint8_t>(i), static_cast<uint8_t>(100 + i), 7, 9};
  return b;
}

std::vector<BarData> DailyBars(int n, int32_t first = kDay) {
  std::vector<BarData> bars;
  for (int i = 0; i < n; ++i) bars.push_back(DailyBar(i, first));
  return bars;
}

class DayhqTest : public ::testing::Test {
 protected:
  // Overwrites the same path each time, so a second call changes the file under a series that is
  // already open.
  void WriteDay(const std::vector<BarData>& bars, std::vector<int16_t> blocks = {}) {
    OverwriteFile(day_path_, BarFileBytes(kDayBlock, "000001", bars, std::move(blocks)));
  }
  // Opens the series over day.dat (written before).
  std::shared_ptr<IDayhq> Open(const std::string& code = "000001", bool with_ex_rights = true) {
    // The file set and the context stay in the fixture so that a test can still act on them after
    // opening, for example by closing the files.
    files_ = std::make_shared<FakeFiles>("", "", day_path_, "", "");
    context_ = std::make_shared<FakeContext>(files_, switch_);
    return CreateDayhq(context_, code, quote_, with_ex_rights ? chu_quan_ : nullptr);
  }

  // The directory must be declared before the path, because members are initialized in declaration
  // order and the path is built from it.
  test::TempDir dir_;
  std::string day_path_ = dir_.path() + "/day.dat";
  // The context holds this same switch, so a change made after Open reaches the series at its next
  // refresh.
  std::shared_ptr<ISetChuQuan> switch_ = CreateSetChuQuan();
  std::shared_ptr<FakeQuote> quote_ = std::make_shared<FakeQuote>();
  std::shared_ptr<FakeChuQuan> chu_quan_ = std::make_shared<FakeChuQuan>();
  std::shared_ptr<FakeFiles> files_;
  std::shared_ptr<FakeContext> context_;
};

TEST_F(DayhqTest, ReadsTheStoredRecordsWithTheirTail) {
  WriteDay(DailyBars(3));
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  EXPECT_EQ(series->GetPeriod(), 1);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const BarData b = DailyBar(i);
    // DailyBar counts from 0, the series from 1: DailyBar(0) is bar 1.
    const int32_t index = i + 1;
    EXPECT_EQ(series->GetTime(index), b.time);
    EXPECT_EQ(series->GetOpen(index), b.open);
    EXPECT_EQ(series->GetHigh(index), b.high);
    EXPECT_EQ(series->GetLow(index), b.low);
    EXPECT_EQ(series->GetClose(index), b.close);
    EXPECT_EQ(series->GetVolume(index), b.volume);
    EXPECT_EQ(series->GetAmount(index), b.amount);
    EXPECT_EQ(series->GetTailByte0(index), b.tail[0]);
    EXPECT_EQ(series->GetTailByte1(index), b.tail[1]);
  }
  // A bar at 00:00:00 shows the date alone.
  EXPECT_EQ(series->GetTimeText(1), test::InDefaultFormats("2024-03-01"));
}

// Every indexed getter out of range refreshes once (one quote refresh) and answers the daily
// series' out-of-range value.
TEST_F(DayhqTest, OutOfRangeGettersRefreshOnceAndAnswerMinusOne) {
  WriteDay(DailyBars(3));
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  // Floats, times and tail bytes all fit in a double exactly, so one table can drive every getter.
  // The text getter is mapped to 0 for an empty string and 1 for anything else.
  struct Getter {
    const char* name;
    std::function<double(IDayhq&, int32_t)> get;
    double out_of_range;
  };
  const std::vector<Getter> getters = {
      {"GetClose", [](IDayhq& s, int32_t i) { return s.GetClose(i); }, -1.0},
      {"GetOpen", [](IDayhq& s, int32_t i) { return s.GetOpen(i); }, -1.0},
      {"GetHigh", [](IDayhq& s, int32_t i) { return s.GetHigh(i); }, -1.0},
      {"GetLow", [](IDayhq& s, int32_t i) { return s.GetLow(i); }, -1.0},
      {"GetVolume", [](IDayhq& s, int32_t i) { return s.GetVolume(i); }, -1.0},
      {"GetAmount", [](IDayhq& s, int32_t i) { return s.GetAmount(i); }, -1.0},
      {"GetTime", [](IDayhq& s, int32_t i) { return s.GetTime(i); }, -1.0},
      {"GetTailByte0", [](IDayhq& s, int32_t i) { return s.GetTailByte0(i); }, 0.0},
      {"GetTailByte1", [](IDayhq& s, int32_t i) { return s.GetTailByte1(i); }, 0.0},
      {"GetTimeText", [](IDayhq& s, int32_t i) { return s.GetTimeText(i).empty() ? 0.0 : 1.0; },
       0.0},
  };
  for (const Getter& g : getters) {
    // Just below the range, a negative index, and one past the three stored bars.
    for (int32_t index : {0, -1, 4}) {
      SCOPED_TRACE(std::string(g.name) + "(" + std::to_string(index) + ")");
      // The fake's counter runs on through the whole test, so each check compares it with the
      // value taken just before.
      const int refreshes = quote_->refresh_calls;
      EXPECT_EQ(g.get(*series, index), g.out_of_range);
      EXPECT_EQ(quote_->refresh_calls, refreshes + 1);
    }
    // In range: from memory, no refresh and no read.
    SCOPED_TRACE(g.name);
    const int refreshes = quote_->refresh_calls;
    EXPECT_EQ(ReadsOf([&] { g.get(*series, 3); }), 0u);
    EXPECT_EQ(quote_->refresh_calls, refreshes);
  }
}

TEST_F(DayhqTest, IndexCountPlusOneSeesABarAddedMeanwhile) {
  WriteDay(DailyBars(3));
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  WriteDay(DailyBars(4));
  // Index 4 is outside the three bars in memory, so the getter refreshes first, finds the fourth
  // record and answers its close, 13.25, instead of -1.
  EXPECT_EQ(series->GetClose(4), DailyBar(3).close);
}

TEST_F(DayhqTest, SelectBarOutOfRangeKeepsTheCurrentRecord) {
  WriteDay(DailyBars(3));
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  series->SelectBar(2);
  // Bar 9 does not exist, so this call must leave the selection on bar 2.
  series->SelectBar(9);
  // The current-bar record shows in today's bar's tail (below): still bar 2's.
  quote_->values().time = DailyBar(2).time + 2 * kOneDay;
  // The quote lies two days past the last stored bar, which adds today's bar as number 4. Its tail
  // is taken from the selected record, here bar 2's bytes 1 and 101.
  ASSERT_EQ(series->GetCount(), 4);
  EXPECT_EQ(series->GetTailByte0(4), DailyBar(1).tail[0]);
  EXPECT_EQ(series->GetTailByte1(4), DailyBar(1).tail[1]);
}

// One position of the quote relative to the last stored bar, and whether it must produce an extra
// bar.
struct TodayCase {
  const char* name;
  int32_t quote_time;  // relative to the last stored bar's day
  bool adds_bar;
};
void PrintTo(const TodayCase& c, std::ostream* os) { *os << c.name; }

class TodayBarTest : public DayhqTest, public ::testing::WithParamInterface<TodayCase> {};

TEST_P(TodayBarTest, FollowsTheQuoteWhenItIsMoreThanADayPastTheLastBar) {
  WriteDay(DailyBars(3));
  const int32_t last = DailyBar(2).time;
  // The quote is set before the series is opened, so the first refresh already sees it.
  quote_->values().time = last + GetParam().quote_time;
  quote_->values().open = 20.5f;
  quote_->values().high = 21.5f;
  quote_->values().low = 19.5f;
  quote_->values().close = 21.0f;
  quote_->values().volume = 777.0f;
  quote_->values().amount = 16000.0f;
  auto series = Open();
  if (!GetParam().adds_bar) {
    EXPECT_EQ(series->GetCount(), 3);
    return;
  }
  ASSERT_EQ(series->GetCount(), 4);
  const int32_t t = quote_->values().time;
  // Today's bar is stamped at midnight of the quote's day: a quote 34 hours past the last bar
  // gives a bar exactly one day after it.
  EXPECT_EQ(series->GetTime(4), t - t % kOneDay);
  EXPECT_EQ(series->GetOpen(4), 20.5f);
  EXPECT_EQ(series->GetHigh(4), 21.5f);
  EXPECT_EQ(series->GetLow(4), 19.5f);
  EXPECT_EQ(series->GetClose(4), 21.0f);
  EXPECT_EQ(series->GetVolume(4), 777.0f);
  EXPECT_EQ(series->GetAmount(4), 16000.0f);
  // Nothing was ever selected: the tail of today's bar is zero.
  EXPECT_EQ(series->GetTailByte0(4), 0);
  EXPECT_EQ(series->GetTailByte1(4), 0);
}

// The limit is strict: 86400 seconds past the last bar adds nothing, 86401 adds a bar. The last
// case cancels the bar's own time, so the quote time becomes 0.
INSTANTIATE_TEST_SUITE_P(Boundaries, TodayBarTest,
                         ::testing::Values(TodayCase{"SameDay", 10 * 3600, false},
                                           TodayCase{"ExactlyOneDayLater", kOneDay, false},
                                           TodayCase{"OneSecondMore", kOneDay + 1, true},
                                           TodayCase{"TenOClockNextDay", kOneDay + 10 * 3600, true},
                                           TodayCase{"QuoteNeverRead", -DailyBar(2).time, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DayhqTest, TodayBarFollowsTheQuoteAndGoesWhenTheFileHoldsTheDay) {
  WriteDay(DailyBars(3));
  // 34 hours past the last stored bar, which is enough for today's bar.
  quote_->values().time = DailyBar(3).time + 10 * 3600;
  quote_->values().close = 13.0f;
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 4);
  quote_->values().close = 13.5f;
  // The second refresh updates today's bar in place; appending another would make the count 5.
  ASSERT_EQ(series->GetCount(), 4);
  EXPECT_EQ(series->GetClose(4), 13.5f);
  WriteDay(DailyBars(4));
  // The fourth bar now comes from the file. The quote is only 10 hours past it, so no bar is
  // added, and the close is the stored 13.25 rather than the quote's 13.5.
  ASSERT_EQ(series->GetCount(), 4);
  EXPECT_EQ(series->GetClose(4), DailyBar(3).close);
}

TEST_F(DayhqTest, NoStoredBarsNoTodayBar) {
  WriteDay({});
  quote_->values().time = kDay + 10 * 3600;
  auto series = Open();
  // Today's bar needs a stored bar to follow, so an empty entry stays empty whatever the quote
  // says. The quote is still refreshed once.
  EXPECT_EQ(series->GetCount(), 0);
  EXPECT_EQ(quote_->refresh_calls, 1);
}

TEST_F(DayhqTest, TodayBarIsNeverAdjusted) {
  WriteDay(DailyBars(3));
  // An ex-rights date after today touches every stored bar, but not today's bar.
  chu_quan_->records = {{kDay + 100 * kOneDay, 0, 0, 0, 0.5f}};
  // Two days past the last stored bar and still before the record's date, so an adjustment going
  // by date alone would turn 30.0 into 29.5.
  quote_->values().time = DailyBar(4).time;
  quote_->values().close = 30.0f;
  switch_->SetEnabled(1);
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 4);
  EXPECT_EQ(series->GetClose(3), DailyBar(2).close - 0.5f);
  EXPECT_EQ(series->GetClose(4), 30.0f);
}

TEST_F(DayhqTest, SwitchOnAdjustsInMemoryAndSwitchOffReadsAgain) {
  WriteDay(DailyBars(3));
  // Forward adjustment changes the bars before the record's date; bar 3 lies on the date and keeps
  // its price.
  chu_quan_->records = {{DailyBar(2).time, 1.0f, 0, 0, 0}};  // halves bars 1 and 2
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  EXPECT_EQ(chu_quan_->count_calls, 0);
  // What a refresh reads when nothing has changed. The checks below compare with this number, so
  // equal means no bars were read again.
  const uint64_t unchanged = ReadsOf([&] { series->GetCount(); });

  switch_->SetEnabled(1);
  // The bars in memory are still unadjusted, so they can be adjusted where they are without
  // reading them again.
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(series->GetCount(), 3); }), unchanged);
  EXPECT_EQ(chu_quan_->count_calls, 1);
  EXPECT_EQ(series->GetClose(1), DailyBar(0).close / 2);
  EXPECT_EQ(series->GetOpen(2), DailyBar(1).open / 2);
  EXPECT_EQ(series->GetClose(3), DailyBar(2).close);
  // Still on: kept as they are.
  EXPECT_EQ(ReadsOf([&] { series->GetCount(); }), unchanged);
  EXPECT_EQ(chu_quan_->count_calls, 1);

  switch_->SetEnabled(0);
  // Memory holds only adjusted prices by now, so the stored ones have to come from the file again.
  EXPECT_GT(ReadsOf([&] { EXPECT_EQ(series->GetCount(), 3); }), unchanged);
  EXPECT_EQ(series->GetClose(1), DailyBar(0).close);
  EXPECT_EQ(series->GetOpen(2), DailyBar(1).open);
  EXPECT_EQ(chu_quan_->count_calls, 1);

  // Any value but 0 is on.
  switch_->SetEnabled(2);
  EXPECT_EQ(series->GetCount(), 3);
  EXPECT_EQ(series->GetClose(1), DailyBar(0).close / 2);
}

// Backward like forward: from unadjusted bars in memory, from another direction by reading
// again; bars on or after the record's date are adjusted.
TEST_F(DayhqTest, BackwardModeAdjustsInMemoryAndChangingDirectionReadsAgain) {
  WriteDay(DailyBars(3));
  // Backward adjustment leaves the bars before the date alone: bar 1 keeps 10.25, while bar 2 goes
  // from 11.25 to 22.5.
  chu_quan_->records = {{DailyBar(1).time, 1.0f, 0, 0, 0}};  // doubles bars 2 and 3 backward
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  const uint64_t unchanged = ReadsOf([&] { series->GetCount(); });

  switch_->SetMode(AdjustMode::kBackward);
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(series->GetCount(), 3); }), unchanged);
  EXPECT_EQ(series->GetClose(1), DailyBar(0).close);
  EXPECT_EQ(series->GetClose(2), DailyBar(1).close * 2);
  EXPECT_EQ(series->GetLow(3), DailyBar(2).low * 2);
  // A repeated refresh in the same mode must not adjust twice, nor read the bars again.
  EXPECT_EQ(ReadsOf([&] { series->GetCount(); }), unchanged);

  // The bars in memory are adjusted backward, and applying the forward factors on top would mix
  // both directions, so the bars are read afresh.
  switch_->SetMode(AdjustMode::kForward);
  EXPECT_GT(ReadsOf([&] { EXPECT_EQ(series->GetCount(), 3); }), unchanged);
  EXPECT_EQ(series->GetClose(1), DailyBar(0).close / 2);
  EXPECT_EQ(series->GetClose(2), DailyBar(1).close);
  switch_->SetMode(AdjustMode::kBackward);
  EXPECT_GT(ReadsOf([&] { EXPECT_EQ(series->GetCount(), 3); }), unchanged);
  EXPECT_EQ(series->GetClose(1), DailyBar(0).close);
  EXPECT_EQ(series->GetClose(3), DailyBar(2).close * 2);
  switch_->SetMode(AdjustMode::kNone);
  EXPECT_GT(ReadsOf([&] { EXPECT_EQ(series->GetCount(), 3); }), unchanged);
  EXPECT_EQ(series->GetClose(3), DailyBar(2).close);
}

TEST_F(DayhqTest, WithoutExRightsReaderTheAdjustedStateStillFollowsTheSwitch) {
  WriteDay(DailyBars(3));
  auto series = Open("000001", /*with_ex_rights=*/false);
  ASSERT_EQ(series->GetCount(), 3);
  const uint64_t unchanged = ReadsOf([&] { series->GetCount(); });
  // No records means no price changes, yet the bars count as adjusted from here on. That is why
  // switching off below reads them again although the prices were never altered.
  switch_->SetEnabled(1);
  EXPECT_EQ(ReadsOf([&] { series->GetCount(); }), unchanged);
  EXPECT_EQ(series->GetClose(1), DailyBar(0).close);
  switch_->SetEnabled(0);
  EXPECT_GT(ReadsOf([&] { series->GetCount(); }), unchanged);
}

TEST_F(DayhqTest, ChangedCountReadsAgainAndAdjustsTheNewBars) {
  WriteDay(DailyBars(3));
  // Dated after all five bars, so each must lose 0.5 exactly once. A second pass over the first
  // three bars would take 1.0 off them.
  chu_quan_->records = {{kDay + 100 * kOneDay, 0, 0, 0, 0.5f}};
  switch_->SetEnabled(1);
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  WriteDay(DailyBars(5));
  ASSERT_EQ(series->GetCount(), 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(series->GetClose(i + 1), DailyBar(i).close - 0.5f);
  }
}

// A re-read that fails half-way must not leave a half-read array under the new count: the next
// refresh reads the stored bars again in full.
TEST_F(DayhqTest, ReadErrorDuringAReReadIsFollowedByAFullReRead) {
  // A block holds 256 records, so bar 257 is the first record of the second block.
  const std::vector<int16_t> blocks = {0, 1};
  WriteDay(DailyBars(257), blocks);
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 257);

  // The other application adds bar 258 at the start of block 1; we read while the file is cut
  // in the middle of that block's second record.
  const std::string full = BarFileBytes(kDayBlock, "000001", DailyBars(258), blocks);
  // Keeps block 1's first record and half of its second. The entry already announces 258 bars, so
  // the read of that block comes up short.
  const size_t cut = static_cast<size_t>(store::kDataStart) + kDayBlock + 32 + 16;
  ASSERT_LT(cut, full.size());
  OverwriteFile(day_path_, full.substr(0, cut));
  // The error names the read of block 1's two records.
  try {
    series->GetCount();
    // Reached only if GetCount returned normally, which would mean the short read went unnoticed.
    ADD_FAILURE() << "no read error";
  } catch (const platform::StreamReadError& e) {
    EXPECT_TRUE(e.file_name().ends_with("day.dat")) << e.file_name();
    EXPECT_EQ(e.position(), store::kDataStart + kDayBlock);
    EXPECT_EQ(e.count(), 2u * 32u);
  }
  // The bars read before stay usable meanwhile.
  EXPECT_EQ(series->GetClose(257), DailyBar(256).close);

  OverwriteFile(day_path_, full);
  // The count must be 258 from a complete read. Had the failed attempt already recorded the new
  // count, this refresh would see no change and keep the old array.
  ASSERT_EQ(series->GetCount(), 258);
  EXPECT_EQ(series->GetClose(257), DailyBar(256).close);
  EXPECT_EQ(series->GetClose(258), DailyBar(257).close);
  EXPECT_EQ(series->GetTime(258), DailyBar(257).time);
}

TEST_F(DayhqTest, StockWithoutEntryHasNoBarsAndReadsNothing) {
  WriteDay(DailyBars(3));
  // Late enough to add today's bar if there were any stored bar to follow.
  quote_->values().time = kDay + 100 * kOneDay;
  auto series = Open("000002");
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(series->GetCount(), 0); }), 0u);
  EXPECT_EQ(series->GetClose(1), -1.0f);
}

TEST_F(DayhqTest, ClosedFileSetLeavesNoBars) {
  WriteDay(DailyBars(3));
  auto series = Open();
  ASSERT_EQ(series->GetCount(), 3);
  // Bars were already in memory, so this shows that the next refresh drops them instead of serving
  // them from a closed set.
  files_->Close();
  EXPECT_EQ(series->GetCount(), 0);
  EXPECT_EQ(series->GetClose(1), -1.0f);
}

// The two counts written into the entry and the number of bars the series must report for them.
struct CountCase {
  const char* name;
  int16_t first_count;
  int16_t second_count;
  int32_t expected;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class EntryCountTest : public DayhqTest, public ::testing::WithParamInterface<CountCase> {};

// The two 16-bit counts of the entry add up to the stored count; only what the 25 blocks
// address is read.
TEST_P(EntryCountTest, TakesWhatTheBlocksAddress) {
  // 6400 days from 2005 on (from kDay they would run past 2038).
  const int32_t first = kDay - 7000 * kOneDay;
  // All 6400 records are written in every case; only the counts in the entry differ, so the
  // expected number comes from the counts and the block limit.
  std::vector<std::string> records;
  for (const BarData& b : DailyBars(6400, first)) records.push_back(test::BarRecord(b));
  test::BlockFileWriter writer(kDayBlock, 32);
  writer.AddEntry("000001", records, {}, GetParam().first_count, GetParam().second_count);
  OverwriteFile(day_path_, writer.Bytes());
  auto series = Open();
  ASSERT_EQ(series->GetCount(), GetParam().expected);
  // The last bar shows that the right records were read, not just the right number of them.
  if (GetParam().expected > 0) {
    const int32_t last = GetParam().expected;
    EXPECT_EQ(series->GetTime(last), DailyBar(last - 1, first).time);
    EXPECT_EQ(series->GetClose(last), DailyBar(last - 1, first).close);
  }
}

// 25 blocks of 256 records give the limit of 6400, so 6400 + 100 is cut to 6400. A negative sum
// gives no bars.
INSTANTIATE_TEST_SUITE_P(Counts, EntryCountTest,
                         ::testing::Values(CountCase{"FirstPlusSecond", 100, 5, 105},
                                           CountCase{"OneFullBlockPlusOne", 256, 1, 257},
                                           CountCase{"AllTwentyFiveBlocks", 6000, 400, 6400},
                                           CountCase{"BeyondTwentyFiveBlocks", 6400, 100, 6400},
                                           CountCase{"Negative", -5, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vavazav::data::bars
