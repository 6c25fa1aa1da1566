#pragma once

// A stock key ("SZ000001", " sz000001 ") split as the catalog resolves it. The one place that
// knows the key's layout: the catalog's FindStock, the chart, the window and the Python module
// all split keys here.

#include <string>
#include <string_view>

namespace vavazav::data::catalog {

struct StockKey {
  std::string market;  // the market's name as FindMarket takes it: "SZ"
  std::string code;    // the rest, as the market's FindStock takes it: "000001"
};

// The key without its leading and trailing characters of code 32 or less; its first two
// characters (whole UTF-8 characters) with a-z upper-cased are the market, the rest the code.
StockKey SplitStockKey(std::string_view key);

}  // namespace vavazav::data::catalog
