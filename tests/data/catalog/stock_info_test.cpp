/*
 * Checks where the parts of a stock information file begin and how a stock's code field becomes
 * text. RecordBase derives the start of the record area from the file length, and QuoteOffset
 * builds on that result, while ExRightsCountOffset and FinanceOffset follow from the slot number
 * alone.
 */
#include "data/catalog/stock_info.h"

#include <gtest/gtest.h>

#include <string>

namespace vavazav::data::catalog {
namespace {

TEST(RecordBaseTest, StandardLengthsGiveTheRecordsAfterTheBlocks) {
  // Each slot adds 2500 bytes to the length: 2227 for its block and 273 for its record. One slot
  // more therefore moves the base by 2227.
  for (int64_t c : {0, 1, 100, 1152, 1153, 2176, 3200, 5000, 5120}) {
    SCOPED_TRACE("capacity " + std::to_string(c));
    EXPECT_EQ(RecordBase(kInfoHeaderSize + c * 2500), kInfoHeaderSize + c * kStockBlockSize);
  }
}

TEST(RecordBaseTest, OtherLengthsRoundTheFormulaTiesToEven) {
  struct Case {
    int64_t length, base;
  } cases[] = {
      {0, 1919},                  // 2583078 - 2897574 * 2227 / 2500 = 1919.08
      {2897575, 2583079},         // + 0.8908
      {2897674, 2583167},         // + 89.08
      {2897574 + 1250, 2584192},  // + 1113.5 exactly: ties to the even neighbour
      {2897574 + 3750, 2586418},  // + 3340.5 exactly
      {2897574 - 1250, 2581964},  // - 1113.5 exactly
  };
  // The second tie tells the rounding modes apart: 2586418.5 must give 2586418, where rounding
  // half up would give 2586419.
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    EXPECT_EQ(RecordBase(c.length), c.base);
  }
}

TEST(StockInfoOffsetsTest, BlocksDoNotMoveWithTheCapacityButRecordsDo) {
  EXPECT_EQ(ExRightsCountOffset(0), 17574);
  EXPECT_EQ(ExRightsCountOffset(3), 17574 + 3 * 2227);
  EXPECT_EQ(FinanceOffset(3), 19498 + 3 * 2227);
  const int64_t r1152 = RecordBase(kSmallestInfoLength);
  const int64_t r2176 = RecordBase(kSmallestInfoLength + 1024 * 2500);
  EXPECT_EQ(r2176 - r1152, 2280448);
  EXPECT_EQ(QuoteOffset(r1152, 2), 2583078 + 2 * 273 + 52);
}

TEST(CodeTextTest, TrimsControlBytesAndBlanksAtBothEndsOnly) {
  // Fields with NUL bytes carry an explicit length, since a plain literal would end at the first
  // one. The CP936 literal is split before A because A is a hex digit and would join the escape.
  struct Case {
    std::string field, code;
  } cases[] = {
      {std::string("000001\0\0\0\0", 10), "000001"},
      {"          ", ""},
      {std::string(10, '\0'), ""},
      {" 000001\t\r\n ", "000001"},
      {std::string("00\0 01\0\0\0\0", 10), std::string("00\0 01", 6)},
      {"SZ000001AB", "SZ000001AB"},
      // A code in CP936 is decoded like a name: 深A.
      {std::string("\xC9\xEE"
                   "A\0\0\0\0\0\0\0",
                   10),
       "\xE6\xB7\xB1"
       "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(CodeText(c.field), c.code);
  }
}

}  // namespace
}  // namespace vavazav::data::catalog
