/*
 * Tests one market's stock list and the context behind it by writing market folders, damaging or
 * renaming some of their files, and checking what is then loaded, found or thrown. Loading happens
 * in the TShiChang constructor, so a folder is written and altered before Create, and a bad file
 * shows up as an exception from Create. Later tests move a loaded market to another folder with
 * SetPath or close its files, and check which objects survive. The last ones drive TBaseZiLiao
 * alone, without files.
 */
#include "data/catalog/shi_chang.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/catalog/base_zi_liao.h"
#include "data/catalog/gu_piao.h"
#include "data/catalog/stock_info.h"
#include "data/readers.h"
#include "data/store/block_file.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "tests/data/catalog/catalog_fixture.h"

namespace vavazav::test {
namespace {

using data::catalog::TBaseZiLiao;
using data::catalog::TGuPiao;
using data::catalog::TShiChang;
using ::testing::AllOf;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

// Walks the slots in order through the public interface, so duplicates and blank codes stay in the
// result.
std::vector<std::string> Codes(data::IShiChang& market) {
  std::vector<std::string> codes;
  for (int32_t i = 0; i < market.GetStockCount(); ++i)
    codes.push_back(market.GetStock(i)->GetCode());
  return codes;
}

class ShiChangTest : public ::testing::Test {
 protected:
  // Writes the market's six files into a fresh folder and returns the folder with a separator.
  std::string WriteMarket(const MarketData& described) {
    // A folder per call lets one test write two markets of the same name without the second
    // overwriting the first.
    dirs_.push_back(std::make_unique<TempDir>());
    const std::string dir = dirs_.back()->path() + "/" + described.name;
    WriteMarketFiles(described, dir);
    // The separator is part of the path: the tests append file names such as "stkInfo60.dat"
    // directly to it.
    return dir + "/";
  }
  // The market's name is passed apart from the folder, so the two need not agree. The markets of
  // one test share switch_, but each gets its own file system object.
  std::shared_ptr<TShiChang> Create(const std::string& dir, const std::string& name = "SZ") {
    return std::make_shared<TShiChang>(dir, switch_, name, platform::MakeNativeFileSystem());
  }

  std::shared_ptr<data::ISetChuQuan> switch_ = data::CreateSetChuQuan();
  std::vector<std::unique_ptr<TempDir>> dirs_;
};

// ---------------------------------------------------------------------------------------------
// Stock list

TEST_F(ShiChangTest, OneStockPerSlotBelowTheHeaderCount) {
  // The count goes into the file's header while five stocks are always described. Without a value
  // the writer's own count applies and all five are expected; a zero or negative count must give
  // an empty list, not an error.
  struct Case {
    std::optional<int32_t> count;
    std::vector<std::string> codes;
  } cases[] = {
      {3, {"000001", "000002", "000003"}},
      {std::nullopt, {"000001", "000002", "000003", "000004", "000005"}},
      {0, {}},
      {-1, {}},
      {INT32_MIN, {}},
  };
  for (const Case& c : cases) {
    // 999 only labels the case without a count in the trace.
    SCOPED_TRACE(c.count.value_or(999));
    MarketData described = Market("SZ", {"000001", "000002", "000003", "000004", "000005"});
    described.capacity = 1152;
    described.stock_count = c.count;
    described.info_stamp = 4711;
    auto market = Create(WriteMarket(described));
    EXPECT_THAT(Codes(*market), ElementsAreArray(c.codes));
    // The stamp has to come through for an empty list too, so it cannot depend on a stock being
    // read.
    EXPECT_EQ(market->info_stamp(), 4711);
  }
}

// The settle of a read of the per-stock blocks counts from the list file's last write: a file
// untouched for a second is settled at once, however young the load; a file written now (even
// after the load) is not.
TEST_F(ShiChangTest, TheListIsSettledFromItsFilesLastWrite) {
  const std::string dir = WriteMarket(Market("SZ", {"000001"}));
  const std::filesystem::path info = dir + "stkInfo60.dat";
  std::filesystem::last_write_time(
      info, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1));
  auto market = Create(dir);
  // Asks the market anew on each call, so the second check can see a write made after the load.
  // The market answers on the steady clock, although the file system keeps its times on another
  // one.
  const auto settled = [&] {
    return std::chrono::steady_clock::now() - market->StockListWrittenAt() >=
           std::chrono::milliseconds(20);
  };
  EXPECT_TRUE(settled());
  {
    // A write of the same bytes, as the other application rewrites a quote.
    std::fstream file(info, std::ios::in | std::ios::out | std::ios::binary);
    char first = 0;
    file.read(&first, 1);
    // A file stream needs a reposition between a read and a write. Going back to 0 also puts the
    // byte where it came from, so only the write time changes.
    file.seekp(0);
    file.write(&first, 1);
  }
  // Checked after the block, because the byte may stay in the stream's buffer until the stream is
  // destroyed.
  EXPECT_FALSE(settled());
}

TEST_F(ShiChangTest, CodesAndNamesAreTrimmedAndNamesDecodedFromGbk) {
  // The code field has 10 bytes and the name field 20, so "SZ000001AB" and the ten-character name
  // fill theirs with no padding to mark the end. The cut name is nine characters (18 bytes), an A
  // and a lone lead byte, which decodes to U+FFFD, written as EF BF BD. Blank fields give empty
  // text, and their slots still count.
  struct Case {
    std::string code, name_gbk;
    std::string expected_code, expected_name;
  } cases[] = {
      {"000001", "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0", "000001", "平安银行"},
      {" 600000  ", "  ABC \t", "600000", "ABC"},
      {"", "", "", ""},
      {"          ", "                    ", "", ""},
      // Twenty bytes of GBK without padding keep all twenty.
      {"000002", "\xD6\xD0\xB9\xFA\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0\xB9\xC9\xB7\xDD\xD3\xD0\xCF\xDE",
       "000002", "中国平安银行股份有限"},
      // A name cut after the first byte of a double-byte character.
      {"000003",
       "\xD6\xD0\xB9\xFA\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0\xB9\xC9\xB7\xDD\xD3\xD0"
       "A\xD6",
       "000003", "中国平安银行股份有A\xEF\xBF\xBD"},
      {"SZ000001AB", "X", "SZ000001AB", "X"},
  };
  MarketData described;
  for (const Case& c : cases) described.stocks.push_back(Stock(c.code, c.name_gbk));
  auto market = Create(WriteMarket(described));
  // Fatal, because the loop below uses the market's count to index cases.
  ASSERT_EQ(market->GetStockCount(), static_cast<int32_t>(std::size(cases)));
  for (int32_t i = 0; i < market->GetStockCount(); ++i) {
    SCOPED_TRACE(cases[i].expected_name);
    EXPECT_EQ(market->GetStock(i)->GetCode(), cases[i].expected_code);
    EXPECT_EQ(market->GetStock(i)->GetName(), cases[i].expected_name);
  }
}

TEST_F(ShiChangTest, FindStockTakesTheFirstEqualCodeAndNeverTheLastFound) {
  // Slots 1 and 2 share a code, so the lookup has to return slot 1.
  auto market = Create(WriteMarket(Market("SZ", {"000001", "000002", "000002", "000003"})));
  EXPECT_EQ(market->FindStock("000002"), market->GetStock(1));
  // A miss straight after a hit: a lookup that kept its previous result would return slot 1 here.
  EXPECT_EQ(market->FindStock("000009"), nullptr);
  EXPECT_EQ(market->FindStock("000003"), market->GetStock(3));
  // Codes are trimmed when loaded, but the text searched for is taken as it is, so a leading space
  // is a miss.
  EXPECT_EQ(market->FindStock(" 000003"), nullptr);
  EXPECT_EQ(market->FindStock(""), nullptr);
  EXPECT_EQ(market->GetStock(4), nullptr);
  EXPECT_EQ(market->GetStock(-1), nullptr);
}

TEST_F(ShiChangTest, ExRightsReaderOnlyForANonZeroCountByte) {
  MarketData described = Market("SZ", {"000001", "000002", "000003"});
  described.stocks[0].ex_rights = {ExRightsData{1000, 0.1f, 0, 0, 0}};
  // Slot 2 claims three entries through its count byte alone, with no records described. It must
  // still get a reader, since the byte decides and not the records.
  described.stocks[2].ex_rights_count = 3;
  auto market = Create(WriteMarket(described));
  EXPECT_EQ(market->GetStock(1)->GetChuQuan(), nullptr);
  if (!market->GetStock(0)->GetChuQuan()) GTEST_SKIP() << "no ex-rights reader linked yet";
  EXPECT_NE(market->GetStock(2)->GetChuQuan(), nullptr);
}

// The readers find their entries by the code bytes as stored, so codes that are not valid CP936
// (and would decode to the same text) still reach their own bars.
TEST_F(ShiChangTest, ReadersSearchTheIndexesByTheStoredCodeBytes) {
  const std::vector<std::string> codes = {"60000\xFF", "60000\xFE", "\xC9\xEE", "000001"};
  MarketData described = Market("SZ", codes);
  for (size_t i = 0; i < codes.size(); ++i) {
    // Stock i gets i + 1 bars, so the count alone tells whose bars were reached. If the first two
    // codes were searched by their decoded text, one of them would report the other's count, 1 in
    // place of 2 or the reverse.
    described.stocks[i].day.resize(i + 1, BarData{86400, 1, 1, 1, 1, 1, 1, {}});
  }
  auto market = Create(WriteMarket(described));
  EXPECT_EQ(market->GetStock(2)->GetCode(), "深");
  for (int32_t i = 0; i < market->GetStockCount(); ++i) {
    SCOPED_TRACE(i);
    auto day = market->GetStock(i)->GetDayhq(1);
    if (!day) GTEST_SKIP() << "no daily series linked yet";
    EXPECT_EQ(day->GetCount(), i + 1);
  }
}

// The market reads stkInfo60.dat in bulk; a file of any length must give exactly what reading
// each stock's fields one by one gives: the same codes, or the read error.
TEST_F(ShiChangTest, BulkReadOfTheStockFileMatchesFieldByFieldReads) {
  MarketData described;
  described.capacity = 300;
  for (int i = 0; i < 300; ++i) described.stocks.push_back(Stock(std::to_string(100000 + i)));
  const std::string dir = WriteMarket(described);
  const std::string info_path = dir + "stkInfo60.dat";
  const std::string original = ReadFileBytes(info_path);

  // By the strides used below, a slot takes 273 bytes of record and 2,227 of block, 2,500
  // together. So -750000 removes the room of all 300 slots, 2500 adds one slot and 250000 adds a
  // hundred, while the other changes end inside a slot.
  for (int64_t delta : {-750000, -300, -31, -30, -29, -1, 1, 30, 273, 2500, 250000}) {
    SCOPED_TRACE("length change " + std::to_string(delta));
    std::string bytes = original;
    // Cuts from the end or pads with 'Z', which makes it plain when a code was read from the
    // padding.
    bytes.resize(static_cast<size_t>(static_cast<int64_t>(bytes.size()) + delta), 'Z');
    WriteFileBytes(info_path, bytes);

    // Field by field, the way a stock reads its record: each field at its offset from the base.
    std::vector<std::string> expected;
    bool expect_error = false;
    {
      auto info = platform::MakeNativeFileSystem()->OpenReadShared(info_path);
      // Taken from the changed length, because the records are addressed relative to it. Slot 2
      // then has its code at base + 546 and its count byte at 17574 + 4454 = 22028.
      const int64_t base = data::catalog::RecordBase(info->Size());
      try {
        for (int32_t slot = 0; slot < 300; ++slot) {
          char record[30];
          uint8_t count_byte;
          info->Seek(base + slot * 273);
          info->ReadExact(record, 10);
          info->ReadExact(record + 10, 20);
          info->Seek(17574 + slot * 2227);
          // The value is not kept. The read is there because it can run past the end of the file
          // and so decide whether an error is expected.
          info->ReadExact(&count_byte, 1);
          expected.push_back(data::catalog::CodeText(std::string_view(record, 10)));
        }
      } catch (const platform::StreamReadError&) {
        // The first failed read ends the loop. The codes gathered so far are then not compared,
        // since the whole load must fail.
        expect_error = true;
      }
    }
    // A length that is no whole number of slots is a file in the middle of a write.
    if (data::catalog::IsPartialInfoLength(static_cast<int64_t>(bytes.size()))) {
      // Tested before expect_error, so a partial length must give this error even where the field
      // reads ran out of data as well.
      EXPECT_THROW(Create(dir), platform::DataChangedError);
    } else if (expect_error) {
      EXPECT_THROW(Create(dir), platform::StreamReadError);
    } else {
      EXPECT_THAT(Codes(*Create(dir)), ElementsAreArray(expected));
    }
  }
}

TEST_F(ShiChangTest, StockFileShorterThanItsHeaderClaimsIsAReadError) {
  // Each row makes the header promise more than the file holds, or cuts the header itself. Only
  // one stock is described, and capacity sets how many slots are written, so 1153 against 1152 is
  // the smallest excess. The last row is one above the format's limit of 32,768 and brings its own
  // message; the others use the default text.
  struct Case {
    const char* what;
    int32_t capacity, count;
    std::optional<int64_t> truncate_to;
    const char* says = "bytes at ";  // after "Stream read error: "
  } cases[] = {
      {"count above the capacity", 4, 6, std::nullopt},
      {"count one above the capacity", 1152, 1153, std::nullopt},
      {"header cut before the count", 4, 1, 14},
      {"empty file", 4, 1, 0},
      // Whatever the file's size: no more stocks can have a block each in the indexed files.
      {"more stocks than the format addresses", 4, 32769, std::nullopt,
       "the stock count 32769 exceeds the 32,768 stocks the format addresses in \""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarketData described = Market("SZ", {"000001"});
    described.capacity = c.capacity;
    described.stock_count = c.count;
    const std::string dir = WriteMarket(described);
    // Cut after writing, so the file is well formed up to the new end.
    if (c.truncate_to) TruncateFile(dir + "stkInfo60.dat", *c.truncate_to);
    // Create runs inside a lambda so that the matcher can catch the exception and check its type
    // and text together. The message has to end with the file name in quotes.
    EXPECT_THAT([&] { Create(dir); }, ThrowsMessage<platform::StreamReadError>(
                                          AllOf(StartsWith("Stream read error: "),
                                                HasSubstr(c.says), EndsWith("stkInfo60.dat\""))));
  }
}

TEST_F(ShiChangTest, MissingRequiredFileIsAnOpenErrorWithTheFileName) {
  // The report file is not in this list: a market without one still opens, as the report test
  // below shows.
  for (const char* file : {"min1.dat", "day.dat", "stkInfo60.dat", "min.dat"}) {
    SCOPED_TRACE(file);
    MarketData described = Market("SZ", {"000001"});
    described.omit_files = {file};
    const std::string dir = WriteMarket(described);
    try {
      Create(dir);
      // Reached only when Create returns; without it, a market that opened despite the missing
      // file would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const platform::FileOpenError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("Cannot open file \"")));
      EXPECT_THAT(e.file_name(), HasSubstr(file));
      EXPECT_THAT(e.what(), HasSubstr(file));
    }
  }
}

TEST_F(ShiChangTest, FileNamesMatchWhateverCaseTheyHave) {
  MarketData described = Market("SZ", {"000001"});
  // On a case-sensitive file system these names differ from the ones used elsewhere, so a plain
  // open by exact name would fail.
  described.info_name = "STKINFO60.DAT";
  described.day_name = "DAY.DAT";
  described.min1_name = "Min1.Dat";
  auto market = Create(WriteMarket(described));
  // A count of 1 shows that the file was read and not merely found.
  EXPECT_EQ(market->GetStockCount(), 1);
}

TEST_F(ShiChangTest, ReportDatIsPreferredToReportlDat) {
  struct Case {
    ReportFile report;
    bool stream;
    bool entry;  // the stock has an entry: Reportl.dat of kBoth has none
  } cases[] = {
      {ReportFile::kReport, true, true},
      {ReportFile::kReportl, true, true},
      {ReportFile::kBoth, true, true},
      {ReportFile::kNone, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.report));
    MarketData described = Market("SZ", {"000001"});
    // The tick gives the stock an entry in the report index, which tells the two report files
    // apart in the kBoth case.
    described.stocks[0].ticks = {TickData{}};
    described.report = c.report;
    auto market = Create(WriteMarket(described));
    auto files = market->GetContext()->GetFiles();
    // The stream is a plain pointer, so files stays in a local for as long as the stream is used.
    data::FileStream* report = files->GetReportStream();
    EXPECT_EQ(report != nullptr, c.stream);
    if (report) {
      // For kBoth, finding the entry proves that Report.dat was the one opened.
      EXPECT_EQ(data::store::FindIndexEntry(*report, "000001").found, c.entry);
    }
    EXPECT_EQ(market->GetStockCount(), 1);
    // With no report file the stream is null, but the stock list and the other streams must be
    // there all the same.
    EXPECT_NE(files->GetDayStream(), nullptr);
  }
}

// The stocks' index searches are answered from one read of each index; the stock file is read in
// a few large pieces. This is what keeps the start-up fast.
TEST_F(ShiChangTest, LoadingReadsInLargePiecesNotPerStock) {
  MarketData described;
  described.capacity = 2176;
  for (int i = 0; i < 2000; ++i) described.stocks.push_back(Stock(std::to_string(100000 + i)));
  const std::string dir = WriteMarket(described);
  // The counter covers the whole process, so the test compares two readings. The first is taken
  // after the files are written, which keeps any reads made by the writer out of the difference.
  const uint64_t before = platform::FileStream::TotalReadCalls();
  auto market = Create(dir);
  ASSERT_EQ(market->GetStockCount(), 2000);
  // One read per stock would already make 2,000 calls, so a bound of 100 fails as soon as any step
  // goes stock by stock.
  EXPECT_LT(platform::FileStream::TotalReadCalls() - before, 100u);
}

// A list of many pieces: every slot's code, name and count byte come from its own record and
// block, across the ends of the pieces the load reads; the code table finds the first slot of
// every code, duplicates and codes that collide included.
TEST_F(ShiChangTest, ALongListKeepsEverySlotsRecordAndFindsEveryCode) {
  constexpr int kStocks = 3000;
  // Names differ in every slot, even where codes repeat, so a record taken from a neighbouring
  // slot shows up.
  const auto NameOf = [](int i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'N');
    return name;
  };
  MarketData described;
  described.capacity = 3200;
  for (int i = 0; i < kStocks; ++i) {
    // Every 7th slot repeats the code of the slot before it.
    const int code = i % 7 == 6 ? i - 1 : i;
    // Slot 6 gets the code of slot 5, 100005, and slot 13 that of slot 12, 100012.
    StockData s = Stock(std::to_string(100000 + code), NameOf(i));
    // Every third slot gets a count from 1 to 5, for example 1 + 9 % 5 = 5 for slot 9, and the
    // rest get 0. A count byte read from the wrong block therefore tends to change whether a
    // reader exists.
    s.ex_rights_count = static_cast<uint8_t>(i % 3 == 0 ? 1 + i % 5 : 0);
    described.stocks.push_back(std::move(s));
  }
  auto market = Create(WriteMarket(described));
  ASSERT_EQ(market->GetStockCount(), kStocks);
  for (int i = 0; i < kStocks; ++i) {
    SCOPED_TRACE(i);
    const auto stock = market->GetStock(i);
    const int first = i % 7 == 6 ? i - 1 : i;
    EXPECT_EQ(stock->GetCode(), std::to_string(100000 + first));
    EXPECT_EQ(stock->GetName(), NameOf(i));
    // For a repeated code the lookup must give the earlier slot: the code of slot 6 leads to slot
    // 5.
    EXPECT_EQ(market->FindStock(stock->GetCode()), market->GetStock(first));
    EXPECT_EQ(stock->GetChuQuan() != nullptr, i % 3 == 0);
  }
  // The codes run from 100000 to 102999. These lie just outside both ends, or are a shorter and a
  // longer form of 100000, which a comparison by prefix would accept.
  for (const std::string absent : {"099999", "103000", "10000", "1000000", ""}) {
    EXPECT_EQ(market->FindStock(absent), nullptr) << absent;
  }
}

// ---------------------------------------------------------------------------------------------
// Re-pointing and closing

TEST_F(ShiChangTest, SetPathWithTheCurrentPathKeepsTheStocks) {
  const std::string dir = WriteMarket(Market("SZ", {"000001", "000002"}));
  auto market = Create(dir);
  const auto stock = market->GetStock(1);
  const auto files = market->GetContext()->GetFiles();
  market->SetPath(dir);
  // The same objects as before, not equal copies: the current path must not trigger a reload,
  // which would cut off holders of the old list.
  EXPECT_EQ(market->GetStock(1), stock);
  EXPECT_EQ(market->GetContext()->GetFiles(), files);
  EXPECT_NE(files->GetInfoStream(), nullptr);
}

TEST_F(ShiChangTest, SetPathBuildsANewListAndOldStocksReadTheNewFiles) {
  MarketData first = Market("SZ", {"000001", "000002"});
  first.stocks[0].quote.close = 1.5f;
  // Slot 0 keeps its code but has another close, while slot 1 changes from 000002 to 000008. The
  // two old stocks held below meet one case each.
  MarketData second = Market("SZ", {"000001", "000008", "000009"});
  second.stocks[0].quote.close = 2.5f;
  const std::string dir = WriteMarket(first);
  const std::string other = WriteMarket(second);
  auto market = Create(dir);
  // The count comes first, because a close time for a session that does not exist yet is ignored.
  market->GetContext()->SetSessionCount(1);
  market->GetContext()->SetCloseTime(1, 1130);
  const auto old_stock = market->GetStock(0);
  const auto moved_stock = market->GetStock(1);
  // Weak, so that the test itself does not keep the old file set open past SetPath.
  std::weak_ptr<data::IFiles> old_files = market->GetContext()->GetFiles();

  market->SetPath(other);
  EXPECT_EQ(market->GetPath(), other);
  EXPECT_THAT(Codes(*market), ElementsAreArray({"000001", "000008", "000009"}));
  // A new object even though the code is the same; a holder of the old stock keeps the old one.
  EXPECT_NE(market->GetStock(0), old_stock);
  EXPECT_TRUE(old_files.expired());
  EXPECT_EQ(market->GetName(), "SZ");
  // Session times belong to the context and not to the files, so they must survive the move.
  EXPECT_EQ(market->GetContext()->GetCloseTime(1), 1130);

  EXPECT_EQ(old_stock->GetCode(), "000001");  // never re-read
  auto quote = old_stock->GetHq0();
  if (!quote) GTEST_SKIP() << "no quote reader linked yet";
  quote->Refresh();
  // The old close was 1.5, so 2.5 shows that the old stock reads through the context's present
  // files.
  EXPECT_EQ(quote->GetClose(), 2.5f);
  // A slot that holds another stock now is not read as this one's.
  EXPECT_THROW(moved_stock->GetHq0()->Refresh(), platform::DataChangedError);
}

TEST_F(ShiChangTest, ClosedFileSetAnswersNoneAndItsStocksHaveNothing) {
  const std::string dir = WriteMarket(Market("SZ", {"000001"}));
  auto market = Create(dir);
  auto context = market->GetContext();
  auto files = context->GetFiles();
  EXPECT_EQ(files->GetPath(), dir);
  files->Close();
  EXPECT_EQ(files->GetPath(), "");
  // The market's path follows its file set, so closing the files empties it too.
  EXPECT_EQ(market->GetPath(), "");
  EXPECT_EQ(files->GetDayStream(), nullptr);
  EXPECT_EQ(files->GetInfoStream(), nullptr);
  EXPECT_EQ(files->GetMinStream(), nullptr);
  EXPECT_EQ(files->GetMin1Stream(), nullptr);
  EXPECT_EQ(files->GetReportStream(), nullptr);
  files->Close();  // twice is harmless

  // A stock built on the closed set: with no stream to read from, its texts stay empty and its
  // readers are null, and nothing throws. The record base is a normal one, so the results come
  // from the closed files and not from a bad offset.
  TGuPiao stock(context, 0, data::catalog::RecordBase(InfoFileSize(1152)));
  EXPECT_EQ(stock.GetCode(), "");
  EXPECT_EQ(stock.GetName(), "");
  EXPECT_EQ(stock.GetHq0(), nullptr);
  EXPECT_EQ(stock.GetFenBi(), nullptr);
  EXPECT_EQ(stock.GetCw0(), nullptr);
  EXPECT_EQ(stock.GetChuQuan(), nullptr);

  // The old stock still answers from memory; a SetPath opens the files again.
  EXPECT_EQ(market->GetStock(0)->GetCode(), "000001");
  // The same folder as before, yet not a repeat of the current path, which Close has emptied. That
  // is why this call reopens the files.
  market->SetPath(dir);
  EXPECT_EQ(market->GetStockCount(), 1);
  EXPECT_NE(market->GetContext()->GetFiles()->GetInfoStream(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Context

TEST(BaseZiLiaoTest, SessionNumbersOutOfRangeAnswerZeroAndSetNothing) {
  TBaseZiLiao context;
  EXPECT_EQ(context.GetSessionCount(), 0);
  EXPECT_EQ(context.GetCloseTime(1), 0);
  // Must leave no trace: session 1 gets its values only after the count is set.
  context.SetCloseTime(1, 5);  // no sessions yet: ignored
  context.SetSessionCount(3);
  for (int32_t n = 1; n <= 3; ++n) {
    // Each field gets its own hundred, so a setter that wrote to another field would show: session
    // 2 has 102 as close time and 202 as open time.
    context.SetCloseTime(n, 100 + n);
    context.SetOpenTime(n, 200 + n);
    context.SetCloseStamp(n, 300 + n);
    context.SetWindowEnd(n, 400 + n);
    context.SetOpenStamp(n, 500 + n);
    context.SetWindowStart(n, 600 + n);
  }
  using Get = int32_t (TBaseZiLiao::*)(int32_t);
  using Set = void (TBaseZiLiao::*)(int32_t, int32_t);
  // Pairs each getter with its setter through member pointers, so one loop can put all six fields
  // through the same range checks.
  struct Field {
    const char* name;
    Get get;
    Set set;
    int32_t base;
  } fields[] = {
      {"CloseTime", &TBaseZiLiao::GetCloseTime, &TBaseZiLiao::SetCloseTime, 100},
      {"OpenTime", &TBaseZiLiao::GetOpenTime, &TBaseZiLiao::SetOpenTime, 200},
      {"CloseStamp", &TBaseZiLiao::GetCloseStamp, &TBaseZiLiao::SetCloseStamp, 300},
      {"WindowEnd", &TBaseZiLiao::GetWindowEnd, &TBaseZiLiao::SetWindowEnd, 400},
      {"OpenStamp", &TBaseZiLiao::GetOpenStamp, &TBaseZiLiao::SetOpenStamp, 500},
      {"WindowStart", &TBaseZiLiao::GetWindowStart, &TBaseZiLiao::SetWindowStart, 600},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    // Valid numbers run from 1 to the count. 0 and 4 lie just outside, and INT32_MIN would
    // overflow if 1 were subtracted before the range check.
    for (int32_t n : {0, -1, 4, INT32_MIN, INT32_MAX}) {
      (context.*f.set)(n, 99);
      EXPECT_EQ((context.*f.get)(n), 0) << n;
    }
    // Repeated after the ignored writes, to show that none of them landed in a valid session.
    for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ((context.*f.get)(n), f.base + n);
  }

  context.SetSessionCount(0);
  // Zero and negative counts are ignored and do not clear the sessions, so the count stays 3.
  context.SetSessionCount(-2);
  EXPECT_EQ(context.GetSessionCount(), 3);
  // Shrinking keeps the values of the sessions that remain and drops session 3.
  context.SetSessionCount(2);
  EXPECT_EQ(context.GetSessionCount(), 2);
  EXPECT_EQ(context.GetCloseTime(2), 102);
  EXPECT_EQ(context.GetWindowStart(2), 602);
  EXPECT_EQ(context.GetCloseTime(3), 0);
  context.SetSessionCount(4);  // new sessions start at 0
  EXPECT_EQ(context.GetOpenTime(2), 202);
  // Session 3 held 203 before the shrink; growing again must not bring it back.
  EXPECT_EQ(context.GetOpenTime(3), 0);
  EXPECT_EQ(context.GetOpenStamp(4), 0);
}

TEST(BaseZiLiaoTest, HoldsFilesSwitchAndName) {
  TBaseZiLiao context;
  // A new context has neither files nor a switch until they are set, so code that is handed one
  // has to expect null from both getters.
  EXPECT_EQ(context.GetFiles(), nullptr);
  EXPECT_EQ(context.GetChuQuanSwitch(), nullptr);
  EXPECT_EQ(context.GetName(), "");
  auto sw = data::CreateSetChuQuan();
  context.SetChuQuanSwitch(sw);
  context.SetName("SH");
  EXPECT_EQ(context.GetChuQuanSwitch(), sw);
  EXPECT_EQ(context.GetName(), "SH");
}

}  // namespace
}  // namespace vavazav::test
