// The texts a style asks for beyond the number style: prices with the stock's decimals, grouped
// volumes and amounts, yyyymmdd finance dates as dates; and none of them when it does not ask.

#include "view/column_roles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::view {
namespace {

using vavazav::test::BarData;
using vavazav::test::Installation;
using vavazav::test::MarketData;
using vavazav::test::StockData;
using vavazav::test::TempDir;
using vavazav::test::TickData;

// Writes an installation with two stocks to a temporary directory, opens it as a catalog, presents
// it into string grids and compares the cell texts. The two stocks hold the same figures and
// differ only in code and precision (3 and 9), so any difference between their price texts comes
// from the precision. One test turns on all three extra text flags, and another starts with none
// and then adds prices alone, which shows that the flags act separately. The date parser is then
// checked directly, without a grid.
constexpr int32_t kJan2Of2024 = 1704153600;

StockData Stock(const char* code, int32_t precision) {
  StockData s;
  s.code = code;
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  s.quote.precision = precision;
  s.quote.time = kJan2Of2024 + 15 * 3600;
  s.quote.close = 6.7700005f;  // as a level's offset over its divisor comes out
  s.quote.open = 1.125f;       // an exact tie
  s.quote.prev_close = 6.5f;
  s.quote.volume = 7149800;
  // A multiple of 4, so even a float, whose steps are 4 wide at this size, holds it exactly and
  // the grouped text can be compared digit for digit.
  s.quote.amount = 48234116;
  // Just below 1.57: two decimals give "1.57" again. The other four levels stay 0.
  s.quote.ask_price = {1.5699999f, 0, 0, 0, 0};
  TickData t;
  t.time = kJan2Of2024 + 9 * 3600 + 30 * 60;
  t.price = 6.7700005f;
  t.volume = 1234567;
  t.amount = 7654321;
  s.ticks = {t};
  BarData b;
  b.time = kJan2Of2024;
  // Lies just below 2.065, so two decimals must give 2.06. Rounding first to 2.065 and then to two
  // decimals would give 2.07.
  b.open = b.high = b.low = b.close = 2.0649998f;
  b.volume = 7149800;
  b.amount = 48234116;
  s.day = {b};
  s.ex_rights = {{kJan2Of2024 - 5 * 86400, 0, 0.5f, 4.0f, 0}};
  s.finance.report_date = 20231231;
  s.finance.update_date = 20231350;  // no date: stays digits
  s.finance.listing_date = 0;
  return s;
}

class ColumnRolesTest : public ::testing::Test {
 protected:
  // Both stocks go into one market, and the tests then find them under the keys SZ000001 and
  // SZ000002.
  void SetUp() override {
    MarketData sz;
    sz.stocks = {Stock("000001", 3), Stock("000002", 9)};
    Installation described;
    described.markets = {sz};
    catalog_ = vavazav::test::OpenCatalog(
        vavazav::test::WriteInstallation(described, dir_.path() + "/prefix"));
  }

  // The cell under `header` in grid row `row` of a presentation.
  std::string Cell(Kind kind, const char* key, const char* header, const platform::TextStyle& style,
                   int row = 1) {
    Request request;
    request.kind = kind;
    request.key = key;
    request.style = style;
    StringGrid grid;
    Present(request, catalog_, grid);
    for (int c = 0; c < grid.ColCount(); ++c) {
      // The first column with this header wins, so a header that occurs twice needs its own loop
      // over the columns.
      if (grid.Cell(c, 0) == header) return grid.Cell(c, row);
    }
    // A missing column comes back as a text naming the header, so the comparison fails with a
    // readable message instead of an empty cell.
    return "(no " + std::string(header) + ")";
  }

  // Declared before catalog_, so it is destroyed after the catalog that was opened from files
  // inside it.
  TempDir dir_;
  std::shared_ptr<data::IZongLi> catalog_;
};

platform::TextStyle WindowStyle() {
  platform::TextStyle style;
  style.numbers = platform::NumberStyle::kShort;
  style.formats = platform::IsoFormats();
  style.prices = style.group_digits = style.digit_dates = true;
  return style;
}

TEST_F(ColumnRolesTest, PricesTakeTheStocksDecimalsQuantitiesGroupAndDigitDatesBecomeDates) {
  const platform::TextStyle style = WindowStyle();
  struct Case {
    Kind kind;
    const char* key;
    const char* header;
    const char* text;
  };
  // The same stored figure is read under both precisions: 1.125 stays "1.125" with three decimals
  // and becomes "1.13" with two, where rounding half to even would give "1.12". The last two rows
  // hold numbers that are no dates, and these must come through as plain digits even though
  // digit_dates is on.
  const Case cases[] = {
      {Kind::kQuote, "SZ000001", "收盘价", "6.770"},  // 精度 3
      {Kind::kQuote, "SZ000001", "开盘价", "1.125"},
      {Kind::kQuote, "SZ000002", "开盘价", "1.13"},  // 精度 9: 2 decimals, half away from zero
      {Kind::kQuote, "SZ000002", "卖出价1", "1.57"},
      {Kind::kQuote, "SZ000002", "昨收", "6.50"},
      {Kind::kQuote, "SZ000002", "总手", "7,149,800"},
      {Kind::kQuote, "SZ000002", "金额", "48,234,116"},
      {Kind::kQuote, "SZ000002", "精度", "9"},  // other numbers keep the short style
      {Kind::kTicks, "SZ000002", "最新价", "6.77"},
      {Kind::kTicks, "SZ000002", "总手", "1,234,567"},
      {Kind::kDay, "SZ000002", "收盘", "2.06"},
      {Kind::kDay, "SZ000002", "成交量", "7,149,800"},
      {Kind::kDay, "SZ000002", "时间", "2024-01-02"},
      {Kind::kExRights, "SZ000002", "配股价格", "4.00"},
      {Kind::kFinance, "SZ000002", "报告期", "2023-12-31"},
      {Kind::kFinance, "SZ000002", "更新日期", "20231350"},
      {Kind::kFinance, "SZ000002", "上市日期", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cell(c.kind, c.key, c.header, style), c.text) << c.key << " " << c.header;
  }
  // The second 开盘价 of the quote, a grid column only, is a price too.
  Request request{Kind::kQuote, "SZ000002"};
  request.style = style;
  StringGrid grid;
  Present(request, catalog_, grid);
  int opens = 0;
  for (int c = 0; c < grid.ColCount(); ++c) {
    if (grid.Cell(c, 0) == "开盘价") {
      EXPECT_EQ(grid.Cell(c, 1), "1.13");
      ++opens;
    }
  }
  // Without this count the loop would also pass if only one column, or none, carried the header.
  EXPECT_EQ(opens, 2);
}

TEST_F(ColumnRolesTest, AStyleThatAsksForNoneWritesTheTypesTexts) {
  platform::TextStyle style;
  style.numbers = platform::NumberStyle::kShort;
  style.formats = platform::IsoFormats();
  // The short style writes the digits that identify the stored float, so the trailing 5 that two
  // or three decimals hide shows here.
  EXPECT_EQ(Cell(Kind::kQuote, "SZ000002", "收盘价", style), "6.7700005");
  EXPECT_EQ(Cell(Kind::kQuote, "SZ000002", "总手", style), "7149800");
  EXPECT_EQ(Cell(Kind::kFinance, "SZ000002", "报告期", style), "20231231");
  // Prices alone (the exporter's --numbers price): no grouping, digit dates stay digits.
  style.prices = true;
  EXPECT_EQ(Cell(Kind::kQuote, "SZ000001", "收盘价", style), "6.770");
  EXPECT_EQ(Cell(Kind::kQuote, "SZ000001", "总手", style), "7149800");
  EXPECT_EQ(Cell(Kind::kFinance, "SZ000002", "报告期", style), "20231231");
}

TEST(DigitsDate, ReadsValidYyyymmddOnly) {
  EXPECT_EQ(DigitsDate("19700101")->seconds, 0);
  EXPECT_EQ(DigitsDate("20240102")->seconds, kJan2Of2024);
  // A leap day: 29 days lead from January 2 to January 31, and 29 more to February 29, 58 in all.
  EXPECT_EQ(DigitsDate("20240229")->seconds, kJan2Of2024 + 58 * 86400);
  // In order: February 29 outside a leap year, month 13, day 0, the day before 1970, seven digits,
  // a letter O in place of a zero, an empty text, a lone zero, and a minus sign that brings the
  // length to eight.
  for (const char* no : {"20230229", "20231350", "20231200", "19691231", "2024010", "2024O102", "",
                         "0", "-2024010"}) {
    EXPECT_FALSE(DigitsDate(no).has_value()) << no;
  }
}

}  // namespace
}  // namespace vavazav::view
