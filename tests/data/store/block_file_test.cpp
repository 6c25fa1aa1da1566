/*
 * Checks the reading side of a file made of a header, an index of coded entries and fixed-size
 * data blocks. FindIndexEntry turns a code into the position just behind that code in the index,
 * ReadEntryState takes the record count and block list from there, and ReadRecords follows the
 * list to gather the records. The tests build files with BlockFileWriter, in places cut or rewrite
 * them, and read them through a native stream. A search remembers the index for its stream and
 * checks the header's stamp and entry count again later, so some tests count read calls or keep
 * one stream open across a rewrite.
 */
#include "data/store/block_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "tests/support/installation.h"

namespace vavazav::data::store {
namespace {

using platform::StreamReadError;
using test::BlockFileWriter;
using test::TempDir;
using ::testing::ElementsAreArray;

constexpr int32_t kBarSize = 32;
constexpr int32_t kDayPerBlock = kDayBlockSize / kBarSize;  // 256

// A record whose bytes tell which record it is.
std::string Record(int32_t i, int32_t size = kBarSize) {
  // The first four bytes hold i + 1000 and the fifth a letter, so size must be at least 5. The
  // letters repeat after 26 records, but the number does not.
  std::string r(static_cast<size_t>(size), '\0');
  platform::StoreI32(reinterpret_cast<uint8_t*>(r.data()), i + 1000);
  r[4] = static_cast<char>('A' + i % 26);
  return r;
}

std::vector<std::string> Records(int32_t n, int32_t size = kBarSize) {
  std::vector<std::string> r;
  for (int32_t i = 0; i < n; ++i) r.push_back(Record(i, size));
  return r;
}

// Joins records first to first + count - 1 into the layout that ReadRecords should leave in dest.
// The range must lie within records, as nothing checks it here.
std::vector<uint8_t> Bytes(const std::vector<std::string>& records, size_t first, size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = first; i < first + count; ++i)
    out.insert(out.end(), records[i].begin(), records[i].end());
  return out;
}

// Position just past the code of entry k, where its counts and block list begin. A file cut to
// exactly this length still holds the whole code of entry k, which the tests with cut files rely
// on.
int64_t EntryPosition(int k) { return kHeaderSize + k * kEntrySize + kEntryCodeSize; }

// The plain search: one 10-byte read per entry, first match.
EntrySearch LiteralSearch(FileStream& s, const std::string& code) {
  EntrySearch r;
  uint8_t header[8];
  s.Seek(8);
  s.ReadExact(header, 4);
  s.ReadExact(header + 4, 4);
  r.change_stamp = platform::LoadI32(header);
  const int32_t count = platform::LoadI32(header + 4);
  // The claimed count alone bounds the loop: zero or less gives no pass, and a count beyond the
  // file ends in a failed read unless a match comes first.
  for (int32_t k = 0; k < count; ++k) {
    char field[10];
    s.Seek(kHeaderSize + int64_t{k} * kEntrySize);
    s.ReadExact(field, sizeof field);
    if (platform::Trim(std::string_view(field, sizeof field)) == code) {
      r.found = true;
      r.entry_position = EntryPosition(k);
      return r;
    }
  }
  return r;
}

// Each Open gives a separate stream, and what a search remembers belongs to its stream. Opening
// for shared reading lets a test rewrite the file while a stream stays open.
class BlockFileTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "day.dat") const { return dir_.path() + "/" + name; }
  std::unique_ptr<FileStream> Open(const std::string& name = "day.dat") {
    return platform::MakeNativeFileSystem()->OpenReadShared(Path(name));
  }

  TempDir dir_;
};

// ---------------------------------------------------------------------------------------------
// Index search

TEST_F(BlockFileTest, SearchComparesTrimmedCodesExactlyAndTakesTheFirstMatch) {
  BlockFileWriter w(kDayBlockSize, kBarSize);
  w.SetChangeStamp(77);
  w.AddEntry(std::string("000001\0\0\0\0", 10), {});  // 0: NUL padding
  w.AddEntry(" 000002   ", {});                       // 1: blanks on both sides
  w.AddEntry("000003A", {});                          // 2
  w.AddEntry("sh600000", {});                         // 3
  w.AddEntry("000005", {});                           // 4: duplicate ...
  w.AddEntry("000005", {});                           // 5: ... the first one wins
  w.AddEntry("          ", {});                       // 6: blanks only
  w.AddEntry(std::string("\t0000\0 07\n", 10), {});   // 7: inner NUL and blank stay
  // 8, 9: bytes that are not CP936 text; decoded they would be the same code
  w.AddEntry("60000\xFF", {});
  w.AddEntry("60000\xFE", {});
  w.AddEntry("\xC9\xEE", {});  // 10: GBK text, found by its bytes
  w.Write(Path());
  auto s = Open();

  // Only the stored field is trimmed: " 000002" with its blank finds nothing, while "000002" finds
  // entry 1. Letter case counts, and a shorter or longer code is no match. The last case is the
  // character that GBK writes as C9 EE, here in the bytes of the source text, so it misses entry
  // 10.
  struct Case {
    std::string code;
    int entry;  // -1: no entry
  } cases[] = {
      {"000001", 0},    {"000002", 1},   {" 000002", -1},  {"000003", -1},
      {"000003A", 2},   {"000003a", -1}, {"sh600000", 3},  {"SH600000", -1},
      {"000005", 4},    {"", 6},         {"000009", -1},   {std::string("0000\0 07", 8), 7},
      {"00000", -1},    {"0000010", -1}, {"60000\xFF", 8}, {"60000\xFE", 9},
      {"\xC9\xEE", 10}, {"深", -1},
  };
  // Each code as the first search of a stream (which looks through the codes read) and as a
  // later one (answered from the map that the second search makes).
  for (const bool first : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE("code \"" + c.code + "\"" + (first ? ", first search" : ""));
      // The first pass opens a stream for each case, so nothing is remembered; the second shares
      // s, so the index read for one case serves the next.
      const std::unique_ptr<FileStream> fresh = first ? Open() : nullptr;
      const EntrySearch r = FindIndexEntry(first ? *fresh : *s, c.code);
      EXPECT_EQ(r.change_stamp, 77);
      EXPECT_EQ(r.found, c.entry >= 0);
      if (c.entry >= 0) {
        EXPECT_EQ(r.entry_position, EntryPosition(c.entry));
      }
      const EntrySearch literal = LiteralSearch(*s, c.code);
      EXPECT_EQ(r.found, literal.found);
      EXPECT_EQ(r.entry_position, literal.entry_position);
    }
  }
}

// A market of more stocks than 4,159 entries fit before the data start: its index runs on into
// the first blocks, and the stocks listed there keep their records.
TEST_F(BlockFileTest, EntriesPastTheDataStartAreFound) {
  BlockFileWriter w(kDayBlockSize, kBarSize);
  constexpr int kEntries = 5000;
  for (int k = 0; k < kEntries; ++k) w.AddEntry(std::to_string(100000 + k), {});
  w.Write(Path());
  auto s = Open();
  // Entry 4158 is the last of the 4,159 that fit before the data start and 4159 the first to run
  // past it, so both sides of that border are tried along with the two ends of the index.
  for (int k : {0, 4158, 4159, 4160, kEntries - 1}) {
    SCOPED_TRACE(k);
    const EntrySearch r = FindIndexEntry(*s, std::to_string(100000 + k));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.entry_position, EntryPosition(k));
  }
  EXPECT_FALSE(FindIndexEntry(*s, std::to_string(100000 + kEntries)).found);
}

TEST_F(BlockFileTest, EntryCountOfZeroOrLessMeansNoEntry) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    BlockFileWriter w(kDayBlockSize, kBarSize);
    // This entry is in the file and would match; only the count hides it.
    w.AddEntry("000001", {});
    w.SetEntryCount(count);
    w.Write(Path());
    auto s = Open();
    EXPECT_FALSE(FindIndexEntry(*s, "000001").found);
  }
}

// An EntryCount the file cannot hold (the last entry's 10 code bytes past the end) fails every
// search at once, so that a claimed count never costs more than the file's size; an index the
// file holds answers as the entry-by-entry scan does.
TEST_F(BlockFileTest, AnIndexLongerThanTheFileFailsEverySearch) {
  // EntryPosition(2) - 5 leaves five of the ten code bytes of entry 2. Code A sits whole in entry
  // 0 and still fails there, because the length must suffice for the entire index before a match
  // counts. With the five bytes back, C is found and Z is an ordinary miss.
  struct Case {
    const char* what;
    int64_t size;   // file length
    int32_t count;  // EntryCount claimed
    const char* code;
    int entry;  // -1: no entry, -2: StreamReadError
  } cases[] = {
      {"cut inside entry 2's code", EntryPosition(2) - 5, 3, "A", -2},
      {"cut inside entry 2's code", EntryPosition(2) - 5, 3, "C", -2},
      {"cut inside entry 2's code", EntryPosition(2) - 5, 3, "Z", -2},
      {"entry 2's code complete", EntryPosition(2), 3, "C", 2},
      {"entry 2's code complete", EntryPosition(2), 3, "Z", -1},
      {"count far beyond the file", EntryPosition(2), 1000000000, "A", -2},
      {"count far beyond the file", EntryPosition(2), 1000000000, "Z", -2},
      {"header only", 16, 3, "A", -2},
      {"header cut before EntryCount", 14, 3, "A", -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ", code " + c.code);
    BlockFileWriter w(kDayBlockSize, kBarSize);
    for (const char* code : {"A", "B", "C"}) w.AddEntry(code, {});
    w.SetEntryCount(c.count);
    std::string bytes = w.Bytes();
    bytes.resize(static_cast<size_t>(c.size));
    test::WriteFileBytes(Path(), bytes);
    auto s = Open();
    if (c.entry == -2) {
      EXPECT_THROW(FindIndexEntry(*s, c.code), StreamReadError);
      continue;
    }
    const EntrySearch r = FindIndexEntry(*s, c.code);
    EXPECT_EQ(r.found, c.entry >= 0);
    if (c.entry >= 0) {
      EXPECT_EQ(r.entry_position, EntryPosition(c.entry));
    }
  }
}

TEST_F(BlockFileTest, RewrittenIndexWithNewStampOrCountIsReadAgain) {
  BlockFileWriter first(kDayBlockSize, kBarSize);
  first.SetChangeStamp(1);
  first.AddEntry("000001", {});
  first.AddEntry("000002", {});
  first.Write(Path());
  auto s = Open();
  EXPECT_EQ(FindIndexEntry(*s, "000002").entry_position, EntryPosition(1));

  // The writer reorders the index and changes the stamp.
  BlockFileWriter second(kDayBlockSize, kBarSize);
  second.SetChangeStamp(2);
  second.AddEntry("000002", {});
  second.AddEntry("000001", {});
  second.Write(Path());
  EntrySearch r = FindIndexEntry(*s, "000002");
  EXPECT_EQ(r.change_stamp, 2);
  EXPECT_EQ(r.entry_position, EntryPosition(0));

  // Same stamp, one entry more.
  BlockFileWriter third(kDayBlockSize, kBarSize);
  third.SetChangeStamp(2);
  third.AddEntry("000002", {});
  third.AddEntry("000001", {});
  third.AddEntry("000003", {});
  third.Write(Path());
  // The stamp is still 2, so the entry count going from 2 to 3 is the only sign in the header that
  // the index has changed.
  r = FindIndexEntry(*s, "000003");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.entry_position, EntryPosition(2));
}

TEST_F(BlockFileTest, IndexGrownBehindAnIncompleteReadIsReadAgain) {
  BlockFileWriter w(kDayBlockSize, kBarSize);
  for (const char* code : {"A", "B", "C"}) w.AddEntry(code, {});
  const std::string full = w.Bytes();
  // Holds the codes of entries 0 and 1 but not of entry 2, while the header already claims three.
  test::WriteFileBytes(Path(), full.substr(0, static_cast<size_t>(EntryPosition(1))));
  auto s = Open();
  EXPECT_THROW(FindIndexEntry(*s, "C"), StreamReadError);
  test::WriteFileBytes(Path(), full);  // the rest arrives; stamp and count unchanged
  // The failed search must not leave a partial index behind as if it were complete: the header is
  // the same as before, so nothing in it would prompt a second read.
  EXPECT_EQ(FindIndexEntry(*s, "C").entry_position, EntryPosition(2));
}

TEST_F(BlockFileTest, SearchReadsTheIndexOnceAndThenOnlyTheHeader) {
  BlockFileWriter w(kDayBlockSize, kBarSize);
  for (int k = 0; k < 3000; ++k) w.AddEntry(std::to_string(100000 + k), {});
  w.Write(Path());
  auto s = Open();

  uint64_t before = FileStream::TotalReadCalls();
  EXPECT_EQ(FindIndexEntry(*s, "102999").entry_position, EntryPosition(2999));
  EXPECT_EQ(FileStream::TotalReadCalls() - before, 2u);  // header, whole index

  before = FileStream::TotalReadCalls();
  EXPECT_EQ(FindIndexEntry(*s, "100000").entry_position, EntryPosition(0));
  // A miss costs the same single read as a hit, because the remembered index covers the whole
  // list.
  EXPECT_FALSE(FindIndexEntry(*s, "999999").found);
  EXPECT_EQ(FileStream::TotalReadCalls() - before, 2u);  // one header check each
}

TEST_F(BlockFileTest, TrustScopeSkipsTheHeaderCheckUntilItEnds) {
  BlockFileWriter first(kDayBlockSize, kBarSize);
  first.SetChangeStamp(1);
  first.AddEntry("000001", {});
  first.AddEntry("000002", {});
  first.Write(Path());
  auto s = Open();
  {
    IndexTrustScope trust({s.get(), nullptr});
    // Loads the index under stamp 1. It has to come before the rewrite, or there would be no older
    // index in memory for the search below to answer from.
    EXPECT_EQ(FindIndexEntry(*s, "000002").entry_position, EntryPosition(1));

    BlockFileWriter second(kDayBlockSize, kBarSize);
    second.SetChangeStamp(2);
    second.AddEntry("000002", {});
    second.Write(Path());

    const uint64_t before = FileStream::TotalReadCalls();
    const EntrySearch r = FindIndexEntry(*s, "000002");
    EXPECT_EQ(FileStream::TotalReadCalls(), before);  // answered from memory
    EXPECT_EQ(r.change_stamp, 1);
    EXPECT_EQ(r.entry_position, EntryPosition(1));
  }
  // With the scope ended the header is checked again: stamp 2 replaces 1, and the entry has moved
  // from place 1 to place 0.
  const EntrySearch r = FindIndexEntry(*s, "000002");
  EXPECT_EQ(r.change_stamp, 2);
  EXPECT_EQ(r.entry_position, EntryPosition(0));
}

TEST_F(BlockFileTest, ReadChangeStampAndEntryState) {
  BlockFileWriter w(kDayBlockSize, kBarSize);
  w.SetChangeStamp(-123456);
  // The count comes from the two 16-bit numbers, 100 + 5, and not from the three records given.
  // The block numbers keep their listed order.
  w.AddEntry("000001", Records(3), {4, 9, 2}, int16_t{100}, int16_t{5});
  w.AddEntry("000002", {}, {}, int16_t{30000}, int16_t{30000});
  w.Write(Path());
  auto s = Open();
  EXPECT_EQ(ReadChangeStamp(*s), -123456);

  const EntryState a = ReadEntryState(*s, EntryPosition(0));
  EXPECT_EQ(a.count, 105);
  EXPECT_EQ(a.blocks[0], 4);
  EXPECT_EQ(a.blocks[1], 9);
  EXPECT_EQ(a.blocks[2], 2);
  EXPECT_EQ(ReadEntryCount(*s, EntryPosition(0)), 105);
  // The 16-bit sum wraps.
  EXPECT_EQ(ReadEntryState(*s, EntryPosition(1)).count, -5536);
  // 30000 + 30000 is 60000, and 60000 - 65536 gives -5536; both ways of reading the count must
  // wrap alike.
  EXPECT_EQ(ReadEntryCount(*s, EntryPosition(1)), -5536);
  // An entry position whose 54 bytes run past the end is a short read.
  EXPECT_THROW(ReadEntryState(*s, s->Size() - 53), StreamReadError);
  EXPECT_THROW(ReadEntryCount(*s, s->Size() - 3), StreamReadError);
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(AddressableCountTest, ClampsToWhatTwentyFiveBlocksHold) {
  // The limit is 25 times the whole records in a block: 25 * 256 = 6400 for 32-byte day records,
  // 25 * 236 = 5900 for 52-byte ones, and 25 * 512 = 12800 with kMin1BlockSize. Counts below zero,
  // which a wrapped sum can give, become 0.
  struct Case {
    int32_t count, block_size, record_size, expected;
  } cases[] = {
      {-1, kDayBlockSize, 32, 0},         {INT16_MIN, kDayBlockSize, 32, 0},
      {0, kDayBlockSize, 32, 0},          {1, kDayBlockSize, 32, 1},
      {6400, kDayBlockSize, 32, 6400},    {6401, kDayBlockSize, 32, 6400},
      {32767, kDayBlockSize, 32, 6400},   {5900, kReportBlockSize, 52, 5900},
      {5901, kReportBlockSize, 52, 5900}, {12801, kMin1BlockSize, 32, 12800},
      {6401, kMinBlockSize, 32, 6400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.record_size) + " in " +
                 std::to_string(c.block_size));
    EXPECT_EQ(AddressableCount(c.count, c.block_size, c.record_size), c.expected);
  }
}

TEST_F(BlockFileTest, RecordsFillTheListedBlocksInOrderWithOneReadPerBlock) {
  const auto records = Records(kDayPerBlock + 1);
  BlockFileWriter w(kDayBlockSize, kBarSize);
  // Records 0 to 255 go to block 7 and record 256 to block 3, so the result is right only if the
  // list is followed and not the order of the blocks in the file.
  w.AddEntry("000001", records, {7, 3});
  w.Write(Path());
  auto s = Open();
  const EntryState state = ReadEntryState(*s, EntryPosition(0));
  ASSERT_EQ(state.count, kDayPerBlock + 1);

  std::vector<uint8_t> dest;
  const uint64_t before = FileStream::TotalReadCalls();
  ReadRecords(*s, state.blocks, state.count, kDayBlockSize, kBarSize, dest);
  EXPECT_EQ(FileStream::TotalReadCalls() - before, 2u);
  EXPECT_THAT(dest, ElementsAreArray(Bytes(records, 0, records.size())));

  // The one record of the second listed block lies at the start of block 3.
  const std::string file = test::ReadFileBytes(Path());
  EXPECT_EQ(file.substr(290816, kBarSize), records.back());  // 266240 + 3 * 8192
}

TEST_F(BlockFileTest, BlockZeroIsTheDataStart) {
  const auto records = Records(2);
  BlockFileWriter w(kDayBlockSize, kBarSize);
  // A 0 in the block list is a real block number, not the mark of an unused slot.
  w.AddEntry("000001", records, {0});
  w.Write(Path());
  EXPECT_EQ(test::ReadFileBytes(Path()).substr(266240, kBarSize), records[0]);
  auto s = Open();
  std::vector<uint8_t> dest;
  ReadRecords(*s, ReadEntryState(*s, EntryPosition(0)).blocks, 2, kDayBlockSize, kBarSize, dest);
  EXPECT_THAT(dest, ElementsAreArray(Bytes(records, 0, 2)));
}

TEST_F(BlockFileTest, CountsOutsideTheBlockListReadNothingBeyondIt) {
  constexpr int32_t kFull = 25 * kDayPerBlock;
  const auto records = Records(kFull);
  BlockFileWriter w(kDayBlockSize, kBarSize);
  w.AddEntry("000001", records);
  w.Write(Path());
  auto s = Open();
  const BlockList blocks = ReadEntryState(*s, EntryPosition(0)).blocks;

  struct Case {
    int32_t count;
    int32_t records;
    uint64_t reads;
  } cases[] = {
      {0, 0, 0},          {-1, 0, 0}, {-5536, 0, 0}, {kFull, kFull, 25}, {kFull + 1, kFull, 25},
      {32767, kFull, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The filler must be gone afterwards: ReadRecords replaces what dest held, even when the count
    // is zero or negative and it reads nothing.
    std::vector<uint8_t> dest(5, 0xEE);
    const uint64_t before = FileStream::TotalReadCalls();
    ReadRecords(*s, blocks, c.count, kDayBlockSize, kBarSize, dest);
    EXPECT_EQ(FileStream::TotalReadCalls() - before, c.reads);
    ASSERT_EQ(dest.size(), static_cast<size_t>(c.records) * kBarSize);
    if (c.records > 0) {
      EXPECT_THAT(dest, ElementsAreArray(Bytes(records, 0, kFull)));
    }
  }
}

TEST_F(BlockFileTest, BlockBeforeTheFileStartIsAReadError) {
  // 266240 - 32 * 8192 = 8192 lies inside the file; 266240 - 33 * 8192 = -4096 does not.
  const auto records = Records(kDayPerBlock);
  BlockFileWriter w(kDayBlockSize, kBarSize);
  w.AddEntry("000001", records, {2});
  w.Write(Path());
  auto s = Open();

  BlockList blocks{};
  blocks[0] = 2;
  blocks[1] = -32;
  std::vector<uint8_t> dest;
  // Block -32 starts before the data but still inside the file, so it is read like any other. Only
  // the size is checked, because those bytes are none of the records written above.
  ReadRecords(*s, blocks, kDayPerBlock + 1, kDayBlockSize, kBarSize, dest);
  EXPECT_EQ(dest.size(), static_cast<size_t>(kDayPerBlock + 1) * kBarSize);

  for (int16_t bad : {int16_t{-33}, int16_t{INT16_MIN}}) {
    SCOPED_TRACE(bad);
    blocks[1] = bad;
    EXPECT_THROW(ReadRecords(*s, blocks, kDayPerBlock + 1, kDayBlockSize, kBarSize, dest),
                 StreamReadError);
    // The complete first block stays.
    EXPECT_THAT(dest, ElementsAreArray(Bytes(records, 0, kDayPerBlock)));
    EXPECT_GE(s->Position(), 0);
  }
  // Now the first block is the bad one. dest still holds 256 records from the call before, so the
  // empty result shows that a call clears it even when it then fails.
  blocks[0] = -40;
  EXPECT_THROW(ReadRecords(*s, blocks, 1, kDayBlockSize, kBarSize, dest), StreamReadError);
  EXPECT_TRUE(dest.empty());
}

TEST_F(BlockFileTest, ShortReadKeepsTheCompleteRecordsBeforeIt) {
  const auto records = Records(kDayPerBlock + 10);
  BlockFileWriter w(kDayBlockSize, kBarSize);
  w.AddEntry("000001", records, {0, 1});
  std::string bytes = w.Bytes();
  // The file ends inside record 256 + 4 (the fifth of the second block).
  bytes.resize(static_cast<size_t>(kDataStart + kDayBlockSize + 4 * kBarSize + 7));
  test::WriteFileBytes(Path(), bytes);
  auto s = Open();
  // The cut lies past kDataStart, so the index is whole and only the read of the second block
  // fails.
  const BlockList blocks = ReadEntryState(*s, EntryPosition(0)).blocks;
  std::vector<uint8_t> dest;
  EXPECT_THROW(ReadRecords(*s, blocks, kDayPerBlock + 10, kDayBlockSize, kBarSize, dest),
               StreamReadError);
  // 256 records from the first block and 4 from the second make 260. The 7 bytes of the next one
  // are dropped, so dest holds whole records only.
  EXPECT_THAT(dest, ElementsAreArray(Bytes(records, 0, kDayPerBlock + 4)));
}

TEST_F(BlockFileTest, TickRecordsUseTheirOwnBlockGeometry) {
  constexpr int32_t kTickSize = 52;
  // The caller passes both sizes, and the division rounds down, so a record does not run on from
  // one block into the next. Block 1 holds records 0 to 235, and record 236 starts block 0.
  constexpr int32_t kPerBlock = kReportBlockSize / kTickSize;  // 236
  const auto records = Records(kPerBlock + 1, kTickSize);
  BlockFileWriter w(kReportBlockSize, kTickSize);
  w.AddEntry("000001", records, {1, 0});
  w.Write(Path("Report.dat"));
  auto s = Open("Report.dat");
  std::vector<uint8_t> dest;
  ReadRecords(*s, ReadEntryState(*s, EntryPosition(0)).blocks, kPerBlock + 1, kReportBlockSize,
              kTickSize, dest);
  EXPECT_THAT(dest, ElementsAreArray(Bytes(records, 0, records.size())));
}

}  // namespace
}  // namespace vavazav::data::store
