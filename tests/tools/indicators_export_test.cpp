// --indicators: the indicator columns after the bars', each cell the library's value over the
// bars the grid shows, in the number style, empty where there is none.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/indicators.h"
#include "platform/text.h"
#include "tests/support/installation.h"
#include "tests/tools/string_console.h"
#include "tools/export/exporter.h"

namespace vavazav::test {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Runs the exporter in process over a small installation written to a temporary folder and checks
// the columns that --indicators adds to bar output. The main case exports the same bars with and
// without the option, cuts both texts into cells with Csv, and has ExpectTheLibrarysValues
// recompute each line from the prices printed in the plain export. Expected values therefore come
// from what the grid shows, not from the numbers of the fixture. The other cases cover the order
// of the list, refused arguments, the help text and the files of --all.
constexpr int32_t kJan2Of2024 = 1704153600;

// Eighty days going up and down, an ex-rights event among them, a day of 1-minute bars.
Installation Described() {
  StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  for (int i = 0; i < 80; ++i) {
    BarData b;
    b.time = kJan2Of2024 + i * 86400;
    // The remainders by 9 and 4 make the price rise and fall without random input, so each run
    // sees the same series. The close below stays between low and high: it is 0.2 under the open
    // or 0.25 over it.
    b.open = 10 + 0.37f * static_cast<float>(i % 9) - 0.11f * static_cast<float>(i % 4);
    b.high = b.open + 0.5f;
    b.low = b.open - 0.25f;
    b.close = b.open + (i % 3 == 0 ? -0.2f : 0.25f);
    b.volume = 1000 + static_cast<float>(i);
    b.amount = b.volume * b.close;
    s.day.push_back(b);
    BarData m = b;
    // The minute bars repeat the daily prices and change only the time: they run from 9:31 to
    // 10:50 on the last of the eighty days.
    m.time = kJan2Of2024 + 79 * 86400 + 9 * 3600 + (31 + i) * 60;
    s.min1.push_back(m);
  }
  // Day 40 is in the middle of the series, so there are bars on both sides of the event when
  // --adjust is given.
  s.ex_rights = {{kJan2Of2024 + 40 * 86400, 0.5f, 0, 0, 0.25f}};
  s.quote.time = kJan2Of2024;  // not after the bars: no bar for today
  MarketData sz;
  sz.stocks = {s};
  Installation described;
  described.markets = {sz};
  return described;
}

using Rows = std::vector<std::vector<std::string>>;

// Splits plain CSV at commas and line breaks, with no handling of quoted fields. Every line, the
// last included, must end in CRLF, because the step to the next line counts on having found one.
Rows Csv(const std::string& text) {
  Rows rows;
  size_t from = 0;
  while (from < text.size()) {
    const size_t end = text.find("\r\n", from);
    const std::string line = text.substr(from, end - from);
    std::vector<std::string> cells;
    size_t c = 0;
    while (true) {
      const size_t comma = line.find(',', c);
      // Without a further comma the count is huge and substr stops at the end of the line. A
      // trailing comma still yields a last empty cell, which keeps blank indicator cells in their
      // columns.
      cells.push_back(line.substr(c, comma - c));
      if (comma == std::string::npos) break;
      c = comma + 1;
    }
    rows.push_back(cells);
    from = end + 2;
  }
  return rows;
}

class IndicatorsExportTest : public ::testing::Test {
 protected:
  void SetUp() override { written_ = WriteInstallation(Described(), dir_.path() + "/prefix"); }
  ExportRun Export(std::vector<std::string> args) const {
    return RunExporter(written_.registry_file, std::move(args));
  }

  TempDir dir_;
  WrittenInstallation written_;
};

// The same order as analysis::kAllIndicators, since ExpectTheLibrarysValues walks that array and
// the columns side by side.
const char* const kAll = "ma,macd,kdj,rsi,boll";

// Rows of the grid are newest first; the library computes oldest first over the float32 prices
// the grid shows (its short texts read back as float32, then widened exactly).
void ExpectTheLibrarysValues(const Rows& plain, const Rows& with, platform::NumberStyle style) {
  const size_t bars = plain[0].size();
  const size_t n = plain.size() - 1;
  std::vector<double> high(n), low(n), close(n);
  for (size_t r = 1; r <= n; ++r) {
    // Turns the order round: with 80 bars, row 1 (the newest) goes to index 79 and row 80 to index
    // 0. Row 0 is the header.
    const size_t i = n - r;
    high[i] = std::stof(plain[r][3]);
    low[i] = std::stof(plain[r][4]);
    close[i] = std::stof(plain[r][5]);
  }
  const analysis::Prices prices{high, low, close};
  size_t col = bars;
  int empty = 0, filled = 0;
  for (analysis::Indicator indicator : analysis::kAllIndicators) {
    for (const analysis::Line& line : analysis::Compute(indicator, prices)) {
      SCOPED_TRACE(line.name);
      // Stops before a missing column is read. A fatal assertion leaves only this helper, so the
      // caller goes on with its next combination.
      ASSERT_LT(col, with[0].size());
      EXPECT_EQ(with[0][col], line.name);
      for (size_t r = 1; r <= n; ++r) {
        const double v = line.values[n - r];
        const std::string want = std::isnan(v) ? "" : platform::FloatText(v, {style, {}});
        EXPECT_EQ(with[r][col], want) << "row " << r;
        (want.empty() ? empty : filled) += 1;
      }
      ++col;
    }
  }
  // Also catches columns left over after the last expected line.
  EXPECT_EQ(col, with[0].size());
  // Sixteen lines over 80 days make 1280 cells. The two bounds prove that both blanks and numbers
  // were compared, so a library giving nothing but NaN could not pass.
  EXPECT_GT(empty, 100);
  EXPECT_GT(filled, 1000);
}

TEST_F(IndicatorsExportTest, ColumnsFollowTheBarsWithTheLibrarysValues) {
  for (const bool adjust : {false, true}) {
    for (const char* numbers : {"short", "exact"}) {
      SCOPED_TRACE(std::string(adjust ? "adjusted " : "") + numbers);
      std::vector<std::string> args = {"--numbers", numbers, "day", "SZ000001"};
      if (adjust) args.insert(args.begin(), "--adjust");
      const ExportRun plain = Export(args);
      args.insert(args.begin(), {"--indicators", kAll});
      const ExportRun with = Export(args);
      ASSERT_EQ(with.status, 0) << with.err;
      const Rows p = Csv(plain.out), w = Csv(with.out);
      // Both exports must have the same number of rows before the loop below indexes them
      // together.
      ASSERT_EQ(w.size(), p.size());
      // The bars' own cells are untouched.
      for (size_t r = 0; r < p.size(); ++r)
        EXPECT_EQ(std::vector<std::string>(w[r].begin(), w[r].begin() + p[r].size()), p[r]);
      // Read back in the short style, the cells are the library's doubles to the last bit.
      ExpectTheLibrarysValues(
          Csv(Export({adjust ? "--adjust" : "--numbers=short", "day", "SZ000001"}).out), w,
          std::string(numbers) == "short" ? platform::NumberStyle::kShort
                                          : platform::NumberStyle::kExact);
    }
  }
}

TEST_F(IndicatorsExportTest, OrderOfTheListMinuteBarsAndUsage) {
  // The list has a blank after a comma and names boll twice. The six last headings show that the
  // blank is accepted, the order given is kept and the repeat adds no second set of columns.
  const Rows minute = Csv(Export({"--indicators", "boll, rsi,boll", "minute", "SZ000001"}).out);
  ASSERT_GT(minute.size(), 20u);
  const std::vector<std::string> tail(minute[0].end() - 6, minute[0].end());
  EXPECT_THAT(tail, ElementsAreArray({"BOLL", "UB", "LB", "RSI6", "RSI12", "RSI24"}));
  // The oldest minute has no BOLL yet, the newest has.
  EXPECT_EQ(minute.back()[minute[0].size() - 6], "");
  EXPECT_NE(minute[1][minute[0].size() - 6], "");

  // An unknown indicator, an empty list, and two kinds of output that are not bars: each must end
  // with status 2 and an error naming the option.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--indicators", "ma,vol", "day", "SZ000001"},
                                             {"--indicators", "", "day", "SZ000001"},
                                             {"--indicators", "ma", "quote", "SZ000001"},
                                             {"--indicators", "ma", "ticks", "SZ000001"}}) {
    SCOPED_TRACE(args[1] + " " + args[2]);
    const ExportRun r = Export(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("--indicators"));
  }
  const ExportRun help = Export({"--help"});
  for (const char* text : {"--indicators", "DIF, DEA, MACD", "K, D, J", "RSI6, RSI12, RSI24",
                           "BOLL, UB, LB", "MA5, MA10, MA20, MA60"})
    EXPECT_THAT(help.out, HasSubstr(text));
}

TEST_F(IndicatorsExportTest, AllWritesTheColumnsIntoEachFile) {
  const std::string out = dir_.path() + "/out";
  const ExportRun r = Export({"--all", "--out", out, "--indicators", "macd", "day"});
  ASSERT_EQ(r.status, 0) << r.err;
  const ExportRun single = Export({"--indicators", "macd", "day", "SZ000001"});
  // The file must equal the single export byte for byte, so both ways of writing have to agree on
  // headings, numbers and line ends.
  EXPECT_EQ(ReadFileBytes(out + "/SZ000001.day.csv"), single.out);
}

}  // namespace
}  // namespace vavazav::test
