// The installation writer checked against the byte layouts it promises, and read back through
// the platform's registry store and file system.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"

namespace vavazav::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Builds small installations in temporary folders, then checks the resulting bytes at computed
// offsets, the registry text, and what the platform's own readers return for them. The tests fill
// MarketData and StockData, pass them to WriteInstallation and load the files whole; the load
// helpers here decode single numbers from those bytes without a bounds check, so an offset must
// lie inside the file. The later tests do the same for the generated demo: first that equal seeds
// give equal files, then that its options are cut to what block numbers can reach, and last that
// prices, times and volumes agree between the files. Series follows an entry's block list to turn
// a file back into records for that last check.
int32_t I32At(const std::string& bytes, int64_t offset) {
  return platform::LoadI32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}
// Counts and block numbers in an index entry are signed 16-bit values, which is what limits how
// many blocks a file can address. The caller must make sure that offset + 2 does not pass the end.
int16_t I16At(const std::string& bytes, int64_t offset) {
  return platform::LoadI16(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}
float F32At(const std::string& bytes, int64_t offset) {
  return platform::LoadF32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

// All four prices are equal, so a test can check any one of them without minding their order.
BarData Bar(int32_t time, float close) {
  return BarData{time, close, close, close, close, 100, 1000, {}};
}

// Day d is stamped d * 86400 seconds and priced 10 + d, so Stock("600000", 2) has bars at 0 and
// 86400 with prices 10 and 11. With 0 days the stock has just its code, and the caller fills in
// the series it needs.
StockData Stock(const std::string& code, size_t days) {
  StockData s;
  s.code = code;
  for (size_t d = 0; d < days; ++d)
    s.day.push_back(Bar(static_cast<int32_t>(d * 86400), 10.0f + d));
  return s;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own folder, removed
// again when dir_ is destroyed.
class InstallationWriterTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(InstallationWriterTest, StockInformationFileHoldsEveryPieceAtItsOffset) {
  MarketData market;
  // One slot more than there are stocks, which shows that the file size and the record base follow
  // the capacity and not the number of stocks.
  market.capacity = 3;
  market.info_stamp = 77;
  StockData a = Stock("000001", 0);
  a.name_gbk = "\xc6\xbd\xb0\xb2";  // 平安
  a.quote.time = 1000;
  a.quote.close = 10.5f;
  a.quote.outside_volume = 9;
  a.ex_rights = {{86400, 0.5f, 0, 0, 0.1f}, {2 * 86400, 0, 0.3f, 5.0f, 0}};
  a.finance.update_date = 20240930;
  a.finance.figures[47] = 1.25f;
  StockData b = Stock("600000", 0);
  b.ex_rights_count = 9;  // claims more than it holds
  market.stocks = {a, b};
  const WrittenInstallation w = WriteInstallation({.markets = {market}}, dir_.path());

  // The market's name was left at its default, which is SZ.
  const std::string info = ReadFileBytes(w.market_dir("SZ") + "/stkInfo60.dat");
  ASSERT_EQ(static_cast<int64_t>(info.size()), InfoFileSize(3));
  EXPECT_EQ(info.size(), 17574u + 3 * 2500);
  EXPECT_EQ(I32At(info, 8), 77);
  EXPECT_EQ(I32At(info, 12), 2);
  // The base is 24255 and the file ends at 25074, leaving 819 bytes, or 273 for each of the 3
  // slots.
  EXPECT_EQ(RecordBase(3), 17574 + 3 * 2227);
  // The explicit length keeps the zero padding in the expected text; without it the string would
  // end at the first zero.
  EXPECT_EQ(info.substr(RecordOffset(3, 0), 10), std::string("000001\0\0\0\0", 10));
  EXPECT_EQ(info.substr(RecordOffset(3, 0) + 10, 20), "\xc6\xbd\xb0\xb2" + std::string(16, '\0'));
  EXPECT_EQ(info.substr(RecordOffset(3, 1), 6), "600000");
  EXPECT_EQ(I32At(info, QuoteOffset(3, 0) + 8), 1000);
  EXPECT_EQ(F32At(info, QuoteOffset(3, 0) + 32), 10.5f);
  EXPECT_EQ(F32At(info, QuoteOffset(3, 0) + 144), 9.0f);
  EXPECT_EQ(static_cast<uint8_t>(info[ExRightsOffset(0)]), 2);
  // Records of 20 bytes start 4 bytes after the count byte, so + 4 + 20 is the second one. Its
  // date comes first and the floats follow: 0 at 4, 0.3 at 8 and the 5.0 checked below at 12.
  EXPECT_EQ(I32At(info, ExRightsOffset(0) + 4 + 20), 2 * 86400);
  EXPECT_EQ(F32At(info, ExRightsOffset(0) + 4 + 20 + 12), 5.0f);
  // The count is written as given although this stock holds no such records, which lets other
  // tests produce inconsistent files.
  EXPECT_EQ(static_cast<uint8_t>(info[ExRightsOffset(1)]), 9);
  EXPECT_EQ(FinanceOffset(0), 19498);
  EXPECT_EQ(I32At(info, FinanceOffset(0)), 20240930);
  // The figures begin 12 bytes into the block: 12 + 47 * 4 = 200.
  EXPECT_EQ(F32At(info, FinanceOffset(0) + 200), 1.25f);
}

// Ties a file name to its block and record size and to the function that fills the series the file
// is written from. A wrong pairing leaves the file without the expected records.
struct SeriesFileCase {
  const char* file;
  int32_t block_size;
  int32_t record_size;
  void (*fill)(StockData&, size_t n);
};

// The four fill functions append n records whose time is their index, so a record found in a file
// tells its position in the series.
void FillDay(StockData& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.day.push_back(Bar(static_cast<int32_t>(i), 1));
}
// min.dat holds the five-minute series, hence min5.
void FillMin(StockData& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.min5.push_back(Bar(static_cast<int32_t>(i), 1));
}
void FillMin1(StockData& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.min1.push_back(Bar(static_cast<int32_t>(i), 1));
}
// Just the time is set; the other tick fields keep their defaults.
void FillTicks(StockData& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.ticks.push_back(TickData{.time = static_cast<int32_t>(i)});
}

class SeriesFileTest : public ::testing::TestWithParam<SeriesFileCase> {};

// Two stocks: the first fills one block and one record more, the second gets the next blocks;
// a third has no entry. The file ends with the last record.
TEST_P(SeriesFileTest, EntriesListSequentialBlocksHoldingTheRecords) {
  const SeriesFileCase& c = GetParam();
  // 8192 / 32 gives 256 records, 16384 / 32 gives 512 and 12272 / 52 gives 236.
  const size_t per_block = static_cast<size_t>(c.block_size / c.record_size);
  MarketData market;
  market.capacity = 4;
  market.stocks = {Stock("A", 0), Stock("B", 0), Stock("C", 0)};
  c.fill(market.stocks[0], per_block + 1);
  c.fill(market.stocks[1], 2);
  // The entry is switched off in all four layouts, so the same market serves whichever file is
  // under test. The count of 2 checked below shows that the third stock is left out.
  market.stocks[2].day_layout.has_entry = market.stocks[2].min1_layout.has_entry =
      market.stocks[2].min5_layout.has_entry = market.stocks[2].tick_layout.has_entry = false;
  // One value for all the stamps, so the check need not know which of them goes into the file.
  market.day_stamp = market.min_stamp = market.min1_stamp = market.report_stamp = 5;
  TempDir dir;
  const WrittenInstallation w = WriteInstallation({.markets = {market}}, dir.path());
  const std::string f = ReadFileBytes(w.market_dir("SZ") + "/" + c.file);

  EXPECT_EQ(I32At(f, 8), 5);
  EXPECT_EQ(I32At(f, 12), 2);
  EXPECT_EQ(f.substr(EntryOffset(0), 10), std::string("A") + std::string(9, '\0'));
  // An entry has the code in its first 10 bytes, two counts at 10 and 12, and the block numbers
  // from 14 on, two bytes each.
  EXPECT_EQ(I16At(f, EntryOffset(0) + 10), static_cast<int16_t>(per_block + 1));
  EXPECT_EQ(I16At(f, EntryOffset(0) + 12), 0);
  EXPECT_EQ(I16At(f, EntryOffset(0) + 14), 0);
  EXPECT_EQ(I16At(f, EntryOffset(0) + 16), 1);
  // 0 is also a real block number, the one the first stock starts with, so a reader must go by the
  // record count to know how many of the numbers are in use.
  EXPECT_EQ(I16At(f, EntryOffset(0) + 18), 0);  // unused block numbers stay 0
  EXPECT_EQ(f.substr(EntryOffset(1), 1), "B");
  EXPECT_EQ(I16At(f, EntryOffset(1) + 14), 2);
  // Record i of a stock carries i as its time.
  EXPECT_EQ(
      I32At(f, BlockOffset(c.block_size, 0) + static_cast<int64_t>(per_block - 1) * c.record_size),
      static_cast<int32_t>(per_block - 1));
  // Record 256 of day.dat, the one that did not fit, opens block 1 and carries 256 as its time.
  EXPECT_EQ(I32At(f, BlockOffset(c.block_size, 1)), static_cast<int32_t>(per_block));
  EXPECT_EQ(I32At(f, BlockOffset(c.block_size, 2) + c.record_size), 1);
  // The last block is not padded: day.dat stops 64 bytes into block 2, Report.dat 104 bytes.
  EXPECT_EQ(static_cast<int64_t>(f.size()), BlockOffset(c.block_size, 2) + 2 * c.record_size);
}

INSTANTIATE_TEST_SUITE_P(AllFiles, SeriesFileTest,
                         ::testing::Values(SeriesFileCase{"day.dat", 8192, 32, FillDay},
                                           SeriesFileCase{"min.dat", 8192, 32, FillMin},
                                           SeriesFileCase{"min1.dat", 16384, 32, FillMin1},
                                           SeriesFileCase{"Report.dat", 12272, 52, FillTicks}),
                         [](const auto& info) {
                           // GoogleTest allows no dot in a test name, so "day.dat" becomes "day".
                           // The part before the dot must differ between the cases.
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// 5000 entries end the index at 320024, past the data start: the first block follows it.
TEST_F(InstallationWriterTest, BlocksStartAfterAnIndexThatRunsPastTheDataStart) {
  MarketData market;
  market.capacity = 5120;
  for (int i = 0; i < 5000; ++i) market.stocks.push_back(Stock(std::to_string(100000 + i), 1));
  const WrittenInstallation w = WriteInstallation({.markets = {market}}, dir_.path());
  const std::string f = ReadFileBytes(w.market_dir("SZ") + "/day.dat");
  // An entry takes 64 bytes after a 24-byte header, which makes 320024.
  const int64_t index_end = 24 + 64 * 5000;
  const int16_t first = I16At(f, EntryOffset(0) + 14);
  // The division rounds up: the index runs 53784 bytes past 266240, which is 6.6 blocks, so the
  // first free block is 7. It starts at 266240 + 7 * 8192 = 323584, beyond the index.
  EXPECT_EQ(first, (index_end - 266240 + 8191) / 8192);
  EXPECT_GE(BlockOffset(8192, first), index_end);
  // Each stock has one bar and so one block, which puts the last stock in block 7 + 4999 = 5006.
  EXPECT_EQ(I16At(f, EntryOffset(4999) + 14), first + 4999);
  EXPECT_EQ(F32At(f, BlockOffset(8192, first + 4999) + 16), 10.0f);
}

TEST_F(InstallationWriterTest, GivenBlocksAndCountsAreWrittenAsTheyStand) {
  BlockFileWriter writer(8192, 32);
  writer.SetChangeStamp(3);
  // Deliberately not the number of entries added below: the header must carry what it was told.
  writer.SetEntryCount(7);
  std::vector<std::string> records(300, std::string(32, 'r'));
  // Marks the first record that no longer fits the first listed block, so the test can see where
  // the second one begins.
  records[256] = std::string(32, 's');
  // The blocks are used in the order listed, not by number: records 0 to 255 go to block 5 and the
  // other 44 to block 2. The counts 100 and 5 are stored as they are and do not limit what is
  // written.
  writer.AddEntry(" 000001 ", records, {5, 2, 9}, 100, 5);
  writer.AddEntry("X", {std::string(32, 't')});  // allocated after the highest block so far
  writer.AddEntry("Y", records, {-1});           // negative block: nothing written
  const std::string f = writer.Bytes();
  EXPECT_EQ(I32At(f, 8), 3);
  EXPECT_EQ(I32At(f, 12), 7);
  EXPECT_EQ(f.substr(EntryOffset(0), 10), std::string(" 000001 \0\0", 10));
  EXPECT_EQ(I16At(f, EntryOffset(0) + 10), 100);
  EXPECT_EQ(I16At(f, EntryOffset(0) + 12), 5);
  EXPECT_EQ(f[BlockOffset(8192, 5)], 'r');
  EXPECT_EQ(f[BlockOffset(8192, 2)], 's');
  EXPECT_EQ(f[BlockOffset(8192, 2) + 43 * 32], 'r');
  EXPECT_EQ(f[BlockOffset(8192, 2) + 44 * 32], '\0');  // 300 records end there
  // Inside the file because block 10 is written after it; a gap like this is filled with zeros.
  EXPECT_EQ(f[BlockOffset(8192, 9)], '\0');            // listed, but no record reaches it
  EXPECT_EQ(I16At(f, EntryOffset(1) + 14), 10);
  EXPECT_EQ(f[BlockOffset(8192, 10)], 't');
  // The end of the single record of X. Had Y's records been stored, the file would be longer.
  EXPECT_EQ(static_cast<int64_t>(f.size()), BlockOffset(8192, 10) + 32);
}

TEST_F(InstallationWriterTest, RejectsWhatTheFilesCannotHold) {
  MarketData market;
  market.capacity = 1;
  market.stocks = {Stock("A", 0), Stock("B", 0)};
  EXPECT_THROW(WriteInstallation({.markets = {market}}, dir_.path()), std::invalid_argument);
  // One stock fits the capacity of 1, so the bars alone are at fault: an entry has room for (64 -
  // 14) / 2 = 25 block numbers, and 6401 bars need a 26th block.
  market.stocks = {Stock("A", 25 * 256 + 1)};
  EXPECT_THROW(WriteInstallation({.markets = {market}}, dir_.path()), std::invalid_argument);
}

TEST_F(InstallationWriterTest, MarketFilesFollowTheReportChoiceAndOmissions) {
  struct Case {
    ReportFile report;
    std::vector<std::string> omit;
    std::vector<std::string> expected;
  };
  // The expected names must be in byte order to match the sorted listing: capitals come before
  // small letters, and the dot before digits and letters, so min.dat precedes min1.dat.
  const std::vector<Case> cases = {
      {ReportFile::kReport, {}, {"Report.dat", "day.dat", "min.dat", "min1.dat", "stkInfo60.dat"}},
      {ReportFile::kReportl, {"min.dat"}, {"Reportl.dat", "day.dat", "min1.dat", "stkInfo60.dat"}},
      {ReportFile::kBoth,
       {},
       {"Report.dat", "Reportl.dat", "day.dat", "min.dat", "min1.dat", "stkInfo60.dat"}},
      {ReportFile::kNone, {"stkInfo60.dat"}, {"day.dat", "min.dat", "min1.dat"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.expected));
    // A new folder per case, or files of the previous case would show up in the listing.
    TempDir dir;
    MarketData market;
    market.report = c.report;
    market.omit_files = c.omit;
    market.stocks = {Stock("A", 0)};
    FillTicks(market.stocks[0], 3);
    const WrittenInstallation w = WriteInstallation({.markets = {market}}, dir.path());
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(w.market_dir("SZ"))) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.expected);
    // With both files present the ticks go to Report.dat, and Reportl.dat has a header but no
    // entries.
    if (c.report == ReportFile::kBoth) {
      EXPECT_EQ(I32At(ReadFileBytes(w.market_dir("SZ") + "/Report.dat"), 12), 1);
      EXPECT_EQ(I32At(ReadFileBytes(w.market_dir("SZ") + "/Reportl.dat"), 12), 0);
    }
  }
}

TEST(RegistryTextTest, WritesTheKeysAsWineDoes) {
  MarketData sh, sz;
  sh.name = "SH";
  sh.sessions = {{930, 1130}, {1300, 1500}};
  // Extra lines are copied as they stand after the session values.
  sh.registry_lines = {"\"Closetime7\"=dword:00000001"};
  sz.name = "SZ";
  // SZ stays in the market list but gets no key, so the order of the two markets does not matter
  // here.
  sz.write_registry_key = false;
  const std::string text =
      RegistryText({.markets = {sz, sh}, .inst_path = "C:\\Programs\\V\xe5\xa4\xa7"});
  EXPECT_THAT(
      text,
      StartsWith("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n#arch=win64\n\n"));
  EXPECT_THAT(text, HasSubstr("[Software\\\\vek\\\\VELTRANO] 1797945362\n#time="));
  // The three UTF-8 bytes e5 a4 a7 are the single character U+5927, written as an escape, and each
  // backslash is doubled.
  EXPECT_THAT(text, HasSubstr("\"InstPath\"=\"C:\\\\Programs\\\\V\\x5927\"\n"));
  EXPECT_THAT(text, HasSubstr("[Software\\\\vek\\\\VELTRANO\\\\Market\\\\SH] 1797945362\n#time="));
  // The times are plain decimal numbers in hexadecimal notation: 1130 is 46a, 930 is 3a2, 1500 is
  // 5dc and 1300 is 514. In each session the closing time comes first.
  EXPECT_THAT(text, HasSubstr("\"closetime1\"=dword:0000046a\n\"opentime1\"=dword:000003a2\n"
                              "\"closetime2\"=dword:000005dc\n\"opentime2\"=dword:00000514\n"
                              "\"Closetime7\"=dword:00000001\n"));
  // With a market subkey present, the Market key gets no section of its own.
  EXPECT_THAT(text, Not(HasSubstr("Market]")));
  EXPECT_THAT(text, Not(HasSubstr("Market\\\\SZ")));

  EXPECT_THAT(RegistryText({.markets = {sh}, .wow6432 = true}),
              HasSubstr("[Software\\\\Wow6432Node\\\\vek\\\\VELTRANO\\\\Market\\\\SH]"));
  // Leaving out the product key leaves out everything below it, market keys included.
  EXPECT_THAT(RegistryText({.markets = {sh}, .product_key = false}), Not(HasSubstr("vek")));
  const std::string no_market = RegistryText({.markets = {sh}, .market_key = false});
  EXPECT_THAT(no_market, HasSubstr("VELTRANO] "));
  EXPECT_THAT(no_market, Not(HasSubstr("Market")));
  // A Market key without market subkeys has a section of its own.
  sh.write_registry_key = false;
  EXPECT_THAT(RegistryText({.markets = {sh}}),
              HasSubstr("[Software\\\\vek\\\\VELTRANO\\\\Market] "));
}

// The platform reads back what the writer wrote: InstPath through dosdevices, the markets in
// Wine's order, and the first bytes of a data file.
TEST_F(InstallationWriterTest, ThePlatformReadsTheInstallationBack) {
  MarketData sz, sh;
  sh.name = "SH";
  // Differs from the entry count of 1, so the two header fields read at the end cannot be mistaken
  // for each other.
  sh.day_stamp = 41;
  sh.stocks = {Stock("600000", 2)};
  sz.stocks = {Stock("000001", 1)};
  for (const bool wow6432 : {false, true}) {
    SCOPED_TRACE(wow6432);
    // Separate prefixes keep the second round from reading files or registry text of the first.
    const std::string prefix = dir_.path() + (wow6432 ? "/32" : "/64");
    const WrittenInstallation w =
        WriteInstallation({.markets = {sz, sh}, .wow6432 = wow6432}, prefix);
    EXPECT_EQ(w.inst_dir, prefix + "/drive_c/VELTRANO");
    const platform::Environment env = EnvironmentFor(w);
    ASSERT_TRUE(env.registry && env.files && env.messages);

    // The session finds the product key in either view and keeps to it.
    auto session = env.registry->OpenSession();
    ASSERT_TRUE(session->OpenKey("Software\\vek\\VELTRANO"));
    EXPECT_EQ(session->ReadString("InstPath"), "C:\\VELTRANO");
    ASSERT_TRUE(session->OpenKey("Market"));
    // ElementsAre checks the order too: SH comes first although SZ was handed over first.
    EXPECT_THAT(session->GetKeyNames(), ElementsAre("SH", "SZ"));
    // The next path is meant from the top, which without a leading backslash needs a session with
    // no key open.
    session->CloseKey();
    ASSERT_TRUE(session->OpenKey("Software\\vek\\VELTRANO\\Market\\SH"));
    EXPECT_TRUE(session->ValueExists("Closetime2"));
    EXPECT_FALSE(session->ValueExists("Closetime3"));
    EXPECT_EQ(session->ReadInteger("opentime2"), 1300);

    auto stream = env.files->OpenReadShared("C:\\VELTRANO\\data\\SH\\day.dat");
    // 16 bytes reach just past the entry count at offset 12.
    uint8_t header[16];
    stream->Seek(0);
    stream->ReadExact(header, sizeof header);
    EXPECT_EQ(platform::LoadI32(header + 8), 41);
    EXPECT_EQ(platform::LoadI32(header + 12), 1);
  }
}

#ifndef _WIN32
// A POSIX folder as InstPath (Wine takes one); on Windows every absolute path names a drive.
TEST_F(InstallationWriterTest, AnAbsoluteInstallationPathHoldsTheFiles) {
  // Outside the prefix folder, so the files can be found there only if the path is used as given.
  const std::string inst = dir_.path() + "/elsewhere/V";
  MarketData sz;
  sz.stocks = {Stock("000001", 1)};
  const WrittenInstallation w =
      WriteInstallation({.markets = {sz}, .inst_path = inst}, dir_.path() + "/prefix");
  EXPECT_EQ(w.inst_dir, inst);
  EXPECT_TRUE(std::filesystem::exists(inst + "/data/SZ/stkInfo60.dat"));
  const platform::Environment env = EnvironmentFor(w);
  auto session = env.registry->OpenSession();
  ASSERT_TRUE(session->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(session->ReadString("InstPath"), inst);
  // Mixes slashes and backslashes, and the file system has to accept both in one path.
  EXPECT_TRUE(env.files->FileExists(inst + "\\data\\SZ\\day.dat"));
}
#endif  // _WIN32

TEST_F(InstallationWriterTest, EditsChangeOnlyWhatTheyName) {
  const std::string path = dir_.path() + "/f";
  WriteFileBytes(path, "abcdef");
  // Replaces two bytes from offset 2, "cd" by "XY", and leaves the length at 6.
  PatchFile(path, 2, "XY", 2);
  EXPECT_EQ(ReadFileBytes(path), "abXYef");
  TruncateFile(path, 3);
  EXPECT_EQ(ReadFileBytes(path), "abX");
}

TEST(TempDirTest, IsRemovedWithEverythingInIt) {
  std::string path;
  {
    TempDir dir;
    // The path is copied because it is needed after the folder object is gone.
    path = dir.path();
    WriteInstallation({.markets = {MarketData{}}}, path + "/prefix");
    EXPECT_TRUE(std::filesystem::is_directory(path + "/prefix/drive_c/VELTRANO/data/SZ"));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vavazav::test

namespace vavazav::test {
namespace {

// Pairs each path, relative to root, with the file's content, so that two installations in
// different folders can be compared directly. The result is sorted because directory order is
// unspecified. Symbolic links are left out, and the iterator does not descend into linked
// directories by default.
std::vector<std::pair<std::string, std::string>> AllFiles(const std::string& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && !e.is_symlink()) {
      files.emplace_back(std::filesystem::relative(e.path(), root).string(),
                         ReadFileBytes(e.path().string()));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// MarketDataHoldsTogether relies on these numbers: 200 ticks, 2 * 240 one-minute bars, 3 * 48
// five-minute bars and at most 300 days. Change them together.
DemoOptions SmallDemo() {
  DemoOptions o;
  o.stocks = 12;
  o.days = 300;
  o.ticks = 200;
  o.min1_days = 2;
  o.min5_days = 3;
  return o;
}

TEST(DemoTest, TheSeedAloneDecidesTheBytes) {
  TempDir dir;
  DemoOptions o = SmallDemo();
  WriteDemoInstallation(o, dir.path() + "/a");
  WriteDemoInstallation(o, dir.path() + "/b");
  // Must differ from the default seed that a and b were written with.
  o.seed = 2;
  WriteDemoInstallation(o, dir.path() + "/c");
  const auto a = AllFiles(dir.path() + "/a");
  const auto b = AllFiles(dir.path() + "/b");
  const auto c = AllFiles(dir.path() + "/c");
  ASSERT_EQ(a.size(), 11u);  // system.reg and 2 x 5 market files
  EXPECT_TRUE(a == b);
  ASSERT_EQ(a.size(), c.size());
  // Both lists are sorted and equally long, so index i names the same file in each.
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].first);
    EXPECT_EQ(a[i].first, c[i].first);
    // The registry text does not depend on the seed, while each market file must change with it.
    if (a[i].first == "system.reg") {
      EXPECT_EQ(a[i].second, c[i].second);
    } else {
      EXPECT_NE(a[i].second, c[i].second);
    }
  }
}

TEST(DemoTest, ManyStocksGetWhatTheBlockNumbersAddress) {
  struct Case {
    int32_t stocks, days, ticks, min1_days, min5_days;
    int32_t want_days, want_ticks, want_min1, want_min5;
  };
  // With 5000 entries the index takes the first 7 blocks of day.dat and the first 5 of
  // Report.dat: 32761 / 5000 = 6 blocks of 256 bars, 32763 / 5000 = 6 blocks of 236 ticks.
  const std::vector<Case> cases = {
      {300, 1000, 3000, 5, 20, 1000, 3000, 5, 20},
      {5000, 2000, 3000, 5, 20, 1536, 1416, 5, 20},
      {5999, 6400, 5900, 53, 133, 1280, 1180, 10, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stocks);
    DemoOptions o;
    o.stocks = c.stocks;
    o.days = c.days;
    o.ticks = c.ticks;
    o.min1_days = c.min1_days;
    o.min5_days = c.min5_days;
    std::vector<std::string> notes;
    const DemoOptions fit = FitDemoOptions(o, &notes);
    EXPECT_EQ(fit.days, c.want_days);
    EXPECT_EQ(fit.ticks, c.want_ticks);
    EXPECT_EQ(fit.min1_days, c.want_min1);
    EXPECT_EQ(fit.min5_days, c.want_min5);
    // Nothing is reduced for 300 stocks, so there is nothing to report; each reduction must leave
    // a note.
    EXPECT_EQ(notes.empty(), c.stocks == 300);
  }
  DemoOptions bad;
  bad.today = "2026-02-30";
  EXPECT_THROW(FitDemoOptions(bad, nullptr), std::invalid_argument);
  // Starts again from the defaults, so the bad date cannot be what throws the second time.
  bad = DemoOptions{};
  // One more than the 25 * 236 = 5900 ticks a single entry can list. That is an error whatever the
  // number of stocks, not something to be cut down.
  bad.ticks = 5901;
  EXPECT_THROW(FitDemoOptions(bad, nullptr), std::invalid_argument);
}

// Serves bars and ticks alike. For a tick, open holds the price, and high, low and close are 0.
struct Decoded {
  int32_t time;
  float open, high, low, close, volume, amount;
};
// Collects the records of one stock in file order and returns an empty list when the code has no
// entry. The block size and record size must be those of the file, as nothing in it is checked
// against them.
std::vector<Decoded> Series(const std::string& file, int32_t block_size, int32_t record_size,
                            const std::string& code) {
  const std::string f = ReadFileBytes(file);
  std::vector<Decoded> out;
  for (int32_t k = 0; k < I32At(f, 12); ++k) {
    // Compares just the length of code, so a shortened code would match several stocks and join
    // their records. Callers pass all six characters.
    if (f.substr(EntryOffset(k), code.size()) != code) continue;
    // The number of records is the sum of the two counts.
    const int32_t n = I16At(f, EntryOffset(k) + 10) + I16At(f, EntryOffset(k) + 12);
    const int32_t per_block = block_size / record_size;
    for (int32_t i = 0; i < n; ++i) {
      // With 256 bars per block, record 300 is number 300 % 256 = 44 of the second listed block,
      // 1408 bytes into it.
      const int64_t at =
          BlockOffset(block_size, I16At(f, EntryOffset(k) + 14 + 2 * (i / per_block))) +
          int64_t{i % per_block} * record_size;
      if (record_size == 32) {
        out.push_back({I32At(f, at), F32At(f, at + 4), F32At(f, at + 8), F32At(f, at + 12),
                       F32At(f, at + 16), F32At(f, at + 20), F32At(f, at + 24)});
      } else {  // ticks: price, cumulative volume and amount
        out.push_back(
            {I32At(f, at), F32At(f, at + 4), 0, 0, 0, F32At(f, at + 8), F32At(f, at + 12)});
      }
    }
  }
  return out;
}

// What the viewer shows of the demo must make sense: bars inside their range and limits, the
// minutes stamped at their ends, ticks in the sessions, and the quote where the ticks end.
TEST(DemoTest, MarketDataHoldsTogether) {
  TempDir dir;
  const DemoOptions o = SmallDemo();
  const WrittenInstallation w = WriteDemoInstallation(o, dir.path());
  // Seconds since the epoch in 32 bits, which holds up to day 24855.
  const int32_t today = *DaysFromIsoDate(o.today) * 86400;
  for (const std::string market : {"SH", "SZ"}) {
    const std::string m = w.market_dir(market) + "/";
    const std::string info = ReadFileBytes(m + "stkInfo60.dat");
    // Stops the test if the count differs, because the loop below takes a slot for each stock.
    ASSERT_EQ(I32At(info, 12), o.stocks);
    for (int32_t slot = 0; slot < o.stocks; ++slot) {
      // 1152 stands where the capacity goes and must equal the one the demo was written with, or
      // the offsets miss the record.
      const std::string code = info.substr(RecordOffset(1152, slot), 6);
      SCOPED_TRACE(market + code);
      const std::vector<Decoded> day = Series(m + "day.dat", 8192, 32, code);
      ASSERT_FALSE(day.empty());
      EXPECT_LE(day.size(), 300u);
      // After the loop this is the close of the last day before today, which the quote must name
      // as its previous close.
      float prev_close = day.front().open;
      for (const Decoded& b : day) {
        EXPECT_EQ(b.time % 86400, 0);
        EXPECT_LT(b.time, today);
        EXPECT_LE(b.low, std::min(b.open, b.close));
        EXPECT_GE(b.high, std::max(b.open, b.close));
        EXPECT_GT(b.low, 0.5f);
        EXPECT_LT(b.high, 400.0f);
        // The average price paid must lie between low and high, give or take 0.01. For a bar from
        // 10 to 11 the middle is 10.5 and the tolerance 0.51, which allows 9.99 to 11.01.
        EXPECT_NEAR(b.amount / b.volume, (b.low + b.high) / 2, (b.high - b.low) / 2 + 0.01);
        prev_close = b.close;
      }
      const std::vector<Decoded> min1 = Series(m + "min1.dat", 16384, 32, code);
      const std::vector<Decoded> min5 = Series(m + "min.dat", 8192, 32, code);
      ASSERT_EQ(min1.size(), 2u * 240);
      ASSERT_EQ(min5.size(), 3u * 48);
      // Positions within a day and their seconds after midnight: 09:31, 11:30, 13:01 and 15:00.
      // The break shows between 119 and 120.
      const std::vector<std::pair<size_t, int32_t>> stamps = {
          {0, 34260}, {119, 41400}, {120, 46860}, {239, 54000}};
      // Adding 240 skips the first day, so the second one is checked.
      for (const auto& [i, seconds] : stamps) EXPECT_EQ(min1[240 + i].time % 86400, seconds);
      // 09:35, the end of the first five minutes.
      EXPECT_EQ(min5[0].time % 86400, 34500);
      EXPECT_EQ(min5.back().time, day.back().time + 54000);
      EXPECT_EQ(min1.back().close, day.back().close);

      const std::vector<Decoded> ticks = Series(m + "Report.dat", 12272, 52, code);
      ASSERT_EQ(ticks.size(), 200u);
      EXPECT_EQ(ticks.front().time, today + 33900);  // the call auction at 09:25
      EXPECT_EQ(ticks.back().time, today + 54000);
      // Starts at 1 because the auction tick lies before the sessions and has no predecessor.
      for (size_t i = 1; i < ticks.size(); ++i) {
        const int32_t s = ticks[i].time - today;
        // The start of a session is excluded and its end included: 34200 is 09:30 and 46800 is
        // 13:00.
        EXPECT_TRUE((s > 34200 && s <= 41400) || (s > 46800 && s <= 54000)) << s;
        EXPECT_GT(ticks[i].time, ticks[i - 1].time);
        // Volume accumulates over the day, so each tick must add to it.
        EXPECT_GT(ticks[i].volume, ticks[i - 1].volume);
      }
      const int64_t q = QuoteOffset(1152, slot);
      // Dividing by 60 drops the seconds, so any second within that minute passes.
      EXPECT_EQ(I32At(info, q + 8) / 60, (today + 54000) / 60);  // 15:00:xx
      EXPECT_EQ(F32At(info, q + 16), prev_close);
      // For ticks, open is the price: the day opens at the first tick and stands at the last.
      EXPECT_EQ(F32At(info, q + 20), ticks.front().open);
      EXPECT_EQ(F32At(info, q + 32), ticks.back().open);
      EXPECT_EQ(F32At(info, q + 36), ticks.back().volume);
      EXPECT_EQ(F32At(info, q + 40), ticks.back().amount);
      // The limits are 10 percent either side of the previous close. Rounding to a hundredth can
      // move a price by 0.005, which the tolerance covers.
      EXPECT_NEAR(F32At(info, q + 132), prev_close * 1.1f, 0.006);
      EXPECT_NEAR(F32At(info, q + 136), prev_close * 0.9f, 0.006);
      // The day's high and low, at 24 and 28, have to stay within those limits.
      EXPECT_LE(F32At(info, q + 24), F32At(info, q + 132));
      EXPECT_GE(F32At(info, q + 28), F32At(info, q + 136));
      // The volume is split into two parts that must add up exactly to the total of the last tick.
      EXPECT_EQ(F32At(info, q + 140) + F32At(info, q + 144), ticks.back().volume);
    }
  }
}

}  // namespace
}  // namespace vavazav::test
