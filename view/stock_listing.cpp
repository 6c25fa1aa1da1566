#include "view/stock_listing.h"

#include <memory>

namespace vavazav::view {

bool IsListedCode(const std::string& code) {
  if (code.empty()) return false;
  for (const unsigned char c : code) {
    if (c < 32) return false;
  }
  return true;
}

void ForEachListedStock(
    data::IZongLi& catalog,
    const std::function<void(const std::string&, int32_t, const std::string&, data::IGuPiao&)>&
        visit,
    const std::function<void(const std::string&, int32_t, data::IGuPiao*)>& skipped) {
  const int32_t markets = catalog.GetMarketCount();
  for (int32_t m = 0; m < markets; ++m) {
    const std::shared_ptr<data::IShiChang> market = catalog.GetMarket(m);
    if (!market) continue;
    const std::string market_name = market->GetName();
    const int32_t stocks = market->GetStockCount();
    for (int32_t slot = 0; slot < stocks; ++slot) {
      const std::shared_ptr<data::IGuPiao> stock = market->GetStock(slot);
      if (!stock) {
        if (skipped) skipped(market_name, slot, nullptr);
        continue;
      }
      const std::string code = stock->GetCode();
      if (!IsListedCode(code)) {
        if (skipped) skipped(market_name, slot, stock.get());
        continue;
      }
      visit(market_name, slot, code, *stock);
    }
  }
}

}  // namespace vavazav::view
