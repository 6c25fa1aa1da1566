#include "data/catalog/stock_key.h"

#include "platform/text.h"

namespace vavazav::data::catalog {

namespace {

// Byte length of the first `n` characters of UTF-8 text (a continuation byte never starts one).
size_t PrefixBytes(std::string_view text, size_t n) {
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

}  // namespace vavazav::data::catalog
