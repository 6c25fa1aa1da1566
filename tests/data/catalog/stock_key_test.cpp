#include "data/catalog/stock_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vavazav::test {
namespace {

using data::catalog::StockKeyCandidates;

TEST(StockKeyTest, EveryFormUsersWriteGivesTheKeysItMayStandFor) {
  const std::vector<std::string> markets = {"SH", "SZ"};
  struct Case {
    const char* key;
    std::vector<std::string> keys;
  } cases[] = {
      {"SZ000001", {"SZ000001"}},
      {" sz000001\t", {"SZ000001"}},
      {"000001.SZ", {"SZ000001"}},
      {" 000001.sz ", {"SZ000001"}},
      {"A00001.SH", {"SHA00001"}},           // a code of letters and digits
      {"000001", {"SH000001", "SZ000001"}},  // a bare code: each market, the caller looks
      {" 600000 ", {"SH600000", "SZ600000"}},
      // Not the dotted form: taken as market and code, which finds nothing.
      {"000001.S", {"000001.S"}},
      {"000001.SZH", {"000001.SZH"}},
      {".SZ", {".SZ"}},
      {"00-001.SZ", {"00-001.SZ"}},
      {"000001.S1", {"000001.S1"}},
      {"SZ 000001", {"SZ 000001"}},
      {"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("key \"") + c.key + "\"");
    EXPECT_EQ(StockKeyCandidates(c.key, markets), c.keys);
  }
  EXPECT_TRUE(StockKeyCandidates("000001", {}).empty());
}

}  // namespace
}  // namespace vavazav::test
