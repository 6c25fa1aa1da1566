/*
 * Pins the exact output of the table writers and of the two name checks beside them. AppendField
 * writes a cell without looking for formulas, AppendTextField first guards a text that a
 * spreadsheet could take for one, and AppendGrid joins a grid's cells row by row. CSV keeps a
 * cell's contents by quoting it and ends lines with CRLF; TSV has no quoting, so tabs and line
 * breaks inside a cell turn into spaces and lines end with LF. The last tests cover which texts
 * may name an output file and how a word of the command line maps to a kind of grid.
 */
#include "tools/export/table_format.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tools/export/exporter.h"
#include "view/string_grid.h"

namespace vavazav::tools {
namespace {

struct FieldCase {
  std::string_view cell;
  std::string_view csv;
  std::string_view tsv;
};

TEST(TableFormatTest, FieldsAreQuotedInCsvAndBlankedInTsv) {
  // In CSV a comma, quote, CR or LF puts the cell in quotes and an inner quote is doubled, so a
  // lone quote becomes four; a tab needs no quotes there. In TSV CR and LF each become a space, so
  // CRLF leaves two.
  const FieldCase cases[] = {
      {"", "", ""},
      {"10.3699998855591", "10.3699998855591", "10.3699998855591"},
      {"-1", "-1", "-1"},  // numbers are never touched
      {"a,b", "\"a,b\"", "a,b"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"\"", "\"\"\"\"", "\""},
      {"two\r\nlines", "\"two\r\nlines\"", "two  lines"},
      {"lf\nonly", "\"lf\nonly\"", "lf only"},
      {"tab\there", "tab\there", "tab here"},
      {"\t\t", "\t\t", "  "},
      {"平安银行", "平安银行", "平安银行"},
      {"=1+2", "=1+2", "=1+2"},  // only name cells get the apostrophe
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.cell));
    // The leading x shows that the call appends and leaves the text already there alone.
    std::string csv = "x";
    AppendField(csv, c.cell, OutputFormat::kCsv);
    EXPECT_EQ(csv, std::string("x").append(c.csv));
    std::string tsv = "x";
    AppendField(tsv, c.cell, OutputFormat::kTsv);
    EXPECT_EQ(tsv, std::string("x").append(c.tsv));
  }
}

// Codes, names and market names come from other programs' files; the numbers we format never get
// the apostrophe (a grid's "-1.5" stays a number).
TEST(TableFormatTest, TextsFromFilesThatLookLikeFormulasGetAnApostrophe) {
  // The first character of the original cell decides, before blanking or quoting: a leading tab
  // still earns the apostrophe in TSV, giving "' =x", while a cell that starts with a space gets
  // none.
  const FieldCase cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "'=HYPERLINK(\"x\")"},
      {"=1+2", "'=1+2", "'=1+2"},
      {"+1", "'+1", "'+1"},
      {"-1", "'-1", "'-1"},
      {"@SUM(1)", "'@SUM(1)", "'@SUM(1)"},
      {"-a,b", "\"'-a,b\"", "'-a,b"},
      {"\t=x", "'\t=x", "' =x"},
      {"\r=x", "\"'\r=x\"", "' =x"},
      {"a=b", "a=b", "a=b"},
      {" =x", " =x", " =x"},
      {"'quoted", "'quoted", "'quoted"},
      {"", "", ""},
      {"万科Ａ", "万科Ａ", "万科Ａ"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(c.cell));
    std::string csv;
    AppendTextField(csv, c.cell, OutputFormat::kCsv);
    EXPECT_EQ(csv, c.csv);
    std::string tsv;
    AppendTextField(tsv, c.cell, OutputFormat::kTsv);
    EXPECT_EQ(tsv, c.tsv);
  }
  view::StringGrid grid;
  grid.SetRowCount(1);
  grid.SetColCount(2);
  grid.SetCell(0, 0, "-1.5");
  grid.SetCell(1, 0, "-2E-5");
  for (OutputFormat format : {OutputFormat::kCsv, OutputFormat::kTsv}) {
    std::string out;
    AppendGrid(out, grid, format);
    EXPECT_EQ(out.find('\''), std::string::npos) << out;
  }
}

TEST(TableFormatTest, GridHasEveryRowWithExactlyColCountCells) {
  view::StringGrid grid;
  grid.SetRowCount(3);
  grid.SetColCount(3);
  // SetCell takes the column first, then the row: h1 lands in the second cell of the top row.
  grid.SetCell(1, 0, "h1");
  grid.SetCell(2, 0, "h,2");
  grid.SetCell(0, 2, "2");
  // Outside the shape: kept by the grid, never printed.
  grid.SetCell(3, 0, "hidden");
  grid.SetCell(0, 3, "hidden");

  std::string csv;
  AppendGrid(csv, grid, OutputFormat::kCsv);
  EXPECT_EQ(csv, ",h1,\"h,2\"\r\n,,\r\n2,,\r\n");
  std::string tsv;
  AppendGrid(tsv, grid, OutputFormat::kTsv);
  EXPECT_EQ(tsv, "\th1\th,2\n\t\t\n2\t\t\n");
}

TEST(TableFormatTest, FreshGridIsFiveColumnsBySevenEmptyRows) {
  view::StringGrid grid;
  std::string csv;
  AppendGrid(csv, grid, OutputFormat::kCsv);
  std::string row = ",,,,\r\n";
  std::string expected;
  for (int i = 0; i < 7; ++i) expected += row;
  EXPECT_EQ(csv, expected);
}

TEST(TableFormatTest, GridOfNoColumnsStillHasItsLines) {
  view::StringGrid grid;
  grid.SetRowCount(2);
  grid.SetColCount(0);
  std::string tsv;
  AppendGrid(tsv, grid, OutputFormat::kTsv);
  EXPECT_EQ(tsv, "\n\n");
}

TEST(ExporterNamesTest, SafeFileStems) {
  // A dot is refused only at the front, so "SZ.." passes while ".." does not.
  const struct {
    std::string_view text;
    bool safe;
  } cases[] = {
      {"SZ000001", true}, {"SH600000.x", true}, {"a_b-c", true}, {"", false},      {".", false},
      {"..", false},      {".hidden", false},   {"a/b", false},  {"..\\x", false}, {"a b", false},
      {"a:b", false},     {"a\tb", false},      {"平安", false}, {"SZ..", true},   {"a*", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(IsSafeFileStem(c.text), c.safe);
  }
}

TEST(ExporterNamesTest, KindsByName) {
  using view::Kind;
  EXPECT_EQ(KindFromName("quote"), Kind::kQuote);
  EXPECT_EQ(KindFromName("ticks"), Kind::kTicks);
  EXPECT_EQ(KindFromName("day"), Kind::kDay);
  EXPECT_EQ(KindFromName("minute"), Kind::kMinute);
  EXPECT_EQ(KindFromName("finance"), Kind::kFinance);
  EXPECT_EQ(KindFromName("exrights"), Kind::kExRights);
  // The listing is no grid: the command line tells it by its name.
  EXPECT_EQ(KindFromName("stocks"), std::nullopt);
  EXPECT_EQ(kStocksName, "stocks");
  EXPECT_EQ(KindFromName("Day"), std::nullopt);
  EXPECT_EQ(KindFromName(""), std::nullopt);
}

}  // namespace
}  // namespace vavazav::tools
