// The installation writer checked against the byte layouts it promises, and read back through
// the platform's registry store and file system.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/bytes.h"
#include "platform/file_stream.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"

namespace vavazav::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

int32_t I32At(const std::string& bytes, int64_t offset) {
  return platform::LoadI32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}
int16_t I16At(const std::string& bytes, int64_t offset) {
  return platform::LoadI16(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}
float F32At(const std::string& bytes, int64_t offset) {
  return platform::LoadF32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

BarSpec Bar(int32_t time, float close) {
  return BarSpec{time, close, close, close, close, 100, 1000, {}};
}

StockSpec Stock(const std::string& code, size_t days) {
  StockSpec s;
  s.code = code;
  for (size_t d = 0; d < days; ++d)
    s.day.push_back(Bar(static_cast<int32_t>(d * 86400), 10.0f + d));
  return s;
}

class InstallationWriterTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(InstallationWriterTest, StockInformationFileHoldsEveryPieceAtItsOffset) {
  MarketSpec market;
  market.capacity = 3;
  market.info_stamp = 77;
  StockSpec a = Stock("000001", 0);
  a.name_gbk = "\xc6\xbd\xb0\xb2";  // 平安
  a.quote.time = 1000;
  a.quote.close = 10.5f;
  a.quote.outside_volume = 9;
  a.ex_rights = {{86400, 0.5f, 0, 0, 0.1f}, {2 * 86400, 0, 0.3f, 5.0f, 0}};
  a.finance.update_date = 20240930;
  a.finance.figures[47] = 1.25f;
  StockSpec b = Stock("600000", 0);
  b.ex_rights_count = 9;  // claims more than it holds
  market.stocks = {a, b};
  const WrittenInstallation w = WriteInstallation({.markets = {market}}, dir_.path());

  const std::string info = ReadFileBytes(w.market_dir("SZ") + "/stkInfo60.dat");
  ASSERT_EQ(static_cast<int64_t>(info.size()), InfoFileSize(3));
  EXPECT_EQ(info.size(), 17574u + 3 * 2500);
  EXPECT_EQ(I32At(info, 8), 77);
  EXPECT_EQ(I32At(info, 12), 2);
  EXPECT_EQ(RecordBase(3), 17574 + 3 * 2227);
  EXPECT_EQ(info.substr(RecordOffset(3, 0), 10), std::string("000001\0\0\0\0", 10));
  EXPECT_EQ(info.substr(RecordOffset(3, 0) + 10, 20), "\xc6\xbd\xb0\xb2" + std::string(16, '\0'));
  EXPECT_EQ(info.substr(RecordOffset(3, 1), 6), "600000");
  EXPECT_EQ(I32At(info, QuoteOffset(3, 0) + 8), 1000);
  EXPECT_EQ(F32At(info, QuoteOffset(3, 0) + 32), 10.5f);
  EXPECT_EQ(F32At(info, QuoteOffset(3, 0) + 144), 9.0f);
  EXPECT_EQ(static_cast<uint8_t>(info[ExRightsOffset(0)]), 2);
  EXPECT_EQ(I32At(info, ExRightsOffset(0) + 4 + 20), 2 * 86400);
  EXPECT_EQ(F32At(info, ExRightsOffset(0) + 4 + 20 + 12), 5.0f);
  EXPECT_EQ(static_cast<uint8_t>(info[ExRightsOffset(1)]), 9);
  EXPECT_EQ(FinanceOffset(0), 19498);
  EXPECT_EQ(I32At(info, FinanceOffset(0)), 20240930);
  EXPECT_EQ(F32At(info, FinanceOffset(0) + 200), 1.25f);
}

struct SeriesFileCase {
  const char* file;
  int32_t block_size;
  int32_t record_size;
  void (*fill)(StockSpec&, size_t n);
};

void FillDay(StockSpec& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.day.push_back(Bar(static_cast<int32_t>(i), 1));
}
void FillMin(StockSpec& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.min5.push_back(Bar(static_cast<int32_t>(i), 1));
}
void FillMin1(StockSpec& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.min1.push_back(Bar(static_cast<int32_t>(i), 1));
}
void FillTicks(StockSpec& s, size_t n) {
  for (size_t i = 0; i < n; ++i) s.ticks.push_back(TickSpec{.time = static_cast<int32_t>(i)});
}

class SeriesFileTest : public ::testing::TestWithParam<SeriesFileCase> {};

// Two stocks: the first fills one block and one record more, the second gets the next blocks;
// a third has no entry. The file ends with the last record.
TEST_P(SeriesFileTest, EntriesListSequentialBlocksHoldingTheRecords) {
  const SeriesFileCase& c = GetParam();
  const size_t per_block = static_cast<size_t>(c.block_size / c.record_size);
  MarketSpec market;
  market.capacity = 4;
  market.stocks = {Stock("A", 0), Stock("B", 0), Stock("C", 0)};
  c.fill(market.stocks[0], per_block + 1);
  c.fill(market.stocks[1], 2);
  market.stocks[2].day_layout.has_entry = market.stocks[2].min1_layout.has_entry =
      market.stocks[2].min5_layout.has_entry = market.stocks[2].tick_layout.has_entry = false;
  market.day_stamp = market.min_stamp = market.min1_stamp = market.report_stamp = 5;
  TempDir dir;
  const WrittenInstallation w = WriteInstallation({.markets = {market}}, dir.path());
  const std::string f = ReadFileBytes(w.market_dir("SZ") + "/" + c.file);

  EXPECT_EQ(I32At(f, 8), 5);
  EXPECT_EQ(I32At(f, 12), 2);
  EXPECT_EQ(f.substr(EntryOffset(0), 10), std::string("A") + std::string(9, '\0'));
  EXPECT_EQ(I16At(f, EntryOffset(0) + 10), static_cast<int16_t>(per_block + 1));
  EXPECT_EQ(I16At(f, EntryOffset(0) + 12), 0);
  EXPECT_EQ(I16At(f, EntryOffset(0) + 14), 0);
  EXPECT_EQ(I16At(f, EntryOffset(0) + 16), 1);
  EXPECT_EQ(I16At(f, EntryOffset(0) + 18), 0);  // unused block numbers stay 0
  EXPECT_EQ(f.substr(EntryOffset(1), 1), "B");
  EXPECT_EQ(I16At(f, EntryOffset(1) + 14), 2);
  // Record i of a stock carries i as its time.
  EXPECT_EQ(
      I32At(f, BlockOffset(c.block_size, 0) + static_cast<int64_t>(per_block - 1) * c.record_size),
      static_cast<int32_t>(per_block - 1));
  EXPECT_EQ(I32At(f, BlockOffset(c.block_size, 1)), static_cast<int32_t>(per_block));
  EXPECT_EQ(I32At(f, BlockOffset(c.block_size, 2) + c.record_size), 1);
  EXPECT_EQ(static_cast<int64_t>(f.size()), BlockOffset(c.block_size, 2) + 2 * c.record_size);
}

INSTANTIATE_TEST_SUITE_P(AllFiles, SeriesFileTest,
                         ::testing::Values(SeriesFileCase{"day.dat", 8192, 32, FillDay},
                                           SeriesFileCase{"min.dat", 8192, 32, FillMin},
                                           SeriesFileCase{"min1.dat", 16384, 32, FillMin1},
                                           SeriesFileCase{"Report.dat", 12272, 52, FillTicks}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// 5000 entries end the index at 320024, past the data start: the first block follows it.
TEST_F(InstallationWriterTest, BlocksStartAfterAnIndexThatRunsPastTheDataStart) {
  MarketSpec market;
  market.capacity = 5120;
  for (int i = 0; i < 5000; ++i) market.stocks.push_back(Stock(std::to_string(100000 + i), 1));
  const WrittenInstallation w = WriteInstallation({.markets = {market}}, dir_.path());
  const std::string f = ReadFileBytes(w.market_dir("SZ") + "/day.dat");
  const int64_t index_end = 24 + 64 * 5000;
  const int16_t first = I16At(f, EntryOffset(0) + 14);
  EXPECT_EQ(first, (index_end - 266240 + 8191) / 8192);
  EXPECT_GE(BlockOffset(8192, first), index_end);
  EXPECT_EQ(I16At(f, EntryOffset(4999) + 14), first + 4999);
  EXPECT_EQ(F32At(f, BlockOffset(8192, first + 4999) + 16), 10.0f);
}

TEST_F(InstallationWriterTest, GivenBlocksAndCountsAreWrittenAsTheyStand) {
  BlockFileWriter writer(8192, 32);
  writer.SetChangeStamp(3);
  writer.SetEntryCount(7);
  std::vector<std::string> records(300, std::string(32, 'r'));
  records[256] = std::string(32, 's');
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
  EXPECT_EQ(f[BlockOffset(8192, 9)], '\0');            // listed, but no record reaches it
  EXPECT_EQ(I16At(f, EntryOffset(1) + 14), 10);
  EXPECT_EQ(f[BlockOffset(8192, 10)], 't');
  EXPECT_EQ(static_cast<int64_t>(f.size()), BlockOffset(8192, 10) + 32);
}

TEST_F(InstallationWriterTest, RejectsWhatTheFilesCannotHold) {
  MarketSpec market;
  market.capacity = 1;
  market.stocks = {Stock("A", 0), Stock("B", 0)};
  EXPECT_THROW(WriteInstallation({.markets = {market}}, dir_.path()), std::invalid_argument);
  market.stocks = {Stock("A", 25 * 256 + 1)};
  EXPECT_THROW(WriteInstallation({.markets = {market}}, dir_.path()), std::invalid_argument);
}

TEST_F(InstallationWriterTest, MarketFilesFollowTheReportChoiceAndOmissions) {
  struct Case {
    ReportFile report;
    std::vector<std::string> omit;
    std::vector<std::string> expected;
  };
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
    TempDir dir;
    MarketSpec market;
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
    if (c.report == ReportFile::kBoth) {
      EXPECT_EQ(I32At(ReadFileBytes(w.market_dir("SZ") + "/Report.dat"), 12), 1);
      EXPECT_EQ(I32At(ReadFileBytes(w.market_dir("SZ") + "/Reportl.dat"), 12), 0);
    }
  }
}

TEST(RegistryTextTest, WritesTheKeysAsWineDoes) {
  MarketSpec sh, sz;
  sh.name = "SH";
  sh.sessions = {{930, 1130}, {1300, 1500}};
  sh.registry_lines = {"\"Closetime7\"=dword:00000001"};
  sz.name = "SZ";
  sz.write_registry_key = false;
  const std::string text =
      RegistryText({.markets = {sz, sh}, .inst_path = "C:\\Programs\\V\xe5\xa4\xa7"});
  EXPECT_THAT(
      text,
      StartsWith("WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n#arch=win64\n\n"));
  EXPECT_THAT(text, HasSubstr("[Software\\\\vek\\\\VELTRANO] 1797945362\n#time="));
  EXPECT_THAT(text, HasSubstr("\"InstPath\"=\"C:\\\\Programs\\\\V\\x5927\"\n"));
  EXPECT_THAT(text, HasSubstr("[Software\\\\vek\\\\VELTRANO\\\\Market\\\\SH] 1797945362\n#time="));
  EXPECT_THAT(text, HasSubstr("\"closetime1\"=dword:0000046a\n\"opentime1\"=dword:000003a2\n"
                              "\"closetime2\"=dword:000005dc\n\"opentime2\"=dword:00000514\n"
                              "\"Closetime7\"=dword:00000001\n"));
  EXPECT_THAT(text, Not(HasSubstr("Market]")));
  EXPECT_THAT(text, Not(HasSubstr("Market\\\\SZ")));

  EXPECT_THAT(RegistryText({.markets = {sh}, .wow6432 = true}),
              HasSubstr("[Software\\\\Wow6432Node\\\\vek\\\\VELTRANO\\\\Market\\\\SH]"));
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
  MarketSpec sz, sh;
  sh.name = "SH";
  sh.day_stamp = 41;
  sh.stocks = {Stock("600000", 2)};
  sz.stocks = {Stock("000001", 1)};
  const WrittenInstallation w = WriteInstallation({.markets = {sz, sh}}, dir_.path());
  EXPECT_EQ(w.inst_dir, dir_.path() + "/drive_c/VELTRANO");
  const platform::Environment env = EnvironmentFor(w);
  ASSERT_TRUE(env.registry && env.files && env.messages);

  auto session = env.registry->OpenSession();
  ASSERT_TRUE(session->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(session->ReadString("InstPath"), "C:\\VELTRANO");
  ASSERT_TRUE(session->OpenKey("Market"));
  EXPECT_THAT(session->GetKeyNames(), ElementsAre("SH", "SZ"));
  session->CloseKey();
  ASSERT_TRUE(session->OpenKey("Software\\vek\\VELTRANO\\Market\\SH"));
  EXPECT_TRUE(session->ValueExists("Closetime2"));
  EXPECT_FALSE(session->ValueExists("Closetime3"));
  EXPECT_EQ(session->ReadInteger("opentime2"), 1300);

  auto stream = env.files->OpenReadShared("C:\\VELTRANO\\data\\SH\\day.dat");
  uint8_t header[16];
  stream->Seek(0);
  stream->ReadExact(header, sizeof header);
  EXPECT_EQ(platform::LoadI32(header + 8), 41);
  EXPECT_EQ(platform::LoadI32(header + 12), 1);
}

TEST_F(InstallationWriterTest, AnAbsoluteInstallationPathHoldsTheFiles) {
  const std::string inst = dir_.path() + "/elsewhere/V";
  MarketSpec sz;
  sz.stocks = {Stock("000001", 1)};
  const WrittenInstallation w =
      WriteInstallation({.markets = {sz}, .inst_path = inst}, dir_.path() + "/prefix");
  EXPECT_EQ(w.inst_dir, inst);
  EXPECT_TRUE(std::filesystem::exists(inst + "/data/SZ/stkInfo60.dat"));
  const platform::Environment env = EnvironmentFor(w);
  auto session = env.registry->OpenSession();
  ASSERT_TRUE(session->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(session->ReadString("InstPath"), inst);
  EXPECT_TRUE(env.files->FileExists(inst + "\\data\\SZ\\day.dat"));
}

TEST_F(InstallationWriterTest, EditsChangeOnlyWhatTheyName) {
  const std::string path = dir_.path() + "/f";
  WriteFileBytes(path, "abcdef");
  PatchFile(path, 2, "XY", 2);
  EXPECT_EQ(ReadFileBytes(path), "abXYef");
  TruncateFile(path, 3);
  EXPECT_EQ(ReadFileBytes(path), "abX");
}

TEST(TempDirTest, IsRemovedWithEverythingInIt) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    WriteInstallation({.markets = {MarketSpec{}}}, path + "/prefix");
    EXPECT_TRUE(std::filesystem::is_directory(path + "/prefix/drive_c/VELTRANO/data/SZ"));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace vavazav::testing
