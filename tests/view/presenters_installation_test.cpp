// The presenters over the real catalog and readers, on installations written for each test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "tests/support/iso_time.h"
#include "tests/view/fakes.h"
#include "view/presenters.h"
#include "view/string_grid.h"

namespace vavazav::view {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;
using vavazav::test::BarData;
using vavazav::test::Installation;
using vavazav::test::MarketData;
using vavazav::test::StockData;
using vavazav::test::TempDir;
using vavazav::test::TickData;
using vavazav::test::WriteInstallation;

// Writes a small one-market installation into a temporary directory, opens the real catalog on it
// and compares what the presenters put into a StringGrid with texts worked out by hand. SetUp
// repeats the writing and opening for each test, so a test may overwrite a file without touching
// another's. Within a test the grid is kept from one presentation to the next; several tests rely
// on this and present ticks first, then look at the cells a later presentation left alone. Labels
// with an elapsed time are matched by pattern, since the time differs from run to run.
constexpr int32_t kJan2Of2024 = 1704153600;  // 00:00:00
constexpr int32_t kDay = 86400;
constexpr char kName[] = "平安银行";
#if GTEST_USES_SIMPLE_RE
constexpr char kMs[] = " ms:\\d+";  // GoogleTest's own regular expressions (Windows) lack [...]
#else
constexpr char kMs[] = " ms:[0-9]+";
#endif

// The first cols cells of a row as text. cols may be smaller than the grid's column count, so a
// test can compare just the start of a wide row.
std::vector<std::string> Row(const StringGrid& grid, int row, int cols) {
  std::vector<std::string> out;
  for (int c = 0; c < cols; ++c) out.push_back(grid.Cell(c, row));
  return out;
}

// 000001 has data of every kind; 000002 has nothing but its record (all zero).
Installation SampleInstallation() {
  StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936(kName);
  s.quote.precision = 2;
  s.quote.time = kJan2Of2024 + 15 * 3600;
  // 10.23 has no exact float; with 15 significant digits the cell reads 10.2299995422363. The
  // prices that are multiples of 0.25 are exact and print short.
  s.quote.close = 10.23f;
  s.quote.open = 10.0f;
  s.quote.high = 10.5f;
  s.quote.prev_close = 9.75f;
  s.quote.ask_price = {10.24f, 10.25f, 10.26f, 10.27f, 10.28f};
  s.quote.volume = 4500;
  s.quote.limit_up = 10.73f;

  // Cumulative volumes 100, 300 and 450; the first and the last are buys.
  const float volumes[] = {100, 300, 450};
  const uint8_t flags[] = {128, 192, 128};
  for (int i = 0; i < 3; ++i) {
    TickData t;
    t.time = kJan2Of2024 + 9 * 3600 + 30 * 60 + 3 * i;
    // Prices 10, 10.25 and 10.5 at 09:30:00, 09:30:03 and 09:30:06, so that every tick row is told
    // apart by its time and its price.
    t.price = 10.0f + 0.25f * static_cast<float>(i);
    t.volume = volumes[i];
    t.amount = volumes[i] * 1000;
    t.trade_count_low = static_cast<uint16_t>(i + 1);
    t.flags = flags[i];
    s.ticks.push_back(t);
  }

  // Three stored days before the quote's day; the last one is the quote's day itself, so the
  // series adds no bar of its own.
  for (int i = 0; i < 3; ++i) {
    BarData b;
    // Midnight of 2023-12-31, 2024-01-01 and 2024-01-02. At midnight the time cell shows the date
    // alone, without a clock part.
    b.time = kJan2Of2024 - (2 - i) * kDay;
    b.open = 10.37f;
    b.high = 11.0f;
    b.low = 9.0f;
    b.close = 10.0f + static_cast<float>(i);
    b.volume = 1000.0f * static_cast<float>(i + 1);
    b.amount = 123456.0f;
    s.day.push_back(b);
  }

  // An ex-rights date on the last stored day: the two earlier days lose the dividend.
  s.ex_rights = {{kJan2Of2024 - 5 * kDay, 0.3f, 0, 0, 0},
                 {kJan2Of2024 - 4 * kDay, 0, 0.5f, 4.0f, 0.25f},
                 {kJan2Of2024, 0, 0, 0, 0.5f}};

  s.finance.update_date = 20240331;
  s.finance.report_date = 20231231;
  s.finance.listing_date = 19910403;
  // Figure k has the value 100 + k and is shown in column 4 + k: column 4 reads 100 and column 51,
  // the last, reads 147.
  for (size_t k = 0; k < s.finance.figures.size(); ++k) {
    s.finance.figures[k] = 100.0f + static_cast<float>(k);
  }

  StockData empty;
  empty.code = "000002";
  empty.name_gbk = platform::Utf8ToCp936("万科");
  // Set explicitly because the test of the never written quote expects "0" in the precision column
  // too.
  empty.quote.precision = 0;  // a quote block never written

  MarketData sz;
  // The order gives the stocks their places in the files: 000001 is stock 0, the index that the
  // finance test passes to FinanceOffset.
  sz.stocks = {s, empty};
  Installation described;
  described.markets = {sz};
  return described;
}

// Members are destroyed in reverse order, so catalog_ goes before the directory it was opened on,
// and grid_ before the measurer whose address it was given.
class PresentersInstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installation_ = SampleInstallation();
    written_ = WriteInstallation(installation_, dir_.path() + "/prefix");
    catalog_ = vavazav::test::OpenCatalog(written_);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the catalog
    // without checking it again.
    ASSERT_TRUE(catalog_);
    grid_.SetMeasurer(&measurer_);
  }

  TempDir dir_;
  Installation installation_;
  vavazav::test::WrittenInstallation written_;
  std::shared_ptr<data::IZongLi> catalog_;
  vavazav::test::BytesTimesSeven measurer_;
  StringGrid grid_;
};

TEST_F(PresentersInstallationTest, Quote) {
  const std::string label = PresentQuote("SZ000001", grid_, catalog_);
  EXPECT_THAT(label, MatchesRegex(std::string(kName) + kMs));
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(grid_.ColCount(), ColumnCount(kQuoteColumns));
  // Column 0 of the data row is emptied. The precision of 2 in column 4 is a value of its own and
  // does not round the prices beside it.
  EXPECT_THAT(Row(grid_, 1, 8), ElementsAre("", "2024-01-02 15:00:00", "10.2299995422363", "10",
                                            "2", "0", "10.2399997711182", "10.25"));
  EXPECT_EQ(grid_.Cell(26, 1), "4500");
  EXPECT_EQ(grid_.Cell(28, 1), "10.5");
  // The opening price appears twice in the quote table, in column 3 and again here.
  EXPECT_EQ(grid_.Cell(32, 1), "10");
  EXPECT_EQ(grid_.Cell(33, 1), "10.7299995422363");
  EXPECT_EQ(grid_.Cell(35, 1), "9.75");
  EXPECT_EQ(grid_.Cell(35, 0), "昨收");
}

TEST_F(PresentersInstallationTest, ANeverWrittenQuoteShowsZerosAndTheEpoch) {
  PresentQuote("SZ000002", grid_, catalog_);
  EXPECT_EQ(grid_.Cell(1, 1), "1970-01-01");
  // Starts at 2 because column 0 is empty and column 1 holds the date; a time of zero is a
  // midnight and so shows no clock part.
  for (int c = 2; c < ColumnCount(kQuoteColumns); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(grid_.Cell(c, 1), "0");
  }
}

TEST_F(PresentersInstallationTest, TicksNewestFirst) {
  const std::string label = PresentTicks("SZ000001", grid_, catalog_);
  EXPECT_THAT(label, MatchesRegex(std::string(kName) + kMs));
  EXPECT_EQ(grid_.RowCount(), 4);
  EXPECT_EQ(grid_.ColCount(), ColumnCount(kTickColumns));
  EXPECT_EQ(grid_.Cell(0, 0), "数量");
  // Column 4 is the difference of neighbouring cumulative volumes: 450 - 300 = 150, then 300 - 100
  // = 200. The oldest tick has none before it and shows its own 100. Columns 26 and 27 keep the
  // cumulative values.
  EXPECT_THAT(Row(grid_, 1, 6), ElementsAre("3", "2024-01-02 09:30:06", "3", "10.5", "150", "-1"));
  EXPECT_THAT(Row(grid_, 2, 6), ElementsAre("2", "2024-01-02 09:30:03", "2", "10.25", "200", "0"));
  EXPECT_THAT(Row(grid_, 3, 6), ElementsAre("1", "2024-01-02 09:30:00", "1", "10", "100", "-1"));
  EXPECT_EQ(grid_.Cell(26, 1), "450");
  EXPECT_EQ(grid_.Cell(27, 1), "450000");
  EXPECT_EQ(grid_.Cell(26, 3), "100");
}

TEST_F(PresentersInstallationTest, AStockWithoutTicksShowsTheHeaderRow) {
  // SetCell takes the column first, then the row. This cell lies in row 1, which the presentation
  // hides by setting one row, and it must keep its text.
  grid_.SetCell(3, 1, "earlier");
  const std::string label = PresentTicks("SZ000002", grid_, catalog_);
  EXPECT_THAT(label, MatchesRegex("万科" + std::string(kMs)));
  EXPECT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(grid_.Cell(0, 0), "数量");
  EXPECT_EQ(grid_.Cell(27, 0), "金额");
  EXPECT_EQ(grid_.Cell(3, 1), "earlier");
}

TEST_F(PresentersInstallationTest, DailyBarsNewestFirstWithAndWithoutAdjustment) {
  std::string label = PresentBars("SZ000001", grid_, catalog_, true, 1, false);
  EXPECT_THAT(label, MatchesRegex(std::string(kName) + " 3" + kMs));
  EXPECT_EQ(grid_.RowCount(), 4);
  EXPECT_EQ(grid_.ColCount(), ColumnCount(kBarColumns));
  EXPECT_THAT(Row(grid_, 0, 8),
              ElementsAre("", "时间", "开盘", "最高", "最低", "收盘", "成交量", "成交额"));
  EXPECT_THAT(Row(grid_, 1, 8), ElementsAre("3", "2024-01-02", "10.3699998855591", "11", "9", "12",
                                            "3000", "123456"));
  EXPECT_THAT(Row(grid_, 3, 8), ElementsAre("1", "2023-12-31", "10.3699998855591", "11", "9", "10",
                                            "1000", "123456"));

  // Adjusted: the two days before the last record's date lose its dividend of 0.5.
  label = PresentBars("SZ000001", grid_, catalog_, true, 1, true);
  EXPECT_THAT(label, MatchesRegex(std::string(kName) + " 3" + kMs));
  // The bar on the record's own date keeps its 12; the earlier closes go from 11 to 10.5 and from
  // 10 to 9.5. The records of 2023-12-28 and 2023-12-29 precede the first bar and take nothing
  // off.
  EXPECT_EQ(grid_.Cell(5, 1), "12");
  EXPECT_EQ(grid_.Cell(5, 2), "10.5");
  EXPECT_EQ(grid_.Cell(5, 3), "9.5");
  EXPECT_EQ(grid_.Cell(3, 3), "10.5");
  EXPECT_EQ(grid_.Cell(6, 3), "1000");  // volumes are not adjusted

  // Unchecked again: the stored prices.
  PresentBars("SZ000001", grid_, catalog_, true, 1, false);
  // Turning the switch off brings 10 and 11 back, so adjusting must not change the bars the reader
  // holds.
  EXPECT_EQ(grid_.Cell(5, 3), "10");
  EXPECT_EQ(grid_.Cell(5, 2), "11");
}

TEST_F(PresentersInstallationTest, TheBarPresenterSetsTheSharedSwitch) {
  // A second stock taken before the presentations: its view of the switch shows that the setting
  // belongs to the catalog and not to the stock presented. The second request is for minute bars,
  // which set the switch as well.
  auto other = catalog_->FindStock("SZ000002");
  ASSERT_TRUE(other);
  PresentBars("SZ000001", grid_, catalog_, true, 1, true);
  EXPECT_TRUE(other->GetChuQuanEnabled());
  PresentBars("SZ000001", grid_, catalog_, false, 1, false);
  EXPECT_FALSE(other->GetChuQuanEnabled());
}

// Each request combines the stock's bars into one bar: three days, and today's ticks within one
// 15-minute or 2-minute interval.
TEST_F(PresentersInstallationTest, MultiPeriodRequestsShowTheCombinedBars) {
  struct Case {
    const char* name;
    bool daily;
    int32_t count;
  };
  const Case cases[] = {{"日线 3", true, 3}, {"分钟 15", false, 15}, {"分钟 2", false, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the grid back to four rows in each round, so the two rows expected below come from this
    // request and not from the round before.
    PresentTicks("SZ000001", grid_, catalog_);  // 4 rows, "数量" in the corner
    const std::string label = PresentBars("SZ000001", grid_, catalog_, c.daily, c.count, false);
    EXPECT_THAT(label, MatchesRegex(std::string(kName) + " 1" + kMs));
    EXPECT_EQ(grid_.RowCount(), 2);
    EXPECT_EQ(grid_.ColCount(), ColumnCount(kBarColumns));
    EXPECT_EQ(grid_.Cell(0, 0), "数量");
    EXPECT_EQ(grid_.Cell(7, 0), "成交额");
    EXPECT_EQ(grid_.Cell(0, 1), "1");
  }
}

TEST_F(PresentersInstallationTest, ExRights) {
  std::string label = PresentExRights("SZ000001", grid_, catalog_);
  // The record count follows the name directly, with neither a space nor an elapsed time.
  EXPECT_EQ(label, std::string(kName) + "3");
  EXPECT_EQ(grid_.RowCount(), 4);
  EXPECT_EQ(grid_.ColCount(), ColumnCount(kExRightsColumns));
  EXPECT_THAT(Row(grid_, 0, 5), ElementsAre("日期", "送股比例", "配股比例", "配股价格", "分红"));
  EXPECT_THAT(Row(grid_, 1, 5), ElementsAre("2023-12-28", "0.300000011920929", "0", "0", "0"));
  EXPECT_THAT(Row(grid_, 2, 5), ElementsAre("2023-12-29", "0", "0.5", "4", "0.25"));
  EXPECT_THAT(Row(grid_, 3, 5), ElementsAre("2024-01-02", "0", "0", "0", "0.5"));

  // The switch changes nothing here.
  const std::vector<std::string> before = Row(grid_, 3, 5);
  // Turned on at the catalog itself, since the ex-rights presenter does not set it. The records
  // must read as before.
  catalog_->GetChuQuanSwitch()->SetEnabled(1);
  EXPECT_EQ(PresentExRights("SZ000001", grid_, catalog_), label);
  EXPECT_EQ(Row(grid_, 3, 5), before);

  label = PresentExRights("SZ000002", grid_, catalog_);
  EXPECT_EQ(label, "万科0");
  EXPECT_EQ(grid_.RowCount(), 1);
  EXPECT_EQ(grid_.Cell(0, 1), "2023-12-28");  // hidden, kept
}

TEST_F(PresentersInstallationTest, FinanceAfterTicksKeepsColumnZero) {
  PresentTicks("SZ000001", grid_, catalog_);
  const std::string label = PresentFinance("SZ000001", grid_, catalog_);
  EXPECT_EQ(label, kName);
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(grid_.ColCount(), ColumnCount(kFinanceColumns));
  EXPECT_EQ(grid_.Cell(0, 0), "数量");
  EXPECT_EQ(grid_.Cell(0, 1), "3");
  // Column 0 still holds the newest tick's number. The report date stands before the update date.
  EXPECT_THAT(Row(grid_, 1, 6), ElementsAre("3", "20231231", "20240331", "19910403", "100", "101"));
  EXPECT_EQ(grid_.Cell(51, 1), "147");
  EXPECT_EQ(grid_.Cell(3, 2), "10.25");  // the second tick's price, below the new shape
}

TEST_F(PresentersInstallationTest, ANeverWrittenFinanceAreaShowsZeros) {
  PresentFinance("SZ000002", grid_, catalog_);
  for (int c = 1; c <= 51; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(grid_.Cell(c, 1), "0");
  }
}

// The date getters check the file only until the block is loaded; the first figure getter on
// every call. A new block thus shows its figures at once and its dates one presentation later.
TEST_F(PresentersInstallationTest, FinanceDatesFollowANewBlockOnePresentationLater) {
  PresentFinance("SZ000001", grid_, catalog_);
  // The block must be loaded by now; otherwise the date getters of the next presentation would
  // look at the file and show the new dates at once.
  ASSERT_EQ(grid_.Cell(2, 1), "20240331");

  // A copy of what was written, so the listing date and the figures not named here stay the same
  // in the new block.
  vavazav::test::FinanceData next = installation_.markets[0].stocks[0].finance;
  next.update_date = 20240630;
  next.report_date = 20240331;
  next.figures[0] = 0.5f;   // earnings per share, column 4
  next.figures[47] = 7.0f;  // column 51
  const auto bytes = vavazav::test::EncodeFinance(next);
  vavazav::test::PatchFile(written_.market_dir("SZ") + "/stkInfo60.dat",
                           vavazav::test::FinanceOffset(0), bytes.data(), bytes.size());

  PresentFinance("SZ000001", grid_, catalog_);
  // Columns are read from left to right: the dates come from the old block, then the getter of
  // column 4 notices the change and loads the new one, so 0.5 stands beside the old dates.
  EXPECT_THAT(Row(grid_, 1, 5), ElementsAre("", "20231231", "20240331", "19910403", "0.5"));
  EXPECT_EQ(grid_.Cell(51, 1), "7");

  PresentFinance("SZ000001", grid_, catalog_);
  EXPECT_THAT(Row(grid_, 1, 5), ElementsAre("", "20240331", "20240630", "19910403", "0.5"));
}

TEST_F(PresentersInstallationTest, ColumnWidthsOfTheRealGrid) {
  PresentBars("SZ000001", grid_, catalog_, true, 1, false);
  // "2024-01-02" (10 bytes) is wider than "时间" (6 bytes); "成交量" (9) wider than "3000" (4).
  EXPECT_EQ(grid_.ColWidth(1), 10 * 7 + 8);
  EXPECT_EQ(grid_.ColWidth(6), 9 * 7 + 8);
  PresentQuote("SZ000001", grid_, catalog_);
  // Column 0: the header cell kept from the bar grid (empty) and the empty data cell.
  EXPECT_EQ(grid_.ColWidth(0), 8);
  // 19 bytes give 19 * 7 + 8 = 141, so the column grew from the 78 that the bar dates needed.
  EXPECT_EQ(grid_.ColWidth(1), static_cast<int>(std::string("2024-01-02 15:00:00").size()) * 7 + 8);
}

TEST_F(PresentersInstallationTest, KeysThatNameNoStock) {
  // An unknown code, a known code under another market, an unknown market, an empty key and a
  // market without a code.
  const char* keys[] = {"SZ999999", "SH000001", "XX000001", "", "SZ"};
  PresentTicks("SZ000001", grid_, catalog_);
  // An equal revision afterwards shows that none of these calls touched the grid, which is
  // stronger than comparing some cells.
  const auto revision = grid_.Revision();
  for (const char* key : keys) {
    SCOPED_TRACE(key);
    const std::string expected = NoStockText(key);
    EXPECT_EQ(PresentQuote(key, grid_, catalog_), expected);
    EXPECT_EQ(PresentTicks(key, grid_, catalog_), expected);
    EXPECT_EQ(PresentBars(key, grid_, catalog_, true, 1, true), expected);
    EXPECT_EQ(PresentFinance(key, grid_, catalog_), expected);
    EXPECT_EQ(PresentExRights(key, grid_, catalog_), expected);
  }
  EXPECT_EQ(grid_.Revision(), revision);
  // Here the stock exists but a count of 0 names no series, hence the other text.
  EXPECT_EQ(PresentBars("SZ000001", grid_, catalog_, true, 0, false), NoDataText("SZ000001"));
  EXPECT_EQ(grid_.Revision(), revision);
}

}  // namespace
}  // namespace vavazav::view
