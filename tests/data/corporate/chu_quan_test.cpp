/*
 * Checks a reader that keeps a copy of one stock's ex-rights records while another program may
 * rewrite the file. GetCount does the file access: it compares the count byte in the file with the
 * held count and reads the records again when they differ or when the held count is 0.
 * SelectRecord then picks from the held copy, and the getters return the picked record. Tests
 * therefore write the area, call GetCount, select, and compare, and they change the file between
 * calls to see what the reader notices.
 */
#include "data/corporate/chu_quan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/readers.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "tests/support/fake_context.h"
#include "tests/support/installation.h"
#include "tests/support/iso_time.h"
#include "tests/support/read_calls.h"

namespace vavazav::data::corporate {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using vavazav::test::EncodeExRights;
using vavazav::test::EncodeFinance;
using vavazav::test::ExRightsData;
using vavazav::test::ExRightsOffset;
using vavazav::test::FakeContext;
using vavazav::test::FakeFiles;
using vavazav::test::FinanceData;
using vavazav::test::FinanceOffset;
using vavazav::test::PatchFile;
using vavazav::test::ReadsOf;
using vavazav::test::TempDir;
using vavazav::test::TruncateFile;
using vavazav::test::WriteFileBytes;

constexpr int32_t kSlot = 1;
// Slot 1 and not 0, so that a reader which ignored its block offset and used the first slot would
// find zeros.
const int64_t kBlock = ExRightsOffset(kSlot);
constexpr int32_t kDay = 86400;
constexpr int32_t kJan2Of2024 = 1704153600;

// Every field differs from record to record: index 2 gives 4 January 2024 with 2.1, 2.2, 2.3 and
// 2.4. A record from the wrong position or a swapped field thus shows up. The same float
// expression makes the written and the expected value, so exact comparison works.
ExRightsData NthRecord(int i) {
  const float f = static_cast<float>(i);
  return {kJan2Of2024 + i * kDay, 0.1f + f, 0.2f + f, 0.3f + f, 0.4f + f};
}

std::vector<ExRightsData> Records(int count, int first = 0) {
  std::vector<ExRightsData> records;
  for (int i = 0; i < count; ++i) records.push_back(NthRecord(first + i));
  return records;
}

void ExpectCurrent(IChuQuan& reader, const ExRightsData& r) {
  EXPECT_EQ(reader.GetDate(), r.date);
  EXPECT_EQ(reader.GetBonusRatio(), r.bonus_ratio);
  EXPECT_EQ(reader.GetRightsRatio(), r.rights_ratio);
  EXPECT_EQ(reader.GetRightsPrice(), r.rights_price);
  EXPECT_EQ(reader.GetDividend(), r.dividend);
}

class ChuQuanTest : public ::testing::Test {
 protected:
  // The zeroed blocks give a count of 0 until a test writes its own area. The reader is created
  // before that, which works because creation reads nothing.
  void SetUp() override {
    // Slots 0 to 2 of a stock information file, without the header's meaning.
    WriteFileBytes(path_, std::string(ExRightsOffset(kSlot + 2), '\0'));
    files_ = std::make_shared<FakeFiles>(path_, "", "", "", "");
    context_ = std::make_shared<FakeContext>(files_, nullptr);
    reader_ = CreateChuQuan(context_, kBlock);
  }

  // The count is a single byte at the start of the block. The records follow from byte 4 at 20
  // bytes each, so the third one begins at kBlock + 44.
  void WriteCount(uint8_t count) { PatchFile(path_, kBlock, &count, 1); }
  void WriteRecords(const std::vector<ExRightsData>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
      const auto bytes = EncodeExRights(records[i]);
      PatchFile(path_, kBlock + 4 + static_cast<int64_t>(i) * 20, bytes.data(), bytes.size());
    }
  }
  void WriteArea(const std::vector<ExRightsData>& records) {
    WriteCount(static_cast<uint8_t>(records.size()));
    WriteRecords(records);
  }

  TempDir dir_;
  // Has to stay below dir_: members are initialized in the order of declaration, and this
  // initializer uses dir_.
  std::string path_ = dir_.path() + "/stkInfo60.dat";
  std::shared_ptr<FakeFiles> files_;
  std::shared_ptr<FakeContext> context_;
  std::shared_ptr<IChuQuan> reader_;
};

TEST_F(ChuQuanTest, SelectRecordTakesOneBasedIndexesUpToTheCount) {
  WriteArea(Records(3));
  ASSERT_EQ(reader_->GetCount(), 3);
  for (int32_t index : {0, -1, 4, 255}) {
    SCOPED_TRACE(index);
    EXPECT_FALSE(reader_->SelectRecord(index));
  }
  // Picks out of order and ends with 2, so the record expected after the failed selection is
  // neither the first nor the last.
  for (int32_t index : {3, 1, 2}) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(reader_->SelectRecord(index));
    ExpectCurrent(*reader_, NthRecord(index - 1));
  }
  // A failed selection keeps the record chosen before.
  EXPECT_FALSE(reader_->SelectRecord(4));
  ExpectCurrent(*reader_, NthRecord(1));
}

TEST_F(ChuQuanTest, BeforeTheFirstCountNothingIsSelectableAndNothingIsRead) {
  WriteArea(Records(3));
  EXPECT_EQ(ReadsOf([&] {
              auto fresh = CreateChuQuan(context_, kBlock);
              EXPECT_FALSE(fresh->SelectRecord(1));
              ExpectCurrent(*fresh, ExRightsData{});
              EXPECT_EQ(fresh->GetDateText(), test::InDefaultFormats("1970-01-01"));
            }),
            0u);
}

TEST_F(ChuQuanTest, DateTextShowsTheTimeOnlyWhenItIsNotMidnight) {
  // The third date is negative, one day before the epoch, and must still count as midnight, hence
  // no time in its text. Fields left out of the braces are zero.
  WriteArea({{kJan2Of2024}, {kJan2Of2024 + 12 * 3600}, {-kDay}});
  ASSERT_EQ(reader_->GetCount(), 3);
  const char* texts[] = {"2024-01-02", "2024-01-02 12:00:00", "1969-12-31"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_TRUE(reader_->SelectRecord(i + 1));
    EXPECT_EQ(reader_->GetDateText(), test::InDefaultFormats(texts[i]));
  }
}

TEST_F(ChuQuanTest, ACountByteGoingFromThreeToFourReadsAllFourRecords) {
  WriteArea(Records(3));
  ASSERT_EQ(reader_->GetCount(), 3);
  // Starts at 10, so that all four records differ from the three held. If just the fourth were
  // read, indexes 1 to 3 would show the old values.
  WriteArea(Records(4, 10));
  EXPECT_EQ(reader_->GetCount(), 4);
  for (int32_t index = 1; index <= 4; ++index) {
    SCOPED_TRACE(index);
    ASSERT_TRUE(reader_->SelectRecord(index));
    ExpectCurrent(*reader_, NthRecord(10 + index - 1));
  }
}

TEST_F(ChuQuanTest, ACountByteGoingToZeroEmptiesTheRecordsButNotTheCurrentOne) {
  WriteArea(Records(3));
  ASSERT_EQ(reader_->GetCount(), 3);
  ASSERT_TRUE(reader_->SelectRecord(2));
  WriteCount(0);
  EXPECT_EQ(reader_->GetCount(), 0);
  for (int32_t index : {0, 1, 2, 3}) EXPECT_FALSE(reader_->SelectRecord(index));
  // The current record is a copy of its own, so it outlives the list it was picked from.
  ExpectCurrent(*reader_, NthRecord(1));
}

TEST_F(ChuQuanTest, RecordsRewrittenUnderAnUnchangedCountAreNotSeen) {
  WriteArea(Records(3));
  ASSERT_EQ(reader_->GetCount(), 3);
  // Only the count byte decides whether records are read again. With 3 in both places the
  // rewritten records 20 to 22 go unnoticed, and the copy from the first GetCount is served.
  WriteRecords(Records(3, 20));
  EXPECT_EQ(reader_->GetCount(), 3);
  ASSERT_TRUE(reader_->SelectRecord(1));
  ExpectCurrent(*reader_, NthRecord(0));
}

TEST_F(ChuQuanTest, AnUnchangedCountCostsOneByteReadAndAChangeOneMoreForAllRecords) {
  WriteArea(Records(3));
  ASSERT_EQ(reader_->GetCount(), 3);
  EXPECT_EQ(ReadsOf([&] { reader_->GetCount(); }), 1u);
  WriteArea(Records(50));
  // The byte compared, the byte taken, and the 50 records in one read.
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(reader_->GetCount(), 50); }), 3u);
}

TEST_F(ChuQuanTest, WhileTheHeldCountIsZeroEveryCountReadsAgain) {
  WriteCount(0);
  EXPECT_EQ(reader_->GetCount(), 0);
  // A second zero in a row, to show that an empty area keeps being looked at and the records
  // written next are found.
  EXPECT_EQ(reader_->GetCount(), 0);
  WriteArea(Records(2));
  EXPECT_EQ(reader_->GetCount(), 2);
  ASSERT_TRUE(reader_->SelectRecord(2));
  ExpectCurrent(*reader_, NthRecord(1));
}

// The area holds 96 records before the finance area begins: a count above it would show the
// finance figures and the next stock's block as records.
TEST_F(ChuQuanTest, ACountAboveNinetySixIsAReadErrorAndKeepsTheRecordsHeld) {
  WriteArea(Records(96));
  ASSERT_EQ(reader_->GetCount(), 96);
  for (uint8_t count : {97, 100, 255}) {
    SCOPED_TRACE(count);
    WriteCount(count);
    EXPECT_THAT([&] { reader_->GetCount(); },
                ThrowsMessage<platform::StreamReadError>(HasSubstr("Stream read error")));
    // Index 97 is refused and 96 still works, so neither the rejected count nor any new record has
    // replaced what was held.
    EXPECT_FALSE(reader_->SelectRecord(97));
    ASSERT_TRUE(reader_->SelectRecord(96));
    ExpectCurrent(*reader_, NthRecord(95));
  }
  WriteCount(3);
  EXPECT_EQ(reader_->GetCount(), 3);
}

TEST_F(ChuQuanTest, AFailedRecordReadRaisesKeepsTheOldRecordsAndIsReadAgainNextTime) {
  WriteArea(Records(3));
  ASSERT_EQ(reader_->GetCount(), 3);
  WriteArea(Records(5, 30));
  // Leaves records 1 to 4 whole and 7 of the 20 bytes of record 5. All five are wanted in one
  // read, so the failure rejects the good four too, and the old three remain.
  TruncateFile(path_, kBlock + 4 + 4 * 20 + 7);  // record 5 is cut
  EXPECT_THAT([&] { reader_->GetCount(); },
              ThrowsMessage<platform::StreamReadError>(HasSubstr("Stream read error")));
  EXPECT_FALSE(reader_->SelectRecord(4));
  ASSERT_TRUE(reader_->SelectRecord(3));
  ExpectCurrent(*reader_, NthRecord(2));
  // The other application completes the area; the count byte it shows is still 5.
  WriteRecords(Records(5, 30));
  // Works only because the failed attempt did not store 5 as the held count. Otherwise the byte
  // would look unchanged here and the new records would not be read.
  EXPECT_EQ(reader_->GetCount(), 5);
  ASSERT_TRUE(reader_->SelectRecord(5));
  ExpectCurrent(*reader_, NthRecord(34));
}

TEST_F(ChuQuanTest, AClosedFileSetReadsNothingAndKeepsTheCount) {
  WriteArea(Records(3));
  ASSERT_EQ(reader_->GetCount(), 3);
  // Closing affects GetCount alone, which then returns the held count without a read. Selection
  // goes on from memory. A context with no file set at all behaves the same way, with a held count
  // of 0.
  files_->Close();
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(reader_->GetCount(), 3); }), 0u);
  EXPECT_TRUE(reader_->SelectRecord(3));
  auto no_files = CreateChuQuan(std::make_shared<FakeContext>(nullptr, nullptr), kBlock);
  EXPECT_EQ(no_files->GetCount(), 0);
}

#ifndef _WIN32
// Slot 1,999,999 begins past 4 GiB; its offset held in 32 bits would read slot 70,384's block.
TEST_F(ChuQuanTest, TheBlockOffsetIsKeptInSixtyFourBits) {
  const int64_t far = ExRightsOffset(1999999);
  TruncateFile(path_, far + 4 + 20 * 3);  // sparse
  WriteArea(Records(2));
  // The place that a 32-bit offset would reach gets a count of 2, and the real block gets 3. A
  // shortened offset would therefore fail at the count, before any record is compared.
  const int64_t wrapped = static_cast<int64_t>(static_cast<uint32_t>(far));
  const uint8_t two = 2, three = 3;
  PatchFile(path_, wrapped, &two, 1);
  PatchFile(path_, far, &three, 1);
  for (int i = 0; i < 3; ++i) {
    const auto bytes = EncodeExRights(NthRecord(40 + i));
    PatchFile(path_, far + 4 + 20 * i, bytes.data(), bytes.size());
  }
  auto reader = CreateChuQuan(context_, far);
  ASSERT_EQ(reader->GetCount(), 3);
  ASSERT_TRUE(reader->SelectRecord(3));
  ExpectCurrent(*reader, NthRecord(42));
}
#endif

}  // namespace
}  // namespace vavazav::data::corporate
