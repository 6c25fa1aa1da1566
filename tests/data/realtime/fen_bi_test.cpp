/*
 * Checks the tick reader made by CreateFenBi against a small report file with two stocks, built by
 * WriteReport and then edited in place as another program would do it. GetCount is the call that
 * looks for changes and loads; the indexed getters, which count from 1, answer from the loaded
 * ticks and try one reload when the index is outside them. The tests therefore call GetCount
 * first, and many measure the file reads of a call to tell a cheap check from a full load. Patch
 * helpers rely on the block layout that WriteReport produces.
 */
#include "data/realtime/fen_bi.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/readers.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "tests/support/fake_context.h"
#include "tests/support/installation.h"
#include "tests/support/iso_time.h"
#include "tests/support/read_calls.h"

namespace vavazav::data::realtime {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using vavazav::test::BlockFileWriter;
using vavazav::test::BlockOffset;
using vavazav::test::EncodeTick;
using vavazav::test::EntryOffset;
using vavazav::test::FakeContext;
using vavazav::test::FakeFiles;
using vavazav::test::PatchFile;
using vavazav::test::ReadFileBytes;
using vavazav::test::ReadsOf;
using vavazav::test::TempDir;
using vavazav::test::TickData;
using vavazav::test::WriteFileBytes;

constexpr int32_t kBlockSize = store::kReportBlockSize;
// With 52 bytes a tick, 236 ticks take 12272 bytes of a block. Tests use this number to place
// ticks on either side of a block boundary.
constexpr int32_t kPerBlock = 236;
// Midnight in seconds since 1970. The expected texts equal this plus the added hours, with no time
// zone shift.
constexpr int32_t kJan2Of2024 = 1704153600;
const char kCodeField[] = "000001\0\0\0";  // with the terminator: 10 bytes

// Copies by iterators because a record holds zero bytes, which would end a string built from a
// plain char pointer.
std::string TickBytes(const TickData& t) {
  const auto bytes = EncodeTick(t);
  return std::string(bytes.begin(), bytes.end());
}

// Tick i of a day (from 0): its own price, time, cumulative volume and amount.
TickData NthTick(int i) {
  // Ticks start at 09:30:00 and are 3 seconds apart. The price repeats after 100 ticks, so time
  // and volume are what identify a tick in a long day. Volume grows by 100 a tick, which makes the
  // current volume 100 everywhere, the first tick included.
  TickData t;
  t.time = kJan2Of2024 + 9 * 3600 + 30 * 60 + 3 * i;
  t.price = 10.0f + 0.01f * static_cast<float>(i % 100);
  t.volume = 100.0f * static_cast<float>(i + 1);
  t.amount = 1000.0f * static_cast<float>(i + 1);
  t.flags = 128;
  return t;
}

std::vector<TickData> Day(int count) {
  std::vector<TickData> ticks;
  for (int i = 0; i < count; ++i) ticks.push_back(NthTick(i));
  return ticks;
}

// Holds the report file and the steps to build, open and edit it. A test writes the report before
// Open, since the reader is created against an existing index.
class FenBiTest : public ::testing::Test {
 protected:
  // Another stock comes first in the index and in block 0; ours is entry 1, its ticks from
  // block 1 on, the last ones of the file.
  void WriteReport(const std::vector<TickData>& ticks, int32_t stamp = 1,
                   std::optional<int16_t> first_count = {}) {
    BlockFileWriter w(kBlockSize, kTickSize);
    w.SetChangeStamp(stamp);
    // The other stock holds a single tick, the eighth of a day, so a reader that took the wrong
    // entry would show a wrong count or time.
    w.AddEntry(std::string("600000", 6), {TickBytes(NthTick(7))}, {0});
    std::vector<std::string> records;
    for (const TickData& t : ticks) records.push_back(TickBytes(t));
    std::vector<int16_t> blocks;
    // One block for each 236 ticks or part of them, numbered from 1: 300 ticks give blocks 1 and
    // 2, because 2 * 236 is past the end.
    for (int16_t b = 0; b * kPerBlock < static_cast<int>(ticks.size()); ++b) {
      blocks.push_back(static_cast<int16_t>(b + 1));
    }
    // With no ticks the loop adds nothing, so the entry still gets a block number.
    if (blocks.empty()) blocks.push_back(1);
    // first_count, when given, makes the entry claim a number of ticks other than the records
    // written.
    w.AddEntry(std::string(kCodeField, 10), records, blocks, first_count);
    w.Write(path_);
  }

  std::shared_ptr<IFenBi> Open(const std::string& code = "000001") {
    files_ = std::make_shared<FakeFiles>("", path_, "", "", "");
    context_ = std::make_shared<FakeContext>(files_, nullptr);
    return CreateFenBi(context_, code);
  }

  // The other application's edits, in place.
  void PatchTick(int index0, const TickData& t) {
    // index0 counts from 0, unlike the getters. Index 3 lies 156 bytes into block 1 and index 236
    // at the start of block 2; this holds because WriteReport hands out consecutive blocks.
    const auto bytes = EncodeTick(t);
    const int64_t at =
        BlockOffset(kBlockSize, 1 + index0 / kPerBlock) + (index0 % kPerBlock) * kTickSize;
    PatchFile(path_, at, bytes.data(), bytes.size());
  }
  // The count is a 16-bit value right after the 10-byte code of entry 1. Raising it is what makes
  // a tick already in the block part of the day.
  void PatchCount(int16_t first_count) {
    uint8_t bytes[2];
    platform::StoreU16(bytes, static_cast<uint16_t>(first_count));
    PatchFile(path_, EntryOffset(1) + 10, bytes, 2);
  }
  // Changes just the four bytes of the change stamp at offset 8, leaving counts and ticks as they
  // are.
  void PatchStamp(int32_t stamp) {
    uint8_t bytes[4];
    platform::StoreI32(bytes, stamp);
    PatchFile(path_, 8, bytes, 4);
  }

  static constexpr int32_t kTickSize = 52;
  TempDir dir_;
  // Needs dir_ initialised first, so keep it declared below it. One test points it at a second
  // file.
  std::string path_ = dir_.path() + "/Report.dat";
  std::shared_ptr<FakeFiles> files_;
  std::shared_ptr<FakeContext> context_;
};

// One flags byte with the three answers it must lead to for a price of 10.5 and offsets of one
// step.
struct FlagsCase {
  uint8_t flags;
  bool is_buy;
  float bid;  // BidOffset -1 from 10.5
  float ask;  // AskOffset +1 from 10.5
};

class FenBiFlagsTest : public FenBiTest, public ::testing::WithParamInterface<FlagsCase> {};

TEST_P(FenBiFlagsTest, FlagsGiveTheBuyMarkAndTheOffsetDivisor) {
  TickData t;
  t.price = 10.5f;
  t.flags = GetParam().flags;
  t.bid_offset[0] = -1;
  t.ask_offset[0] = 1;
  WriteReport({t});
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 1);
  EXPECT_EQ(ticks->IsBuy(1), GetParam().is_buy);
  EXPECT_EQ(ticks->GetBidPrice1(1), GetParam().bid);
  EXPECT_EQ(ticks->GetAskPrice1(1), GetParam().ask);
  EXPECT_EQ(ticks->GetPrice(1), 10.5f);
}

// 128 and 192 divide offsets by 100, the rest by 1000: one step below 10.5 is 10.49 or 10.499. 128
// and 224 mark a buy. 129 and 255 share the top bit with 128 but give neither result, so the byte
// counts as a whole value, not bit by bit.
INSTANTIATE_TEST_SUITE_P(Flags, FenBiFlagsTest,
                         ::testing::Values(FlagsCase{128, true, 10.49f, 10.51f},
                                           FlagsCase{192, false, 10.49f, 10.51f},
                                           FlagsCase{224, true, 10.499f, 10.501f},
                                           FlagsCase{0, false, 10.499f, 10.501f},
                                           FlagsCase{129, false, 10.499f, 10.501f},
                                           FlagsCase{64, false, 10.499f, 10.501f},
                                           FlagsCase{255, false, 10.499f, 10.501f}),
                         [](const ::testing::TestParamInfo<FlagsCase>& info) {
                           // to_string promotes the byte to int, giving a name such as Flags128
                           // rather than a raw character.
                           return "Flags" + std::to_string(info.param.flags);
                         });

TEST_F(FenBiTest, EachLevelHasItsOwnSignedOffsetAndVolume) {
  TickData t;
  t.price = 10.5f;
  t.flags = 192;  // hundredths
  // The extremes prove that offsets are signed bytes: -128 hundredths give 10.5 - 1.28 = 9.22,
  // whereas an unsigned reading would give 11.78. Ask offsets mirror the bid ones, so swapped
  // sides or levels show up.
  t.bid_offset = {-128, -1, 0, 1, 127};
  t.ask_offset = {127, 1, 0, -1, -128};
  t.bid_volume = {-32768, -5, 0, 5, 32767};
  t.ask_volume = {1, 2, 3, 4, 5};
  WriteReport({t});
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 1);
  // Prices and volumes both return float for an index, so one table can hold all twenty getters.
  const std::vector<std::pair<float (IFenBi::*)(int32_t), float>> levels = {
      {&IFenBi::GetBidPrice1, 9.22f},   {&IFenBi::GetBidPrice2, 10.49f},
      {&IFenBi::GetBidPrice3, 10.5f},   {&IFenBi::GetBidPrice4, 10.51f},
      {&IFenBi::GetBidPrice5, 11.77f},  {&IFenBi::GetAskPrice1, 11.77f},
      {&IFenBi::GetAskPrice2, 10.51f},  {&IFenBi::GetAskPrice3, 10.5f},
      {&IFenBi::GetAskPrice4, 10.49f},  {&IFenBi::GetAskPrice5, 9.22f},
      {&IFenBi::GetBidVolume1, -32768}, {&IFenBi::GetBidVolume2, -5},
      {&IFenBi::GetBidVolume3, 0},      {&IFenBi::GetBidVolume4, 5},
      {&IFenBi::GetBidVolume5, 32767},  {&IFenBi::GetAskVolume1, 1},
      {&IFenBi::GetAskVolume2, 2},      {&IFenBi::GetAskVolume3, 3},
      {&IFenBi::GetAskVolume4, 4},      {&IFenBi::GetAskVolume5, 5},
  };
  for (size_t k = 0; k < levels.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(((*ticks).*levels[k].first)(1), levels[k].second);
  }
}

TEST_F(FenBiTest, TradeCountJoinsItsUnsignedParts) {
  const struct {
    uint16_t low;
    uint8_t high;
    int32_t count;
  } cases[] = {{0, 0, 0}, {4095, 0, 4095}, {65535, 1, 69631}, {65535, 255, 1110015}};
  std::vector<TickData> day;
  for (const auto& c : cases) {
    TickData t;
    t.trade_count_low = c.low;
    t.trade_count_high = c.high;
    day.push_back(t);
  }
  WriteReport(day);
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ticks->GetTradeCount(i + 1), cases[i].count);
  }
}

TEST_F(FenBiTest, CurrentVolumeIsTheDifferenceOfCumulativeVolumes) {
  std::vector<TickData> day(3);
  // The first tick has no predecessor, so its current volume is its whole 100. The second gives
  // 300 - 100 = 200, and the third repeats the total and gives 0.
  day[0].volume = 100;
  day[1].volume = 300;
  day[2].volume = 300;
  WriteReport(day);
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  EXPECT_EQ(ticks->GetCurrentVolume(1), 100.0f);
  EXPECT_EQ(ticks->GetCurrentVolume(2), 200.0f);
  EXPECT_EQ(ticks->GetCurrentVolume(3), 0.0f);
  EXPECT_EQ(ticks->GetVolume(3), 300.0f);
}

TEST_F(FenBiTest, TimeAmountAndTextComeFromTheRecord) {
  TickData t;
  t.time = kJan2Of2024 + 13 * 3600 + 5;
  t.amount = 10.23f;
  TickData midnight;
  midnight.time = kJan2Of2024;
  WriteReport({t, midnight});
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 2);
  EXPECT_EQ(ticks->GetTime(1), t.time);
  EXPECT_EQ(ticks->GetTimeText(1), test::InDefaultFormats("2024-01-02 13:00:05"));
  // At exactly midnight the text is the date alone, without a time part.
  EXPECT_EQ(ticks->GetTimeText(2), test::InDefaultFormats("2024-01-02"));
  EXPECT_EQ(platform::FloatText(ticks->GetAmount(1), {}), "10.2299995422363");
}

// Every indexed operation, as "did it give its out-of-range answer".
const std::vector<std::pair<const char*, std::function<bool(IFenBi&, int32_t)>>>& OutOfRange() {
  // Built once and shared by two tests: one checks the answers outside the range, the other uses
  // the same calls inside it just to count reads.
  static const std::vector<std::pair<const char*, std::function<bool(IFenBi&, int32_t)>>> calls = {
      {"GetTime", [](IFenBi& f, int32_t i) { return f.GetTime(i) == 0; }},
      {"GetTimeText", [](IFenBi& f, int32_t i) { return f.GetTimeText(i).empty(); }},
      {"IsBuy", [](IFenBi& f, int32_t i) { return !f.IsBuy(i); }},
      {"GetAmount", [](IFenBi& f, int32_t i) { return f.GetAmount(i) == 0; }},
      {"GetAskPrice3", [](IFenBi& f, int32_t i) { return f.GetAskPrice3(i) == 0; }},
      {"GetAskVolume5", [](IFenBi& f, int32_t i) { return f.GetAskVolume5(i) == 0; }},
      {"GetBidPrice1", [](IFenBi& f, int32_t i) { return f.GetBidPrice1(i) == 0; }},
      {"GetBidVolume2", [](IFenBi& f, int32_t i) { return f.GetBidVolume2(i) == 0; }},
      {"GetPrice", [](IFenBi& f, int32_t i) { return f.GetPrice(i) == 0; }},
      {"GetCurrentVolume", [](IFenBi& f, int32_t i) { return f.GetCurrentVolume(i) == 0; }},
      {"GetTradeCount", [](IFenBi& f, int32_t i) { return f.GetTradeCount(i) == 0; }},
      {"GetVolume", [](IFenBi& f, int32_t i) { return f.GetVolume(i) == 0; }},
  };
  return calls;
}

TEST_F(FenBiTest, AnIndexOutOfRangeCostsExactlyOneReloadAttempt) {
  std::vector<TickData> day = Day(3);
  for (TickData& t : day) t.trade_count_low = 9;  // every in-range answer is non-zero
  WriteReport(day);
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  // Measured on an unchanged file, this is the price of one check, and what each out-of-range call
  // is allowed to cost.
  const uint64_t one_reload = ReadsOf([&] { ticks->GetCount(); });
  ASSERT_GT(one_reload, 0u);
  for (const auto& call : OutOfRange()) {
    // 0 and 4 are the nearest misses around the valid 1 to 3. INT_MIN and INT_MAX are where
    // stepping the index by one before the range check would overflow.
    for (int32_t index : {0, -1, 4, INT_MIN, INT_MAX}) {
      SCOPED_TRACE(std::string(call.first) + "(" + std::to_string(index) + ")");
      bool empty = false;
      EXPECT_EQ(ReadsOf([&] { empty = call.second(*ticks, index); }), one_reload);
      EXPECT_TRUE(empty);
    }
  }
}

TEST_F(FenBiTest, ReadsInsideTheLoadedRangeNeverTouchTheFile) {
  // 489 ticks, two full blocks and a third with 17, so the loop crosses both block boundaries.
  const int kCount = 2 * kPerBlock + 17;
  WriteReport(Day(kCount));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), kCount);
  const uint64_t reads = ReadsOf([&] {
    for (int32_t i = 1; i <= kCount; ++i) {
      for (const auto& call : OutOfRange()) call.second(*ticks, i);
    }
  });
  EXPECT_EQ(reads, 0u);
  EXPECT_EQ(ticks->GetPrice(kCount), NthTick(kCount - 1).price);
}

TEST_F(FenBiTest, AFullEntryOfTwentyFiveBlocksLoadsInOrder) {
  const int kCount = 25 * kPerBlock;  // 5900
  WriteReport(Day(kCount));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), kCount);
  // Samples both ends and the first boundary: 236 is the last tick of its block and 237 the first
  // of the next, whose current volume needs the volume from the block before.
  for (int i : {1, kPerBlock, kPerBlock + 1, 12 * kPerBlock + 5, kCount}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ticks->GetTime(i), NthTick(i - 1).time);
    EXPECT_EQ(ticks->GetPrice(i), NthTick(i - 1).price);
    EXPECT_EQ(ticks->GetCurrentVolume(i), 100.0f);
  }
}

TEST_F(FenBiTest, AnEntryClaimingMoreThanItsBlocksHoldLoadsWhatTheyHoldOnce) {
  const int kCount = 25 * kPerBlock;
  // 6000 ticks would need a 26th block, but the entry lists 25, so 5900 are loaded.
  WriteReport(Day(kCount), 1, 6000);
  auto ticks = Open();
  EXPECT_EQ(ticks->GetCount(), kCount);
  EXPECT_EQ(ticks->GetPrice(kCount), NthTick(kCount - 1).price);
  // A reader that compared the claimed 6000 with its 5900 loaded ticks would load the day again on
  // every count.
  const uint64_t unchanged = ReadsOf([&] { ticks->GetCount(); });
  EXPECT_LE(unchanged, 2u);  // the stamp and the counts, no block
}

TEST_F(FenBiTest, AGrowingReportFileIsSeenAfterOneLoad) {
  WriteReport(Day(3));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  const uint64_t one_check = ReadsOf([&] { ticks->GetCount(); });
  // The tick goes in before the count that announces it, so no reader can be told of a tick that
  // is not yet there.
  PatchTick(3, NthTick(3));
  PatchCount(4);
  // Index 4 is outside the three loaded ticks, so the getter itself triggers the reload; the
  // repeat on the next line is answered from memory.
  EXPECT_GT(ReadsOf([&] { EXPECT_EQ(ticks->GetPrice(4), NthTick(3).price); }), one_check);
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(ticks->GetPrice(4), NthTick(3).price); }), 0u);
  EXPECT_EQ(ticks->GetCount(), 4);
  EXPECT_EQ(ticks->GetCurrentVolume(4), 100.0f);
}

TEST_F(FenBiTest, AChangedTickIsSeenOnlyWithANewStamp) {
  WriteReport(Day(3));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  ASSERT_TRUE(ticks->IsBuy(2));
  TickData sold = NthTick(1);
  sold.flags = 192;
  PatchTick(1, sold);
  EXPECT_EQ(ticks->GetCount(), 3);
  EXPECT_TRUE(ticks->IsBuy(2));  // same stamp, same count: nothing is read
  PatchStamp(2);
  EXPECT_EQ(ticks->GetCount(), 3);
  EXPECT_FALSE(ticks->IsBuy(2));
}

TEST_F(FenBiTest, AfterTheFirstNewStampEveryCountLoadsAgain) {
  // 300 ticks fill two blocks, which keeps a full load clearly dearer than a check.
  WriteReport(Day(300));
  auto ticks = Open();
  const uint64_t full_load = ReadsOf([&] { ticks->GetCount(); });
  const uint64_t one_check = ReadsOf([&] { ticks->GetCount(); });
  ASSERT_GT(full_load, one_check);
  PatchStamp(5);
  // The first count under the new stamp also searches the index again (its header and entries).
  EXPECT_EQ(ReadsOf([&] { ticks->GetCount(); }), full_load + 2);
  EXPECT_EQ(ReadsOf([&] { ticks->GetCount(); }), full_load);
  // The stamp of creation is never renewed, so even an unchanged file keeps being loaded, and
  // an edit made without a new stamp is seen.
  TickData t = NthTick(0);
  t.price = 77.5f;
  PatchTick(0, t);
  EXPECT_EQ(ReadsOf([&] { ticks->GetCount(); }), full_load);
  EXPECT_EQ(ticks->GetPrice(1), 77.5f);
}

// The writer may rearrange the index (here: our entry and the other stock's swap places), with or
// without a new ChangeStamp: the entry's code is checked at every look, so the reader searches
// again and shows its own ticks, or none when its entry is gone.
TEST_F(FenBiTest, AnIndexRearrangedIsSearchedAgainWhateverTheStamp) {
  // Swaps just the index entries. The blocks stay put and each entry carries its own block
  // numbers, so our stock keeps its ticks but sits in entry 0 afterwards.
  auto swap_entries = [&] {
    std::string bytes = ReadFileBytes(path_);
    std::swap_ranges(bytes.begin() + EntryOffset(0), bytes.begin() + EntryOffset(1),
                     bytes.begin() + EntryOffset(1));
    WriteFileBytes(path_, bytes);
  };
  WriteReport(Day(3));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  swap_entries();
  EXPECT_EQ(ticks->GetCount(), 3);
  EXPECT_EQ(ticks->GetPrice(3), NthTick(2).price);

  PatchStamp(2);
  EXPECT_EQ(ticks->GetCount(), 3);
  EXPECT_EQ(ticks->GetPrice(3), NthTick(2).price);
  // Searched once per stamp: the position found under stamp 2 serves until the next one.
  EXPECT_EQ(ReadsOf([&] { ticks->GetCount(); }), ReadsOf([&] { ticks->GetCount(); }));

  // After the swap our entry is number 0. Overwriting its code makes the stock disappear, and the
  // ticks held so far must go as well; restoring the code under another stamp brings them back.
  PatchFile(path_, EntryOffset(0), "999999", 6);
  PatchStamp(3);
  EXPECT_EQ(ticks->GetCount(), 0);
  EXPECT_EQ(ticks->GetPrice(1), 0.0f);
  PatchFile(path_, EntryOffset(0), "000001", 6);
  PatchStamp(4);
  EXPECT_EQ(ticks->GetCount(), 3);
}

TEST_F(FenBiTest, AFailedLoadRaisesAndKeepsTheTicksWhole) {
  WriteReport(Day(3));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  TickData t = NthTick(0);
  t.price = 77.5f;
  // This edit lies in block 1, which can still be read. The load thus meets the new price before
  // it fails on the second block, and the old price checked below shows that nothing half-loaded
  // is kept.
  PatchTick(0, t);
  // 237 ticks need a second block number, which is stored two bytes after the first in the entry's
  // list at offset 14.
  PatchCount(kPerBlock + 1);  // a second block, beyond the end of the file
  uint8_t second_block[2];
  platform::StoreU16(second_block, 100);
  PatchFile(path_, EntryOffset(1) + 14 + 2, second_block, 2);
  EXPECT_THAT([&] { ticks->GetCount(); },
              ThrowsMessage<platform::StreamReadError>(HasSubstr("Stream read error")));
  EXPECT_EQ(ticks->GetPrice(1), NthTick(0).price);
  EXPECT_EQ(ticks->GetPrice(3), NthTick(2).price);
  // Index 4 is not loaded, so it tries the reload and passes the failure on, while indexes 1 and 3
  // above answer from the held ticks.
  EXPECT_THROW(ticks->GetPrice(4), platform::StreamReadError);
}

TEST_F(FenBiTest, WithoutAnEntryNothingIsEverRead) {
  WriteReport(Day(3));
  // This code is in neither entry, so there is nothing to load and even an out-of-range index
  // costs no read.
  auto ticks = Open("000002");
  EXPECT_EQ(ReadsOf([&] {
              EXPECT_EQ(ticks->GetCount(), 0);
              EXPECT_EQ(ticks->GetPrice(1), 0.0f);
              EXPECT_EQ(ticks->GetTimeText(1), "");
            }),
            0u);
}

TEST_F(FenBiTest, WithoutAReportStreamThereAreNoTicks) {
  // First a file set without a report path, then no file set at all; both must give a count of 0
  // without raising.
  auto none = CreateFenBi(
      std::make_shared<FakeContext>(std::make_shared<FakeFiles>("", "", "", "", ""), nullptr),
      "000001");
  EXPECT_EQ(none->GetCount(), 0);
  EXPECT_FALSE(none->IsBuy(1));
  auto no_files = CreateFenBi(std::make_shared<FakeContext>(nullptr, nullptr), "000001");
  EXPECT_EQ(no_files->GetCount(), 0);
}

TEST_F(FenBiTest, AClosedFileSetKeepsTheTicksHeldAndReadsNothing) {
  WriteReport(Day(3));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  files_->Close();
  EXPECT_EQ(ReadsOf([&] {
              EXPECT_EQ(ticks->GetCount(), 3);
              EXPECT_EQ(ticks->GetPrice(2), NthTick(1).price);
              // Outside the range the reload attempt finds no stream, so the answer is plain 0
              // rather than an exception.
              EXPECT_EQ(ticks->GetPrice(4), 0.0f);
            }),
            0u);
}

TEST_F(FenBiTest, ARepointedContextServesTheNewFile) {
  WriteReport(Day(3));
  auto ticks = Open();
  ASSERT_EQ(ticks->GetCount(), 3);
  // Changed before writing, so the second report is a separate file and the first stays intact.
  path_ = dir_.path() + "/Reportl.dat";
  WriteReport(Day(5), 9);
  // The reader keeps its context but the context gets another file set, so the five ticks appear
  // only if the reader asks the context for its files again.
  context_->SetFiles(std::make_shared<FakeFiles>("", path_, "", "", ""));
  EXPECT_EQ(ticks->GetCount(), 5);
}

}  // namespace
}  // namespace vavazav::data::realtime
