// The presenters over small in-memory readers: call order, grid shape and texts, labels, the
// width rule, cells left alone, failing reads and keys that name nothing.

#include "view/presenters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/errors.h"
#include "platform/text.h"
#include "tests/view/fakes.h"
#include "view/request.h"

namespace vavazav::view {
namespace {

using test::BytesTimesSeven;
using test::CallLog;
using test::FakeBars;
using test::FakeCatalog;
using test::FakeExRights;
using test::FakeFinance;
using test::FakeQuote;
using test::FakeStock;
using test::FakeTicks;
using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// Runs the presenters against fake readers that write their calls into one shared log, so a test
// can check the order of the calls as well as the grid and the label. A typical test adds a reader
// to the fake stock, fills the grid with marks, presents, and then looks at the new cells and at
// the marks that must survive. FailAt makes a chosen call throw, which shows how much of the grid
// was written before it. The last two tests check text functions alone and need no fixture.
constexpr char kKey[] = "SZ000001";

// Taken from the column tables, so the checks at the border follow a table that grows: column
// kQuoteCols is the first one outside the quote grid.
constexpr int kQuoteCols = ColumnCount(kQuoteColumns);
constexpr int kTickCols = ColumnCount(kTickColumns);
constexpr int kBarCols = ColumnCount(kBarColumns);
constexpr int kFinanceCols = ColumnCount(kFinanceColumns);
constexpr int kExRightsCols = ColumnCount(kExRightsColumns);
constexpr char kName[] = "平安银行";

// The calls that shape a presentation: finding the stock, taking and loading its reader,
// selecting a record, the switch and the name. Every other call reads a column.
bool IsStep(const std::string& call) {
  // These names are compared whole; a new step that is missing here would be counted as a column
  // read and change the numbers in the outlines.
  static const std::set<std::string> kSteps = {"FindStock",  "GetHq0",   "GetFenBi", "GetCw0",
                                               "GetChuQuan", "GetCount", "Refresh",  "GetName"};
  // Cuts off the arguments, so "GetDayhq(4)" is found as "GetDayhq". A call logged without a
  // parenthesis stays whole, which is why the calendar series, logged as "GetCalendarSeries:week",
  // is matched by its beginning.
  const std::string name = call.substr(0, call.find('('));
  return kSteps.count(name) > 0 || name == "GetDayhq" || name == "GetMin" ||
         name.starts_with("GetCalendarSeries") || name == "SetChuQuanEnabled" ||
         name == "SetChuQuanMode" || name == "SelectRecord";
}

// What a run of column reads folds into: "columns x N", or "columns(i) x N" when the run reads
// item i of an indexed reader.
std::string Columns(size_t n, int item = 0) {
  // Item numbers start at 1, so 0 can stand for a reader without an index: Columns(35) gives
  // "columns x 35" and Columns(27, 2) gives "columns(2) x 27".
  return std::string("columns") + (item > 0 ? "(" + std::to_string(item) + ")" : "") + " x " +
         std::to_string(n);
}

// The log with the steps as they are and each run of column reads folded into one entry, so
// that the order of the steps can be checked without listing every getter.
std::vector<std::string> Outline(const CallLog& log) {
  std::vector<std::string> out;
  std::string run_suffix;
  size_t run = 0;
  // Writes the run collected so far as one entry. Without the test for zero, two steps in a row
  // would get an empty run between them.
  const auto flush = [&] {
    if (run == 0) return;
    out.push_back("columns" + run_suffix + " x " + std::to_string(run));
    run = 0;
  };
  for (const std::string& call : log) {
    if (IsStep(call)) {
      flush();
      out.push_back(call);
      continue;
    }
    const size_t open = call.find('(');
    const std::string suffix = open == std::string::npos ? "" : call.substr(open);
    // A change of index ends the run even with no step between, so the reads of tick 1 and tick 2
    // become two entries. Reads of one item mixed with another's would show as many short runs.
    if (run > 0 && suffix != run_suffix) flush();
    run_suffix = suffix;
    ++run;
  }
  // The last run has no step after it that would write it out.
  flush();
  return out;
}

// Columns whose cell is read from the reader (the others show the record's number, or nothing).
template <typename Table>
size_t ReadColumns(const Table& table, bool first_is_not_read) {
  // Counts one getter call for each column that is read: the 36 quote columns give 35 calls, since
  // column 0 reads nothing. A getter called twice would break the outline.
  return table.size() - (first_is_not_read ? 1 : 0);
}

std::vector<std::string> Row(const StringGrid& grid, int row, int cols) {
  std::vector<std::string> out;
  for (int c = 0; c < cols; ++c) out.push_back(grid.Cell(c, row));
  return out;
}

// The values of tick k, counted from 1 for the oldest. k must stay below 10, because the date is
// built by putting one digit after "2024-01-0".
test::TickValues Tick(int k) {
  test::TickValues t;
  // The oldest tick has the longest time text: it widens its column.
  t.time = test::IsoSeconds(k == 1 ? "2024-01-02 09:30:01" : "2024-01-0" + std::to_string(k));
  t.trade_count = 10 * k;
  t.price = 10.23f + static_cast<float>(k);
  t.current_volume = 100.0f * static_cast<float>(k);
  // Odd ticks are buys and even ones sells, so neighbouring rows differ in the buy column.
  t.buy = k % 2 == 1;
  for (int j = 0; j < 5; ++j) {
    // The thousands name the tick, the tens the group and the last digit the level. Tick 3 has
    // 3010 as its first ask price and 3044 as its fifth bid volume, so a value in a wrong cell is
    // recognised at once.
    t.ask_price[j] = static_cast<float>(1000 * k + 10 + j);
    t.bid_price[j] = static_cast<float>(1000 * k + 20 + j);
    t.ask_volume[j] = static_cast<float>(1000 * k + 30 + j);
    t.bid_volume[j] = static_cast<float>(1000 * k + 40 + j);
  }
  // Not the sum of the current volumes: tick 3 has 1350 here and 300 there. The fake hands out
  // both as given, so a presenter that mixed them up would be seen.
  t.volume = 450.0f * static_cast<float>(k);
  t.amount = 0.5f * static_cast<float>(k);
  return t;
}

// The values of bar k, counted from 1 for the oldest and below 10 for the same reason as the
// ticks. Unlike a tick, a bar carries its time as finished text.
test::BarValues Bar(int k) {
  test::BarValues b;
  // The oldest bar has the longest time text and a middle bar the longest volume: both widen
  // their columns.
  b.time_text = k == 1 ? "2023-12-29 15:00:00" : "2024-01-0" + std::to_string(k);
  b.open = 10.37f + static_cast<float>(k);
  b.high = 20.0f + static_cast<float>(k);
  b.low = 5.0f + static_cast<float>(k);
  b.close = 15.0f + static_cast<float>(k);
  b.volume = k == 2 ? 123456789.0f : 1000.0f * static_cast<float>(k);
  b.amount = 1e5f * static_cast<float>(k);
  return b;
}

// The fake stock is reachable under kKey alone. Each Add method puts its fake into the stock and
// also returns it, so a test can tell it where to fail. Adding again replaces the reader of the
// same kind.
class PresentersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stock_ = std::make_shared<FakeStock>(&log_, kName);
    catalog_ = std::make_shared<FakeCatalog>(&log_, kKey, stock_);
    grid_.SetMeasurer(&measurer_);
  }

  // Nearly every field has a value of its own, so a column bound to the wrong getter shows a wrong
  // number. The four groups of five start at 11, 21, 31 and 41.
  std::shared_ptr<FakeQuote> AddQuote() {
    test::QuoteValues v;
    v.time = test::IsoSeconds("2024-01-02 15:00:00");
    v.precision = 3;
    v.close = 10.23f;
    v.open = 10.0f;
    v.current_volume = 5;
    for (int j = 0; j < 5; ++j) {
      v.ask_price[j] = static_cast<float>(11 + j);
      v.bid_price[j] = static_cast<float>(21 + j);
      v.ask_volume[j] = static_cast<float>(31 + j);
      v.bid_volume[j] = static_cast<float>(41 + j);
    }
    v.volume = 50;
    v.amount = 51;
    v.high = 52;
    v.low = 53;
    v.inside_volume = 54;
    v.outside_volume = 55;
    v.limit_up = 56;
    v.limit_down = 57;
    v.prev_close = 58;
    // No quote column shows the trade count; 99 in a cell would betray a wrong getter.
    v.trade_count = 99;
    auto quote = std::make_shared<FakeQuote>(&log_, v);
    stock_->quote = quote;
    return quote;
  }

  // With n = 0 the reader exists but is empty, which is not the same as a stock without a reader.
  std::shared_ptr<FakeTicks> AddTicks(int n) {
    std::vector<test::TickValues> ticks;
    for (int k = 1; k <= n; ++k) ticks.push_back(Tick(k));
    auto fake = std::make_shared<FakeTicks>(&log_, ticks);
    stock_->ticks = fake;
    return fake;
  }

  std::shared_ptr<FakeBars> AddBars(int n) {
    std::vector<test::BarValues> bars;
    for (int k = 1; k <= n; ++k) bars.push_back(Bar(k));
    auto fake = std::make_shared<FakeBars>(&log_, bars);
    stock_->bars = fake;
    return fake;
  }

  // Record k has the date 2020-0k-01, the ratio 0.3 * k and the second ratio k; its price and
  // dividend are the same in all records.
  std::shared_ptr<FakeExRights> AddExRights(int n) {
    std::vector<test::ExRightsValues> records;
    for (int k = 1; k <= n; ++k) {
      records.push_back({"2020-0" + std::to_string(k) + "-01", 0.3f * static_cast<float>(k),
                         static_cast<float>(k), 5.5f, 0.25f});
    }
    auto fake = std::make_shared<FakeExRights>(&log_, records);
    stock_->ex_rights = fake;
    return fake;
  }

  std::shared_ptr<FakeFinance> AddFinance() {
    std::array<float, 48> figures{};
    for (int k = 0; k < 48; ++k) figures[static_cast<size_t>(k)] = 100.0f + static_cast<float>(k);
    // The fake takes the update date first and the report date second, while the grid shows them
    // the other way round.
    auto fake = std::make_shared<FakeFinance>(
        &log_, std::array<std::string, 3>{"20240331", "20231231", "19910403"}, figures);
    stock_->finance = fake;
    return fake;
  }

  // Fills the grid with marks outside every presenter's reach, to see what is kept.
  void MarkGrid() {
    // 60 by 60 is larger than the widest table, finance with 52 columns, and than the few rows
    // presented here, so marks remain to the right of and below each result.
    grid_.SetRowCount(60);
    grid_.SetColCount(60);
    for (int r = 0; r < 60; ++r) {
      for (int c = 0; c < 60; ++c) grid_.SetCell(c, r, "old");
    }
  }

#if GTEST_USES_SIMPLE_RE
  // GoogleTest's own regular expressions (Windows) lack [...].
  std::string Ms() const { return " ms:\\d+"; }
#else
  std::string Ms() const { return " ms:[0-9]+"; }
#endif

  // The fakes hold the address of this log and the grid that of the measurer. Both are declared
  // before their users and so outlive them.
  CallLog log_;
  std::shared_ptr<FakeStock> stock_;
  std::shared_ptr<FakeCatalog> catalog_;
  BytesTimesSeven measurer_;
  StringGrid grid_;
};

// --- Order of calls ---------------------------------------------------------------------------

// The quote is handed out inside the timed span, the name taken after it, and Refresh comes
// before any getter.
TEST_F(PresentersTest, QuoteCallsInOrder) {
  AddQuote();
  PresentQuote(kKey, grid_, catalog_);
  // Because the refresh comes after the name, a read that fails there meets a grid whose headers
  // are already written; the test of the failing refresh relies on that.
  EXPECT_THAT(Outline(log_), ElementsAre("FindStock", "GetHq0", "GetName", "Refresh",
                                         Columns(ReadColumns(kQuoteColumns, true))));
}

// Loading is one GetCount before the rows; tick by tick, oldest first; the name last.
TEST_F(PresentersTest, TicksCallsInOrderNewestLast) {
  // Two ticks are enough to see that the first item read is the oldest, although it ends up in the
  // lowest row.
  AddTicks(2);
  PresentTicks(kKey, grid_, catalog_);
  const size_t read = ReadColumns(kTickColumns, true);  // column 0 is the tick's number
  EXPECT_THAT(Outline(log_), ElementsAre("FindStock", "GetFenBi", "GetCount", Columns(read, 1),
                                         Columns(read, 2), "GetName"));
}

// The switch is set through the stock before the series is taken and loaded.
TEST_F(PresentersTest, BarsCallsInOrder) {
  // The fields with defaults describe the forward case, so the first three rows can leave them
  // out. The mode call is compared only when the case adjusts, hence the empty texts in the
  // others.
  struct Case {
    const char* name;
    bool daily, adjust;
    int32_t count;
    const char* switch_call;
    const char* series_call;
    data::AdjustMode direction = data::AdjustMode::kForward;
    const char* mode_call = "SetChuQuanMode(forward)";
    std::optional<data::CalendarPeriod> period = std::nullopt;
  };
  const Case cases[] = {
      {"daily adjusted", true, true, 1, "SetChuQuanEnabled(true)", "GetDayhq(1)"},
      {"daily plain", true, false, 4, "SetChuQuanEnabled(false)", "GetDayhq(4)"},
      {"minute", false, true, 5, "SetChuQuanEnabled(true)", "GetMin(5)"},
      {"daily backward", true, true, 3, "SetChuQuanEnabled(true)", "GetDayhq(3)",
       data::AdjustMode::kBackward, "SetChuQuanMode(backward)"},
      {"minute backward", false, true, 15, "SetChuQuanEnabled(true)", "GetMin(15)",
       data::AdjustMode::kBackward, "SetChuQuanMode(backward)"},
      // A calendar period replaces the count of daily bars; minute bars have none.
      {"week", true, false, 1, "SetChuQuanEnabled(false)", "GetCalendarSeries:week",
       data::AdjustMode::kForward, "", data::CalendarPeriod::kWeek},
      {"year backward", true, true, 1, "SetChuQuanEnabled(true)", "GetCalendarSeries:year",
       data::AdjustMode::kBackward, "SetChuQuanMode(backward)", data::CalendarPeriod::kYear},
      {"minute ignores a period", false, false, 30, "SetChuQuanEnabled(false)", "GetMin(30)",
       data::AdjustMode::kForward, "", data::CalendarPeriod::kMonth},
  };
  // With the switch on, the direction follows at once (forward unless asked otherwise).
  const size_t read = ReadColumns(kBarColumns, true);  // column 0 is the bar's number
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The log grows over the whole test, so each case has to start with an empty one.
    log_.clear();
    AddBars(2);
    PresentBars(kKey, grid_, catalog_, c.daily, c.count, c.adjust, c.direction, c.period);
    std::vector<std::string> outline = Outline(log_);
    // The mode call stands at index 2 when the request adjusts. It is checked here and then taken
    // out, so that one expectation below serves both kinds of case. Without adjustment nothing is
    // taken out, and a mode call would make that expectation fail.
    if (c.adjust) {
      ASSERT_GE(outline.size(), 3u);
      EXPECT_EQ(outline[2], c.mode_call);
      outline.erase(outline.begin() + 2);
      EXPECT_EQ(stock_->mode, c.direction);
    }
    // Row by row, oldest bar first.
    EXPECT_THAT(outline, ElementsAre("FindStock", c.switch_call, c.series_call, "GetCount",
                                     Columns(read, 1), Columns(read, 2), "GetName"));
  }
}

TEST_F(PresentersTest, FinanceCallsTheGettersInColumnOrderAndNeverRefreshes) {
  AddFinance();
  PresentFinance(kKey, grid_, catalog_);
  EXPECT_THAT(Outline(log_), ElementsAre("FindStock", "GetCw0",
                                         Columns(ReadColumns(kFinanceColumns, true)), "GetName"));
  // The report period before the update date, the reverse of their file order.
  ASSERT_GE(log_.size(), 5u);
  // The first two entries are FindStock and GetCw0, so the getters begin at index 2.
  EXPECT_THAT(std::vector<std::string>(log_.begin() + 2, log_.begin() + 5),
              ElementsAre("GetReportDateText", "GetUpdateDateText", "GetListingDateText"));
  // Outline does not know these two names and would fold them into the column reads, so they are
  // looked for by name in the raw log.
  for (const std::string& call : log_) {
    EXPECT_NE(call, "ReadBlock");
    EXPECT_NE(call, "RefreshIfChanged");
  }
}

// Each record is selected before its columns are read; the name last.
TEST_F(PresentersTest, ExRightsCallsInOrder) {
  // The getters of a record take no index and read whichever record was selected last. A selection
  // made too late would show the previous record's values.
  AddExRights(2);
  PresentExRights(kKey, grid_, catalog_);
  const size_t read = ReadColumns(kExRightsColumns, false);
  EXPECT_THAT(Outline(log_),
              ElementsAre("FindStock", "GetChuQuan", "GetCount", "SelectRecord(1)", Columns(read),
                          "SelectRecord(2)", Columns(read), "GetName"));
}

// --- One dispatch ----------------------------------------------------------------------------

// Each kind reaches its presenter, and the bar kinds hand their count and switch to the stock in
// the places the stock expects them (a swap of the Boolean and integer arguments would compile).
TEST_F(PresentersTest, ARequestRunsThePresenterOfItsKind) {
  AddQuote();
  AddTicks(1);
  AddBars(1);
  AddExRights(1);
  AddFinance();
  // The kinds that take no count get 7 and an adjustment anyway, to show that neither reaches the
  // stock.
  struct Case {
    Request request;
    const char* reader_call;  // the stock's call that hands out the reader
    int cols;
  };
  const Case cases[] = {
      {{Kind::kQuote, kKey, 7, true}, "GetHq0", kQuoteCols},
      {{Kind::kTicks, kKey, 7, true}, "GetFenBi", kTickCols},
      {{Kind::kDay, kKey, 4, true}, "GetDayhq(4)", kBarCols},
      {{Kind::kDay, kKey, 1, false}, "GetDayhq(1)", kBarCols},
      {{Kind::kMinute, kKey, 5, true}, "GetMin(5)", kBarCols},
      {{Kind::kFinance, kKey, 7, true}, "GetCw0", kFinanceCols},
      {{Kind::kExRights, kKey, 7, true}, "GetChuQuan", kExRightsCols},
      {{Kind::kDividends, kKey, 7, true}, "GetChuQuan", 7},
      // The direction and the period reach the stock too.
      {{Kind::kDay, kKey, 2, true, data::AdjustMode::kBackward}, "GetDayhq(2)", kBarCols},
      {{Kind::kMinute, kKey, 15, true, data::AdjustMode::kBackward}, "GetMin(15)", kBarCols},
      {{Kind::kDay, kKey, 1, true, data::AdjustMode::kBackward, data::CalendarPeriod::kMonth},
       "GetCalendarSeries:month",
       kBarCols},
      {{Kind::kDay, kKey, 1, false, data::AdjustMode::kForward, data::CalendarPeriod::kQuarter},
       "GetCalendarSeries:quarter",
       kBarCols},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reader_call);
    log_.clear();
    // The switch starts opposite to the request. A bar request must therefore change it, and a
    // request of another kind is caught if it touches it.
    stock_->enabled = !c.request.adjust;
    Present(c.request, catalog_, grid_);
    const std::vector<std::string> outline = Outline(log_);
    ASSERT_GE(outline.size(), 2u);
    EXPECT_EQ(outline[0], "FindStock");
    if (IsBarKind(c.request.kind)) {
      EXPECT_EQ(outline[1],
                c.request.adjust ? "SetChuQuanEnabled(true)" : "SetChuQuanEnabled(false)");
      // Index 3 when adjusting, because the call that sets the direction comes between the switch
      // and the series.
      EXPECT_EQ(outline[c.request.adjust ? 3 : 2], c.reader_call);
      if (c.request.adjust) {
        EXPECT_EQ(stock_->mode, c.request.direction);
      }
    } else {
      EXPECT_EQ(outline[1], c.reader_call);
      // Only the bar presenter touches the switch.
      EXPECT_EQ(stock_->enabled, !c.request.adjust);
    }
    // The column count tells which presenter ran where the reader call does not: ex-rights and
    // dividends both take GetChuQuan, but one shows 5 columns and the other 7.
    EXPECT_EQ(grid_.ColCount(), c.cols);
  }
}

// --- Grids and labels ---------------------------------------------------------------------------

TEST_F(PresentersTest, QuoteGrid) {
  AddQuote();
  MarkGrid();
  const std::string label = PresentQuote(kKey, grid_, catalog_);

  EXPECT_THAT(label, MatchesRegex(std::string(kName) + Ms()));
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(grid_.ColCount(), kQuoteCols);
  // The header of column 0 is not written and keeps its mark, whereas the data cell below it is
  // emptied.
  EXPECT_THAT(
      Row(grid_, 0, kQuoteCols),
      ElementsAre("old", "时间", "收盘价", "开盘价", "精度", "现手数", "卖出价1", "卖出价2",
                  "卖出价3", "卖出价4", "卖出价5", "买入价1", "买入价2", "买入价3", "买入价4",
                  "买入价5", "卖出量1", "卖出量2", "卖出量3", "卖出量4", "卖出量5", "买入量1",
                  "买入量2", "买入量3", "买入量4", "买入量5", "总手", "金额", "最高价", "最低价",
                  "内盘", "外盘", "开盘价", "涨停价", "跌停价", "昨收"));
  // A precision of 3 is shown in column 4 but does not shorten 10.2299995422363. The opening price
  // of 10 stands in column 3 and again in column 32.
  EXPECT_THAT(Row(grid_, 1, kQuoteCols),
              ElementsAre("", "2024-01-02 15:00:00", "10.2299995422363", "10", "3", "5", "11", "12",
                          "13", "14", "15", "21", "22", "23", "24", "25", "31", "32", "33", "34",
                          "35", "41", "42", "43", "44", "45", "50", "51", "52", "53", "54", "55",
                          "10", "56", "57", "58"));
  // Outside the new shape nothing was cleared.
  EXPECT_EQ(grid_.Cell(kQuoteCols, 0), "old");
  EXPECT_EQ(grid_.Cell(0, 2), "old");
}

TEST_F(PresentersTest, TickGridNewestFirst) {
  AddTicks(3);
  MarkGrid();
  const std::string label = PresentTicks(kKey, grid_, catalog_);

  EXPECT_THAT(label, MatchesRegex(std::string(kName) + Ms()));
  EXPECT_EQ(grid_.RowCount(), 4);
  EXPECT_EQ(grid_.ColCount(), kTickCols);
  EXPECT_THAT(
      Row(grid_, 0, kTickCols),
      ElementsAre("数量", "时间", "笔数", "最新价", "现手", "买入", "卖出价1", "卖出价2", "卖出价3",
                  "卖出价4", "卖出价5", "买入价1", "买入价2", "买入价3", "买入价4", "买入价5",
                  "卖出量1", "卖出量2", "卖出量3", "卖出量4", "卖出量5", "买入量1", "买入量2",
                  "买入量3", "买入量4", "买入量5", "总手", "金额"));
  // Tick 3 traced through: 10 * 3 trades, 10.23 + 3 as a float with 15 significant digits, 100 * 3
  // as current volume, and -1 for a buy.
  EXPECT_THAT(
      Row(grid_, 1, kTickCols),
      ElementsAre("3", "2024-01-03", "30", "13.2299995422363", "300", "-1", "3010", "3011", "3012",
                  "3013", "3014", "3020", "3021", "3022", "3023", "3024", "3030", "3031", "3032",
                  "3033", "3034", "3040", "3041", "3042", "3043", "3044", "1350", "1.5"));
  // With three ticks, row r shows tick 4 - r, so row 2 has tick 2 and row 3 the oldest.
  EXPECT_EQ(grid_.Cell(0, 2), "2");
  EXPECT_EQ(grid_.Cell(5, 2), "0");  // tick 2 is a sell
  EXPECT_EQ(grid_.Cell(0, 3), "1");
  EXPECT_EQ(grid_.Cell(1, 3), "2024-01-02 09:30:01");
  EXPECT_EQ(grid_.Cell(5, 3), "-1");
  EXPECT_EQ(grid_.Cell(kTickCols, 1), "old");
  EXPECT_EQ(grid_.Cell(0, 4), "old");
}

TEST_F(PresentersTest, BarGridNewestFirstKeepsTheCorner) {
  AddBars(3);
  MarkGrid();
  grid_.SetCell(0, 0, "数量");  // as a tick presentation left it
  const std::string label = PresentBars(kKey, grid_, catalog_, true, 1, false);

  EXPECT_THAT(label, MatchesRegex(std::string(kName) + " 3" + Ms()));
  EXPECT_EQ(grid_.RowCount(), 4);
  EXPECT_EQ(grid_.ColCount(), kBarCols);
  EXPECT_THAT(Row(grid_, 0, kBarCols),
              ElementsAre("数量", "时间", "开盘", "最高", "最低", "收盘", "成交量", "成交额"));
  // Bar 3 gives 10.37 + 3, 20 + 3, 5 + 3 and 15 + 3; the volume of 3000 and the amount of 300000
  // are written without grouping or exponent.
  EXPECT_THAT(Row(grid_, 1, kBarCols), ElementsAre("3", "2024-01-03", "13.3699998855591", "23", "8",
                                                   "18", "3000", "300000"));
  EXPECT_THAT(Row(grid_, 3, kBarCols), ElementsAre("1", "2023-12-29 15:00:00", "11.3699998855591",
                                                   "21", "6", "16", "1000", "100000"));
  EXPECT_EQ(grid_.Cell(8, 1), "old");
}

// The style travels with each request: two requests of one process, presented in turn, each get
// their own texts, and nothing of one is left for the other.
TEST_F(PresentersTest, EachRequestWritesInItsOwnStyle) {
  AddBars(3);
  Request exact{Kind::kDay, kKey};
  Request german{Kind::kDay, kKey};
  // The short number style with a decimal comma, and a time pattern without seconds:
  // 11.3699998855591 becomes "11,37" and 15:00:00 becomes "15.00". Whole numbers look the same in
  // both styles.
  german.style = {platform::NumberStyle::kShort, {"%d.%m.%Y", "%-H.%M", ','}};
  // In the second round the exact request follows the German one, so a style left behind by it
  // would be seen as well.
  for (int round = 0; round < 2; ++round) {
    StringGrid a, b;
    Present(exact, catalog_, a);
    Present(german, catalog_, b);
    EXPECT_THAT(Row(a, 3, kBarCols), ElementsAre("1", "2023-12-29 15:00:00", "11.3699998855591",
                                                 "21", "6", "16", "1000", "100000"));
    EXPECT_THAT(Row(b, 3, kBarCols),
                ElementsAre("1", "29.12.2023 15.00", "11,37", "21", "6", "16", "1000", "100000"));
  }
}

// Records that no adjustment can use are named once in the label, and only when the bars are
// adjusted (unadjusted bars use no record).
TEST_F(PresentersTest, BarLabelNamesSkippedExRightsRecordsWhenAdjusting) {
  AddBars(2);
  const std::string note = " (跳过2条无效除权记录)";
  for (const auto& [adjust, direction, skipped, noted] :
       std::vector<std::tuple<bool, data::AdjustMode, int32_t, bool>>{
           {true, data::AdjustMode::kForward, 2, true},
           {true, data::AdjustMode::kBackward, 2, true},
           {false, data::AdjustMode::kForward, 2, false},
           {true, data::AdjustMode::kForward, 0, false}}) {
    SCOPED_TRACE(std::to_string(adjust) + " " + std::to_string(skipped));
    stock_->skipped_ex_rights = skipped;
    const std::string label = PresentBars(kKey, grid_, catalog_, true, 1, adjust, direction);
    EXPECT_EQ(label.ends_with(note), noted) << label;
    // Cuts the note off before matching. The rest must be the plain label with its two bars, which
    // a second copy of the note would break.
    EXPECT_THAT(label.substr(0, label.size() - (noted ? note.size() : 0)),
                MatchesRegex(std::string(kName) + " 2" + Ms()));
  }
}

TEST_F(PresentersTest, FinanceGrid) {
  AddFinance();
  MarkGrid();
  const std::string label = PresentFinance(kKey, grid_, catalog_);

  EXPECT_EQ(label, kName);
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(grid_.ColCount(), kFinanceCols);
  // Finance writes neither cell of column 0, unlike the quote, which empties its data cell.
  EXPECT_EQ(grid_.Cell(0, 0), "old");
  EXPECT_EQ(grid_.Cell(0, 1), "old");
  const std::vector<std::pair<std::string, std::string>> first_columns = {
      {"报告期", "20231231"}, {"更新日期", "20240331"}, {"上市日期", "19910403"}};
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(grid_.Cell(c, 0), first_columns[static_cast<size_t>(c - 1)].first);
    EXPECT_EQ(grid_.Cell(c, 1), first_columns[static_cast<size_t>(c - 1)].second);
  }
  // Columns 4 to the last show figures 1 to 48 in file order (the fake gives figure k the value
  // 99 + k).
  for (int c = 4; c < kFinanceCols; ++c) {
    SCOPED_TRACE(c);
    // Column 4 shows figure 1 with the value 100, and column 51 shows figure 48 with the value
    // 147.
    EXPECT_EQ(grid_.Cell(c, 1), platform::IntText(99 + (c - 3)));
  }
  EXPECT_EQ(grid_.Cell(4, 0), "每股收益");
  EXPECT_EQ(grid_.Cell(14, 0), "调整每股净资产");
  EXPECT_EQ(grid_.Cell(38, 0), "A股");
  EXPECT_EQ(grid_.Cell(kFinanceCols - 1, 0), "优先股或其它");
  EXPECT_EQ(grid_.Cell(kFinanceCols, 0), "old");
  EXPECT_EQ(grid_.Cell(1, 2), "old");
}

TEST_F(PresentersTest, ExRightsGrid) {
  AddExRights(3);
  MarkGrid();
  const std::string label = PresentExRights(kKey, grid_, catalog_);

  EXPECT_EQ(label, std::string(kName) + "3");
  EXPECT_EQ(grid_.RowCount(), 4);
  EXPECT_EQ(grid_.ColCount(), kExRightsCols);
  EXPECT_THAT(Row(grid_, 0, kExRightsCols),
              ElementsAre("日期", "送股比例", "配股比例", "配股价格", "分红"));
  // Records are shown oldest first, unlike ticks and bars: record 1 is in row 1. In row 3 the
  // ratio is 0.3 * 3 computed in float, which reads 0.900000035762787.
  EXPECT_THAT(Row(grid_, 1, kExRightsCols),
              ElementsAre("2020-01-01", "0.300000011920929", "1", "5.5", "0.25"));
  EXPECT_THAT(Row(grid_, 3, kExRightsCols),
              ElementsAre("2020-03-01", "0.900000035762787", "3", "5.5", "0.25"));
  EXPECT_EQ(grid_.Cell(5, 1), "old");
  EXPECT_EQ(grid_.Cell(0, 4), "old");
}

TEST_F(PresentersTest, EmptySeriesShowTheHeaderRowOnly) {
  // The closure adds its own reader before presenting, so the cases do not depend on what an
  // earlier one left in the stock.
  struct Case {
    const char* name;
    std::function<std::string()> present;
    int cols;
    std::string label;  // a regular expression
  };
  const Case cases[] = {
      {"ticks",
       [&] {
         AddTicks(0);
         return PresentTicks(kKey, grid_, catalog_);
       },
       kTickCols, std::string(kName) + Ms()},
      {"bars",
       [&] {
         AddBars(0);
         return PresentBars(kKey, grid_, catalog_, true, 3, true);
       },
       kBarCols, std::string(kName) + " 0" + Ms()},
      {"ex-rights",
       [&] {
         AddExRights(0);
         return PresentExRights(kKey, grid_, catalog_);
       },
       kExRightsCols, std::string(kName) + "0"},
      {"no ex-rights reader",
       [&] {
         // Without an ex-rights reader the result is the same as with no records. Quote, ticks,
         // bars and finance differ here: without their reader they return the no-data text and
         // leave the grid alone.
         stock_->ex_rights = nullptr;
         return PresentExRights(kKey, grid_, catalog_);
       },
       kExRightsCols, std::string(kName) + "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkGrid();
    EXPECT_THAT(c.present(), MatchesRegex(c.label));
    EXPECT_EQ(grid_.RowCount(), 1);
    EXPECT_EQ(grid_.ColCount(), c.cols);
    // Together with the next check this shows that the header row was written and the old first
    // data row was not.
    EXPECT_NE(grid_.Cell(1, 0), "old");
    EXPECT_EQ(grid_.Cell(1, 1), "old");  // hidden, not cleared
  }
}

// Each column is as wide as its widest text (7 px per byte here) plus 8, so no value is cut: a
// longer text in an older row widens the column too.
TEST_F(PresentersTest, ColumnWidthsFitTheWidestTextOfTheColumn) {
  struct Case {
    const char* name;
    std::function<std::string()> present;
    int last_col;
    bool long_last_row;  // column 1 of the last row is wider than rows 0 and 1
  };
  const Case cases[] = {
      {"quote",
       [&] {
         AddQuote();
         return PresentQuote(kKey, grid_, catalog_);
       },
       kQuoteCols - 1, false},
      {"ticks",
       [&] {
         AddTicks(3);
         return PresentTicks(kKey, grid_, catalog_);
       },
       kTickCols - 1, true},
      {"bars",
       [&] {
         AddBars(3);
         return PresentBars(kKey, grid_, catalog_, false, 1, false);
       },
       kBarCols - 1, true},
      {"finance",
       [&] {
         AddFinance();
         return PresentFinance(kKey, grid_, catalog_);
       },
       kFinanceCols - 1, false},
      {"ex-rights",
       [&] {
         AddExRights(3);
         return PresentExRights(kKey, grid_, catalog_);
       },
       kExRightsCols - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkGrid();
    // A width that none of the presenters chose, so a column left alone can be told from one that
    // was measured.
    for (int col = 0; col < 60; ++col) grid_.SetColWidth(col, 64);
    c.present();
    for (int col = 0; col <= c.last_col; ++col) {
      SCOPED_TRACE(col);
      size_t widest = 0;
      // Runs over the visible rows alone; the marks below the new shape do not count. A mark
      // inside it does: the kept "old" in the corner of the quote grid gives 3 * 7 + 8 = 29.
      for (int row = 0; row < grid_.RowCount(); ++row) {
        widest = std::max(widest, grid_.Cell(col, row).size());
      }
      EXPECT_EQ(grid_.ColWidth(col), static_cast<int>(widest) * 7 + 8);
    }
    EXPECT_EQ(grid_.ColWidth(c.last_col + 1), 64);
    if (c.long_last_row) {
      const int last = grid_.RowCount() - 1;
      // Makes sure the sample really has the longer text at the bottom: 19 bytes with a clock time
      // against 10 for the newest date. Otherwise the width check would prove nothing about older
      // rows.
      ASSERT_GT(grid_.Cell(1, last).size(), grid_.Cell(1, 1).size());
      EXPECT_EQ(grid_.ColWidth(1), static_cast<int>(grid_.Cell(1, last).size()) * 7 + 8);
    }
  }
}

TEST_F(PresentersTest, AWiderLabelOrAWiderValueSetsTheFinanceColumn) {
  AddFinance();
  PresentFinance(kKey, grid_, catalog_);
  // The label "调整每股净资产" (21 bytes) over the value "110".
  EXPECT_EQ(grid_.Cell(14, 1), "110");
  EXPECT_EQ(grid_.ColWidth(14), 21 * 7 + 8);

  // A long number under the short label "总资产" (9 bytes, column 15).
  std::array<float, 48> figures{};
  // A power of two is exact in a float, so the cell shows all 13 digits. They need 13 * 7 + 8 = 99
  // pixels, where the label alone would need 71.
  figures[11] = 1099511627776.0f;  // 2^40 as total assets, figure 12 in file order
  stock_->finance =
      std::make_shared<FakeFinance>(&log_, std::array<std::string, 3>{"1", "2", "3"}, figures);
  PresentFinance(kKey, grid_, catalog_);
  EXPECT_EQ(grid_.Cell(15, 1), "1099511627776");
  EXPECT_EQ(grid_.ColWidth(15), 13 * 7 + 8);
}

TEST_F(PresentersTest, ExRightsIgnoreTheSwitch) {
  AddExRights(2);
  stock_->enabled = false;
  PresentExRights(kKey, grid_, catalog_);
  const std::vector<std::string> off = Row(grid_, 1, kExRightsCols);
  stock_->enabled = true;
  // Leaves just the calls made with the switch on. The search for "ChuQuanEnabled" then finds a
  // read of the switch as well as a write.
  log_.clear();
  PresentExRights(kKey, grid_, catalog_);
  EXPECT_EQ(Row(grid_, 1, kExRightsCols), off);
  for (const std::string& call : log_) EXPECT_EQ(call.find("ChuQuanEnabled"), std::string::npos);
}

// --- Failing reads ----------------------------------------------------------------------------

TEST_F(PresentersTest, AFailingQuoteRefreshLeavesShapeAndHeadersOverTheOldDataRow) {
  auto quote = AddQuote();
  MarkGrid();
  quote->FailAt("Refresh");
  // The shape and the headers are set before the refresh and the data row after it, so the error
  // leaves new headers above the old values.
  EXPECT_THROW(PresentQuote(kKey, grid_, catalog_), platform::StreamReadError);
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(grid_.ColCount(), kQuoteCols);
  EXPECT_EQ(grid_.Cell(0, 0), "old");
  EXPECT_EQ(grid_.Cell(1, 0), "时间");
  EXPECT_EQ(grid_.Cell(kQuoteCols - 1, 0), "昨收");
  EXPECT_EQ(grid_.Cell(0, 1), "old");
  EXPECT_EQ(grid_.Cell(kQuoteCols - 1, 1), "old");
}

TEST_F(PresentersTest, AFailingLoadLeavesTheGridUntouched) {
  struct Case {
    const char* name;
    std::function<void()> present;
  };
  const Case cases[] = {
      {"ticks",
       [&] {
         // The failing call is the one that loads the series. It runs before the grid is shaped,
         // which is why nothing at all may change.
         AddTicks(3)->FailAt("GetCount");
         PresentTicks(kKey, grid_, catalog_);
       }},
      {"bars",
       [&] {
         AddBars(3)->FailAt("GetCount");
         PresentBars(kKey, grid_, catalog_, true, 1, true);
       }},
      {"ex-rights",
       [&] {
         AddExRights(3)->FailAt("GetCount");
         PresentExRights(kKey, grid_, catalog_);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MarkGrid();
    // Taken after marking, since the marks themselves are changes to the grid.
    const auto revision = grid_.Revision();
    EXPECT_THROW(c.present(), platform::StreamReadError);
    EXPECT_EQ(grid_.Revision(), revision);
  }
  // The switch stays as the bar presenter set it.
  EXPECT_TRUE(stock_->enabled);
}

TEST_F(PresentersTest, AFailingFinanceGetterStopsAtItsColumn) {
  // Header and value are written column by column. Column 16 is therefore complete, column 17 has
  // its header but not its value, and column 18 has neither.
  AddFinance()->FailAt("GetFixedAssets");  // column 17
  MarkGrid();
  EXPECT_THROW(PresentFinance(kKey, grid_, catalog_), platform::StreamReadError);
  EXPECT_EQ(grid_.RowCount(), 2);
  EXPECT_EQ(grid_.ColCount(), kFinanceCols);
  EXPECT_EQ(grid_.Cell(16, 0), "流动资产");
  EXPECT_EQ(grid_.Cell(16, 1), "112");
  EXPECT_EQ(grid_.Cell(17, 0), "固定资产");
  EXPECT_EQ(grid_.Cell(17, 1), "old");
  EXPECT_EQ(grid_.Cell(18, 0), "old");
  EXPECT_EQ(grid_.ColWidth(17), 64);  // widths come last
}

// --- Keys that name nothing -------------------------------------------------------------------

TEST_F(PresentersTest, NoStockNoCatalogNoReaderLeaveTheGridAlone) {
  AddQuote();
  AddTicks(1);
  AddBars(1);
  AddExRights(1);
  AddFinance();
  const std::shared_ptr<IZongLi> none;
  struct Case {
    const char* name;
    std::function<std::string()> present;
    std::string label;
  };
  const std::string unknown = "SZ999999";
  // An unknown key or a missing catalog gives the text for no stock; a known stock with a count
  // below 1 or without the reader gives the text for no data. The last four cases remove a reader
  // for good, but each removes a different one, so they do not disturb each other.
  const Case cases[] = {
      {"quote, unknown key", [&] { return PresentQuote(unknown, grid_, catalog_); },
       "无此股票：SZ999999"},
      {"ticks, unknown key", [&] { return PresentTicks(unknown, grid_, catalog_); },
       "无此股票：SZ999999"},
      {"bars, unknown key", [&] { return PresentBars(unknown, grid_, catalog_, true, 1, true); },
       "无此股票：SZ999999"},
      {"finance, unknown key", [&] { return PresentFinance(unknown, grid_, catalog_); },
       "无此股票：SZ999999"},
      {"ex-rights, unknown key", [&] { return PresentExRights(unknown, grid_, catalog_); },
       "无此股票：SZ999999"},
      {"quote, no catalog", [&] { return PresentQuote(kKey, grid_, none); }, "无此股票：SZ000001"},
      {"ticks, no catalog", [&] { return PresentTicks(kKey, grid_, none); }, "无此股票：SZ000001"},
      {"bars, no catalog", [&] { return PresentBars(kKey, grid_, none, false, 1, false); },
       "无此股票：SZ000001"},
      {"finance, no catalog", [&] { return PresentFinance(kKey, grid_, none); },
       "无此股票：SZ000001"},
      {"ex-rights, no catalog", [&] { return PresentExRights(kKey, grid_, none); },
       "无此股票：SZ000001"},
      {"daily bars, count 0", [&] { return PresentBars(kKey, grid_, catalog_, true, 0, false); },
       "无此数据：SZ000001"},
      {"daily bars, count -1", [&] { return PresentBars(kKey, grid_, catalog_, true, -1, false); },
       "无此数据：SZ000001"},
      {"no quote",
       [&] {
         stock_->quote = nullptr;
         return PresentQuote(kKey, grid_, catalog_);
       },
       "无此数据：SZ000001"},
      {"no ticks",
       [&] {
         stock_->ticks = nullptr;
         return PresentTicks(kKey, grid_, catalog_);
       },
       "无此数据：SZ000001"},
      {"no finance",
       [&] {
         stock_->finance = nullptr;
         return PresentFinance(kKey, grid_, catalog_);
       },
       "无此数据：SZ000001"},
      {"no minute series",
       [&] {
         stock_->bars = nullptr;
         return PresentBars(kKey, grid_, catalog_, false, 1, false);
       },
       "无此数据：SZ000001"},
  };
  MarkGrid();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Read anew for each case, so a failure names the case that touched the grid.
    const auto revision = grid_.Revision();
    EXPECT_EQ(c.present(), c.label);
    EXPECT_EQ(grid_.Revision(), revision);
  }
}

TEST(ElapsedMsTextTest, RoundsToNearestTiesToEvenAndDropsTheSign) {
  using std::chrono::duration_cast;
  using std::chrono::microseconds;
  using std::chrono::steady_clock;
  struct Case {
    int64_t us;
    const char* text;
  };
  // Halves go to the even neighbour: 500 microseconds give 0, 1500 and 2500 both give 2, and 3500
  // gives 4. One microsecond more than a half rounds up. The sign is dropped after the same rule,
  // so -2500 gives 2. The last value is a whole day, whose microseconds do not fit into 32 bits.
  const Case cases[] = {{0, "0"},     {400, "0"},   {500, "0"},  {501, "1"},
                        {1500, "2"},  {2500, "2"},  {3500, "4"}, {16000, "16"},
                        {-3500, "4"}, {-2500, "2"}, {-600, "1"}, {86400000000, "86400000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.us);
    EXPECT_EQ(ElapsedMsText(duration_cast<steady_clock::duration>(microseconds(c.us))), c.text);
  }
}

// The words the window's title and the chart's give to a request: the adjustment's direction
// only for bars, whatever the check box says for the other kinds.
TEST(RequestTextTest, NamesKindPeriodAndDirection) {
  using data::AdjustMode;
  using data::CalendarPeriod;
  struct Case {
    Request request;
    const char* text;
  };
  // A count of 1 is left out for daily bars but written for minute bars. A calendar period takes
  // the place of the count, and the direction appears only when a bar request adjusts: the quarter
  // case asks for backward without adjusting and shows none.
  const Case cases[] = {
      {{Kind::kQuote, "SZ000001", 1, true}, "最新行情"},
      {{Kind::kTicks, "SZ000001", 1, true}, "分笔"},
      {{Kind::kExRights, "SZ000001"}, "除权"},
      {{Kind::kFinance, "SZ000001"}, "财务"},
      {{Kind::kDividends, "SZ000001", 1, true}, "分红送配"},
      {{Kind::kDay, "SZ000001"}, "日线"},
      {{Kind::kDay, "SZ000001", 5, true}, "5日线 (前复权)"},
      {{Kind::kDay, "SZ000001", 1, true, AdjustMode::kBackward, CalendarPeriod::kWeek},
       "周线 (后复权)"},
      {{Kind::kDay, "SZ000001", 1, false, AdjustMode::kBackward, CalendarPeriod::kQuarter}, "季线"},
      {{Kind::kMinute, "SZ000001", 15, true, AdjustMode::kBackward}, "15分钟 (后复权)"},
      {{Kind::kMinute, "SZ000001"}, "1分钟"},
  };
  for (const Case& c : cases) EXPECT_EQ(RequestText(c.request), c.text);
}

}  // namespace
}  // namespace vavazav::view
