/*
 * Checks the reader made by CreateCw0 against a temporary file that holds one finance block,
 * comparing its answers with the FinanceData the block was encoded from. A test writes a block in
 * place, calls getters through the kFigures table, and often counts the file reads they cost. The
 * main subject is when a held block gives way to a new one: five getters look at the update date
 * on each call, the other figures answer from memory once loaded. Block, WriteBlock and
 * ExpectBlock share the fixture's file and reader, so the order of writes and getter calls decides
 * which block is expected.
 */
#include "data/corporate/cw0.h"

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
using vavazav::test::EncodeFinance;
using vavazav::test::FakeContext;
using vavazav::test::FakeFiles;
using vavazav::test::FinanceData;
using vavazav::test::FinanceOffset;
using vavazav::test::PatchFile;
using vavazav::test::ReadsOf;
using vavazav::test::TempDir;
using vavazav::test::TruncateFile;
using vavazav::test::WriteFileBytes;

constexpr int32_t kSlot = 2;
// Both the writes and the reader use this offset, so a reader that ignored its area argument would
// look at the wrong bytes.
const int64_t kArea = FinanceOffset(kSlot);

// Ties a getter to its place in the encoded block, so that loops can test all figures without
// naming them.
struct Figure {
  const char* name;
  // Called as (reader.get()->*g.get)(), because shared_ptr has no ->* operator.
  float (Icw0::*get)();
  // Differs from the row's position in kFigures: NetAssetsPerShare is the twelfth row but has
  // index 1. The indexes must be unique and cover 0 to 47, since one test inverts the table with
  // them.
  int file_index;      // its place among the 48 figures of the file, from 0
  bool checks_always;  // looks at UpdateDate on every call
};

// In the interface's order.
const std::vector<Figure> kFigures = {
    {"EarningsPerShare", &Icw0::GetEarningsPerShare, 0, true},
    {"GrossMargin", &Icw0::GetGrossMargin, 9, true},
    {"AdjustedNetAssetsPerShare", &Icw0::GetAdjustedNetAssetsPerShare, 10, true},
    {"TotalAssets", &Icw0::GetTotalAssets, 11, true},
    {"CurrentAssets", &Icw0::GetCurrentAssets, 12, true},
    {"FixedAssets", &Icw0::GetFixedAssets, 13, false},
    {"IntangibleAssets", &Icw0::GetIntangibleAssets, 14, false},
    {"CurrentLiabilities", &Icw0::GetCurrentLiabilities, 15, false},
    {"LongTermLiabilities", &Icw0::GetLongTermLiabilities, 16, false},
    {"TotalLiabilities", &Icw0::GetTotalLiabilities, 17, false},
    {"ShareholdersEquity", &Icw0::GetShareholdersEquity, 18, false},
    {"NetAssetsPerShare", &Icw0::GetNetAssetsPerShare, 1, false},
    {"CapitalReserve", &Icw0::GetCapitalReserve, 19, false},
    {"OperatingCashFlow", &Icw0::GetOperatingCashFlow, 20, false},
    {"InvestingCashFlow", &Icw0::GetInvestingCashFlow, 21, false},
    {"FinancingCashFlow", &Icw0::GetFinancingCashFlow, 22, false},
    {"CashIncrease", &Icw0::GetCashIncrease, 23, false},
    {"MainRevenue", &Icw0::GetMainRevenue, 24, false},
    {"MainProfit", &Icw0::GetMainProfit, 25, false},
    {"OperatingProfit", &Icw0::GetOperatingProfit, 26, false},
    {"InvestmentIncome", &Icw0::GetInvestmentIncome, 27, false},
    {"NonOperatingBalance", &Icw0::GetNonOperatingBalance, 28, false},
    {"ReturnOnEquity", &Icw0::GetReturnOnEquity, 2, false},
    {"TotalProfit", &Icw0::GetTotalProfit, 29, false},
    {"NetProfit", &Icw0::GetNetProfit, 30, false},
    {"UndistributedProfit", &Icw0::GetUndistributedProfit, 31, false},
    {"TotalShares", &Icw0::GetTotalShares, 32, false},
    {"UnrestrictedShares", &Icw0::GetUnrestrictedShares, 33, false},
    {"AShares", &Icw0::GetAShares, 34, false},
    {"BShares", &Icw0::GetBShares, 35, false},
    {"OverseasListedShares", &Icw0::GetOverseasListedShares, 36, false},
    {"OtherTradableShares", &Icw0::GetOtherTradableShares, 37, false},
    {"RestrictedShares", &Icw0::GetRestrictedShares, 38, false},
    {"OperatingCashPerShare", &Icw0::GetOperatingCashPerShare, 3, false},
    {"StateShares", &Icw0::GetStateShares, 39, false},
    {"StateLegalPersonShares", &Icw0::GetStateLegalPersonShares, 40, false},
    {"DomesticLegalPersonShares", &Icw0::GetDomesticLegalPersonShares, 41, false},
    {"DomesticNaturalPersonShares", &Icw0::GetDomesticNaturalPersonShares, 42, false},
    {"OtherPromoterShares", &Icw0::GetOtherPromoterShares, 43, false},
    {"RaisedLegalPersonShares", &Icw0::GetRaisedLegalPersonShares, 44, false},
    {"ForeignLegalPersonShares", &Icw0::GetForeignLegalPersonShares, 45, false},
    {"ForeignNaturalPersonShares", &Icw0::GetForeignNaturalPersonShares, 46, false},
    {"PreferredOrOtherShares", &Icw0::GetPreferredOrOtherShares, 47, false},
    {"ReservePerShare", &Icw0::GetReservePerShare, 4, false},
    {"UndistributedPerShare", &Icw0::GetUndistributedPerShare, 5, false},
    {"EquityRatio", &Icw0::GetEquityRatio, 6, false},
    {"NetProfitGrowth", &Icw0::GetNetProfitGrowth, 7, false},
    {"MainRevenueGrowth", &Icw0::GetMainRevenueGrowth, 8, false},
};

// A block whose figures all differ; `base` tells two blocks apart.
FinanceData Block(int32_t update_date, float base) {
  // Figures rise by 0.5 from the base: with base 1000, index 13 is 1006.5 and index 47 is 1023.5,
  // far below a block starting at 5000. These values are exact in a float, so the tests can
  // compare with EXPECT_EQ. The report and listing dates are the same in both blocks; the update
  // date is what a reader can tell them apart by.
  FinanceData f;
  f.update_date = update_date;
  f.report_date = 20231231;
  f.listing_date = 19910403;
  for (size_t k = 0; k < f.figures.size(); ++k) f.figures[k] = base + 0.5f * static_cast<float>(k);
  return f;
}

// Gives each test its own file, context and reader. The reader starts unloaded, so the first
// getter called in a test decides how the block gets in.
class Cw0Test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 204 bytes match 51 values of four bytes, three dates and 48 figures, with 99 bytes after
    // them. The zero fill means that a look before the first WriteBlock finds update date 0.
    WriteFileBytes(path_, std::string(kArea + 204 + 99, '\0'));
    files_ = std::make_shared<FakeFiles>(path_, "", "", "", "");
    context_ = std::make_shared<FakeContext>(files_, nullptr);
    reader_ = CreateCw0(context_, kArea);
  }

  // Overwrites the block in place while the reader stays open, which is how a test publishes new
  // data. It writes the block in full, so it also restores one that TruncateFile cut short.
  void WriteBlock(const FinanceData& f) {
    const auto bytes = EncodeFinance(f);
    PatchFile(path_, kArea, bytes.data(), bytes.size());
  }

  // Every figure and text of `f`, or only those whose getters do not look at the file again.
  void ExpectBlock(const FinanceData& f, bool with_checking_getters = true) {
    // The first row is a checking getter, so with the default argument this loop can itself bring
    // in a newer block before anything else is compared. Pass false when the file can no longer be
    // read.
    for (const Figure& g : kFigures) {
      if (g.checks_always && !with_checking_getters) continue;
      SCOPED_TRACE(g.name);
      EXPECT_EQ((reader_.get()->*g.get)(), f.figures[g.file_index]);
    }
    EXPECT_EQ(reader_->GetUpdateDateText(), platform::IntText(f.update_date));
    EXPECT_EQ(reader_->GetReportDateText(), platform::IntText(f.report_date));
    EXPECT_EQ(reader_->GetListingDateText(), platform::IntText(f.listing_date));
  }

  TempDir dir_;
  // Built from dir_, so it must stay declared after it: members are initialised in declaration
  // order.
  std::string path_ = dir_.path() + "/stkInfo60.dat";
  std::shared_ptr<FakeFiles> files_;
  std::shared_ptr<FakeContext> context_;
  std::shared_ptr<Icw0> reader_;
};

TEST_F(Cw0Test, EveryGetterAnswersItsOwnField) {
  const FinanceData f = Block(20240102, 1000);
  WriteBlock(f);
  ExpectBlock(f);
  // A literal, so this check does not depend on IntText, which ExpectBlock uses for its expected
  // texts.
  EXPECT_EQ(reader_->GetReportDateText(), "20231231");
}

TEST_F(Cw0Test, TheFirstGetterReadsTheWholeBlockAndTheNextReadsNothing) {
  const FinanceData f = Block(20240102, 1000);
  WriteBlock(f);
  // Two reads leave room for a look at the stamp and one read of the whole block; reading figure
  // by figure would exceed that.
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(reader_->GetFixedAssets(), f.figures[13]); }), 2u);
  EXPECT_EQ(ReadsOf([&] { EXPECT_EQ(reader_->GetNetProfit(), f.figures[30]); }), 0u);
  EXPECT_EQ(ReadsOf([&] { reader_->GetListingDateText(); }), 0u);
  // A checking getter pays for its look at the stamp, nothing more while it is unchanged.
  EXPECT_EQ(ReadsOf([&] { reader_->GetTotalAssets(); }), 1u);
}

TEST_F(Cw0Test, ANewBlockWithANewDateIsSeenFirstByTheFiveCheckingGetters) {
  const FinanceData before = Block(20240102, 1000);
  const FinanceData after = Block(20240401, 5000);
  WriteBlock(before);
  ExpectBlock(before);
  WriteBlock(after);
  // The file already holds the new block here, yet these getters must return the old figures
  // without a single read.
  for (const Figure& g : kFigures) {
    if (g.checks_always) continue;
    SCOPED_TRACE(g.name);
    EXPECT_EQ(ReadsOf([&] { EXPECT_EQ((reader_.get()->*g.get)(), before.figures[g.file_index]); }),
              0u);
  }
  EXPECT_EQ(reader_->GetUpdateDateText(), "20240102");
  for (const Figure& g : kFigures) {
    if (!g.checks_always) continue;
    SCOPED_TRACE(g.name);
    // A fresh reader for each checking getter, because once one of them has refreshed a reader the
    // next would have nothing left to discover.
    auto reader = CreateCw0(context_, kArea);
    // Puts the old block back, since the previous round left the new one in the file.
    WriteBlock(before);
    EXPECT_EQ(reader->GetFixedAssets(), before.figures[13]);
    WriteBlock(after);
    // Shows that the new block is in the file but unseen, so the change in the next line can only
    // come from the checking getter.
    EXPECT_EQ(reader->GetFixedAssets(), before.figures[13]);
    EXPECT_EQ((reader.get()->*g.get)(), after.figures[g.file_index]);
    EXPECT_EQ(reader->GetFixedAssets(), after.figures[13]);
    EXPECT_EQ(reader->GetUpdateDateText(), "20240401");
  }
}

// The finance grid asks for the three dates, then the figures in file order. A block published
// while it does so must not give one row figures of two blocks: the first look at the stamp in
// the pass decides, and the next pass shows the new block.
TEST_F(Cw0Test, ABlockPublishedDuringARowWaitsForTheNextRow) {
  // Inverts kFigures from interface order to file order. A missing index would leave a null
  // pointer that the row lambda then dereferences.
  std::vector<const Figure*> in_file_order(kFigures.size());
  for (const Figure& g : kFigures) in_file_order[static_cast<size_t>(g.file_index)] = &g;
  const FinanceData before = Block(20240102, 1000);
  const FinanceData after = Block(20240401, 5000);
  // `publish_at`: the file index of the figure before whose getter the new block appears.
  auto row = [&](int publish_at) {
    // A braced list is evaluated from left to right, so the three date getters run in this order
    // and before the first figure.
    std::vector<std::string> cells = {reader_->GetReportDateText(), reader_->GetUpdateDateText(),
                                      reader_->GetListingDateText()};
    for (const Figure* g : in_file_order) {
      if (g->file_index == publish_at) WriteBlock(after);
      // The cast drops the half, so 1000 and 1000.5 both give "1000". Neighbours may look alike,
      // but the two blocks still never share a text.
      cells.push_back(platform::IntText(static_cast<int32_t>((reader_.get()->*g->get)())));
    }
    return cells;
  };
  // Dates and figures are given separately because a row can rightly show the old dates beside new
  // figures: the dates are fetched before the first figure looks at the stamp.
  auto expected = [](const FinanceData& dates, const FinanceData& figures) {
    std::vector<std::string> cells = {platform::IntText(dates.report_date),
                                      platform::IntText(dates.update_date),
                                      platform::IntText(dates.listing_date)};
    for (float f : figures.figures) cells.push_back(platform::IntText(static_cast<int32_t>(f)));
    return cells;
  };
  // Covers the step just after the first look (1), two later checking getters (9 and 12), the
  // first getter after them that does not check (13) and the last figure (47).
  for (int publish_at : {1, 9, 12, 13, 47}) {
    SCOPED_TRACE(publish_at);
    // Not loaded yet: the dates load the block, and the whole row shows it.
    reader_ = CreateCw0(context_, kArea);
    WriteBlock(before);
    EXPECT_EQ(row(publish_at), expected(before, before));
    // Loaded: the first figure's look decides; the dates were the ones held.
    WriteBlock(before);
    reader_ = CreateCw0(context_, kArea);
    // Loads the block before the row starts, so the date getters have held values to answer from.
    reader_->ReadBlock();
    EXPECT_EQ(row(publish_at), expected(before, before));
    // No index equals -1, so nothing is published in this pass. The dates are still the old ones,
    // then the first figure's look brings in the new block; the following pass is new throughout.
    EXPECT_EQ(row(-1), expected(before, after));
    EXPECT_EQ(row(-1), expected(after, after));
  }
}

TEST_F(Cw0Test, RefreshIfChangedAndReadBlockBringANewDatedBlockToo) {
  const FinanceData before = Block(20240102, 1000);
  const FinanceData after = Block(20240401, 5000);
  // Both methods have the same signature, which lets one list hold them. GetNetProfit does not
  // check the stamp, so only the call under test can bring in the new figures.
  for (auto read : {&Icw0::RefreshIfChanged, &Icw0::ReadBlock}) {
    auto reader = CreateCw0(context_, kArea);
    WriteBlock(before);
    EXPECT_EQ(reader->GetNetProfit(), before.figures[30]);
    WriteBlock(after);
    (reader.get()->*read)();
    EXPECT_EQ(reader->GetNetProfit(), after.figures[30]);
  }
}

TEST_F(Cw0Test, ANewBlockUnderTheOldDateIsSeenOnlyThroughReadBlock) {
  const FinanceData before = Block(20240102, 1000);
  // Same update date as before, other figures. The date is all that RefreshIfChanged and the
  // checking getters compare, so they see no change, while ReadBlock loads without comparing.
  const FinanceData after = Block(20240102, 5000);
  WriteBlock(before);
  ExpectBlock(before);
  WriteBlock(after);
  reader_->RefreshIfChanged();
  ExpectBlock(before);
  reader_->ReadBlock();
  ExpectBlock(after);
}

TEST_F(Cw0Test, ABlockDatedZeroIsLeftToReadBlock) {
  const FinanceData f = Block(0, 1000);
  WriteBlock(f);
  // An unloaded reader holds date 0 and the file says 0 too, so no getter finds a difference and
  // the answers stay zero although the file has figures from 1000 up.
  ExpectBlock(FinanceData{});
  EXPECT_EQ(reader_->GetListingDateText(), "0");
  reader_->ReadBlock();
  ExpectBlock(f);
  EXPECT_EQ(reader_->GetUpdateDateText(), "0");
}

TEST_F(Cw0Test, DatesAreDecimalTextWithTheirSign) {
  // A negative date still differs from the initial 0, so the first getter loads the block as
  // usual.
  FinanceData f = Block(-20240102, 1);
  f.report_date = -1;
  f.listing_date = 2147483647;
  WriteBlock(f);
  EXPECT_EQ(reader_->GetUpdateDateText(), "-20240102");
  EXPECT_EQ(reader_->GetReportDateText(), "-1");
  EXPECT_EQ(reader_->GetListingDateText(), "2147483647");
}

TEST_F(Cw0Test, FiguresStaySinglesWhenShown) {
  FinanceData f = Block(20240102, 1);
  // 10.23 has no exact float; the nearest one shows as 10.2299995422363 when widened. A getter
  // that rounded to decimals would give 10.23 instead.
  f.figures[13] = 10.23f;
  WriteBlock(f);
  EXPECT_EQ(platform::FloatText(reader_->GetFixedAssets(), {}), "10.2299995422363");
}

TEST_F(Cw0Test, AShortReadRaisesAndKeepsTheBlockWhole) {
  const FinanceData before = Block(20240102, 1000);
  WriteBlock(before);
  ExpectBlock(before);
  WriteBlock(Block(20240401, 5000));
  TruncateFile(path_, kArea + 100);  // the new stamp and the first figures are there
  // ReadBlock fails first, and RefreshIfChanged must still fail after it: had the failed load kept
  // the new date, the refresh would find nothing changed and return quietly.
  for (auto read : {&Icw0::ReadBlock, &Icw0::RefreshIfChanged}) {
    EXPECT_THAT([&] { (reader_.get()->*read)(); },
                ThrowsMessage<platform::StreamReadError>(HasSubstr("Stream read error")));
  }
  EXPECT_THROW(reader_->GetEarningsPerShare(), platform::StreamReadError);
  ExpectBlock(before, false);      // the others stay loaded and read nothing
  TruncateFile(path_, kArea + 2);  // inside the stamp
  // Here even the look at the date fails, and the held block must survive that as well.
  EXPECT_THROW(reader_->GetCurrentAssets(), platform::StreamReadError);
  EXPECT_EQ(reader_->GetFixedAssets(), before.figures[13]);
}

TEST_F(Cw0Test, AFailedFirstReadLeavesTheReaderUnloaded) {
  WriteBlock(Block(20240102, 1000));
  TruncateFile(path_, kArea + 100);
  EXPECT_THROW(reader_->GetFixedAssets(), platform::StreamReadError);
  EXPECT_THROW(reader_->GetNetProfit(), platform::StreamReadError);  // tries again
  // Writes the missing bytes back, after which the same reader loads normally: a failure leaves no
  // lasting mark.
  WriteBlock(Block(20240102, 1000));
  EXPECT_EQ(reader_->GetNetProfit(), Block(20240102, 1000).figures[30]);
}

TEST_F(Cw0Test, WithoutAnInfoStreamNothingIsReadAndTheBlockStays) {
  const FinanceData f = Block(20240102, 1000);
  WriteBlock(f);
  ExpectBlock(f);
  // From here on the reader has no stream. Both read methods must return without raising or
  // clearing, and the checking getters answer from the held block.
  files_->Close();
  EXPECT_EQ(ReadsOf([&] {
              reader_->ReadBlock();
              reader_->RefreshIfChanged();
              ExpectBlock(f);
            }),
            0u);
  // With no file set at all there was never a block to hold, so figures are 0 and dates read "0".
  auto no_files = CreateCw0(std::make_shared<FakeContext>(nullptr, nullptr), kArea);
  EXPECT_EQ(no_files->GetEarningsPerShare(), 0.0f);
  EXPECT_EQ(no_files->GetUpdateDateText(), "0");
}

}  // namespace
}  // namespace vavazav::data::corporate
