/*
 * Splits a typed stock key into market and code, and lists the catalog keys such text may stand
 * for. StockKeyCandidates tries a bare number first, then the code.market form, and leaves
 * everything else to SplitStockKey; the overload taking a catalog only collects the market names
 * and passes them on.
 */
#include "data/catalog/stock_key.h"

#include <algorithm>

#include "platform/text.h"

namespace vavazav::data::catalog {

namespace {

// Byte length of the first `n` characters of UTF-8 text (a continuation byte never starts one).
size_t PrefixBytes(std::string_view text, size_t n) {
  // Text shorter than n characters gives its whole length, so the substr calls in SplitStockKey
  // stay in range.
  size_t i = 0;
  for (size_t chars = 0; i < text.size() && chars < n; ++chars) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

}  // namespace

StockKey SplitStockKey(std::string_view key) {
  const std::string trimmed = platform::Trim(key);
  const size_t prefix = PrefixBytes(trimmed, 2);
  return {platform::UpperAZ(std::string_view(trimmed).substr(0, prefix)), trimmed.substr(prefix)};
}

std::vector<std::string> StockKeyCandidates(std::string_view key,
                                            const std::vector<std::string>& markets) {
  const std::string trimmed = platform::Trim(key);
  const auto all = [](std::string_view text, auto&& accepted) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
      return accepted(static_cast<unsigned char>(c));
    });
  };
  const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
  // Setting bit 0x20 folds A-Z onto a-z; the neighbours stay outside, as '@' gives 0x60 and '['
  // gives 0x7B.
  const auto letter = [](unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  const auto letter_or_digit = [&](unsigned char c) { return digit(c) || letter(c); };
  if (all(trimmed, digit)) {
    std::vector<std::string> keys;
    for (const std::string& market : markets) keys.push_back(market + trimmed);
    return keys;
  }
  const size_t dot = trimmed.find('.');
  // The first dot must be third from the end: in "000001.SZ" it is at 6 and the size is 9.
  if (dot != std::string::npos && dot + 3 == trimmed.size()) {
    const std::string_view code = std::string_view(trimmed).substr(0, dot);
    const std::string_view market = std::string_view(trimmed).substr(dot + 1);
    if (all(code, letter_or_digit) && all(market, letter)) {
      return {platform::UpperAZ(market) + std::string(code)};
    }
  }
  // An empty key also ends here and gives one empty candidate, not an empty list.
  const StockKey split = SplitStockKey(trimmed);
  return {split.market + split.code};
}

std::vector<std::string> StockKeyCandidates(std::string_view key, IZongLi& catalog) {
  std::vector<std::string> markets;
  for (int32_t m = 0; m < catalog.GetMarketCount(); ++m) {
    if (const std::shared_ptr<IShiChang> market = catalog.GetMarket(m)) {
      markets.push_back(market->GetName());
    }
  }
  return StockKeyCandidates(key, markets);
}

}  // namespace vavazav::data::catalog
