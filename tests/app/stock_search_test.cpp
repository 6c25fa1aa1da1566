/*
 * Checks how stock names become pinyin initials and how a typed query picks stocks by code, name
 * or initials. Names are turned into one string of first readings or into per-character letter
 * sets, which expand to the spellings a user may type. The search tests build entries with
 * MakeStockEntry and compare the result of FindStocks, in order, with positions in the vector
 * passed in.
 */
#include "app/stock_search.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vavazav::app {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(PinyinInitials, TakesTheFirstLetterOfEachIdeographsFirstReading) {
  struct Case {
    const char* name;
    const char* initials;
  };
  // Letters are lowercased, full-width ones fold to ASCII, and the asterisk adds nothing, so *ST长城
  // gives stzc.
  const Case cases[] = {
      {"平安银行", "payx"},
      {"浦发银行", "pfyx"},
      {"万科A", "wka"},
      {"*ST长城", "stzc"},
      {"ＴＣＬ科技", "tclkj"},
      {"上证指数", "szzs"},
      {"", ""},
      {"\xff\xfe银", "y"},  // a broken byte is left out
  };
  for (const Case& c : cases) EXPECT_EQ(PinyinInitials(c.name), c.initials) << c.name;
}

// A polyphone matches by any of its readings: 行 is x (行走) and h (银行), 重 z and c (重庆).
TEST(PinyinInitials, APolyphoneMayBeTypedByAnyReading) {
  const std::vector<uint64_t> sets = PinyinInitialSets("银行");
  ASSERT_EQ(sets.size(), 2u);
  // Variants come in letter order, so yh precedes yx although x is the first reading of 行.
  EXPECT_THAT(InitialsVariants(sets, 8), ElementsAre("yh", "yx"));
  EXPECT_THAT(InitialsVariants(PinyinInitialSets("重庆"), 8), ::testing::Contains("cq"));
  EXPECT_THAT(InitialsVariants(PinyinInitialSets("重庆"), 1).size(), 1u);
  const std::vector<StockEntry> stocks = {MakeStockEntry("SZ", "000001", "平安银行")};
  EXPECT_THAT(FindStocks(stocks, "payh", 10), ElementsAre(0));
  EXPECT_THAT(FindStocks(stocks, "payx", 10), ElementsAre(0));
  EXPECT_THAT(FindStocks({MakeStockEntry("SZ", "000021", "*ST长城")}, "stcc", 10), ElementsAre(0));
  EXPECT_THAT(FindStocks(stocks, "yh", 10), ElementsAre(0));
  // The match on pay is not enough: q is no reading of 行.
  EXPECT_THAT(FindStocks(stocks, "payq", 10), IsEmpty());
}

TEST(FindStocks, RanksCodePrefixThenInitialsThenNameThenInitialsPart) {
  const auto entry = [](const char* market, const char* code, const char* name) {
    return MakeStockEntry(market, code, name);
  };
  // Expected numbers below are indexes here, so reordering or inserting entries changes them.
  const std::vector<StockEntry> stocks = {
      entry("SZ", "000001", "平安银行"), entry("SZ", "000002", "万科A"),
      entry("SH", "600000", "浦发银行"), entry("SH", "601318", "中国平安"),
      entry("SZ", "300059", "东方财富"),
  };
  EXPECT_THAT(FindStocks(stocks, "6", 10), ElementsAre(2, 3));
  EXPECT_THAT(FindStocks(stocks, "PA", 10), ElementsAre(0, 3));  // initials, then a part of them
  EXPECT_THAT(FindStocks(stocks, "平安", 10), ElementsAre(0, 3));
  EXPECT_THAT(FindStocks(stocks, "银行", 10), ElementsAre(0, 2));
  EXPECT_THAT(FindStocks(stocks, " dfcf ", 10), ElementsAre(4));
  EXPECT_THAT(FindStocks(stocks, "00", 10), ElementsAre(0, 1));  // a prefix, not a part
  EXPECT_THAT(FindStocks(stocks, "6", 1), ElementsAre(2));
  // The market may precede the code: sh60 finds SH 600000 and SH 601318.
  EXPECT_THAT(FindStocks(stocks, "sh60", 10), ElementsAre(2, 3));
  EXPECT_THAT(FindStocks(stocks, "SZ0", 10), ElementsAre(0, 1));
  EXPECT_THAT(FindStocks(stocks, "", 10), IsEmpty());
  EXPECT_THAT(FindStocks(stocks, "xyz", 10), IsEmpty());
}

}  // namespace
}  // namespace vavazav::app
