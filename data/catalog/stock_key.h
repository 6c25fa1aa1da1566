#pragma once

// A stock key ("SZ000001", " sz000001 ") split as the catalog resolves it, and the other forms
// users write ("000001.SZ", a bare code). The one place that knows the key's layout: the
// catalog's FindStock, the chart, the window, the exporter and the Python module all split and
// read keys here.

#include <string>
#include <string_view>
#include <vector>

#include "data/ivek.h"

namespace vavazav::data::catalog {

struct StockKey {
  std::string market;  // the market's name as FindMarket takes it: "SZ"
  std::string code;    // the rest, as the market's FindStock takes it: "000001"
};

// The key without its leading and trailing characters of code 32 or less; its first two
// characters (whole UTF-8 characters) with a-z upper-cased are the market, the rest the code.
StockKey SplitStockKey(std::string_view key);

// The keys that a key as users write it may stand for, each as "SZ000001": " sz000001 " itself
// (trimmed, the market upper-cased), "000001.SZ" (a code of ASCII letters and digits, a dot, a
// market of two ASCII letters) as "SZ000001", and a bare code of digits "000001" as the key of
// each market of `markets` (the callers look each up: one found is the stock, several found is
// a code that needs its market).
std::vector<std::string> StockKeyCandidates(std::string_view key,
                                            const std::vector<std::string>& markets);
// The same over the markets of `catalog`.
std::vector<std::string> StockKeyCandidates(std::string_view key, IZongLi& catalog);

}  // namespace vavazav::data::catalog
