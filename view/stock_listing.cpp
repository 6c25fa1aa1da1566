/*
 * Walks the catalog market by market and slot by slot, handing each slot to a callback.
 * ForEachListedStock is a filter over that walk, which sorts slots into listed and skipped by
 * their stock and its code.
 */
#include "view/stock_listing.h"

#include <memory>

namespace vavazav::view {

bool IsListedCode(const std::string& code) {
  if (code.empty()) return false;
  // Read as unsigned, since bytes from 128 up could be negative as plain char and would then fail
  // the test below.
  for (const unsigned char c : code) {
    if (c < 32) return false;
  }
  return true;
}

void ForEachSlot(data::IZongLi& catalog, const std::function<void(const StockSlot&)>& visit) {
  const int32_t markets = catalog.GetMarketCount();
  for (int32_t m = 0; m < markets; ++m) {
    const std::shared_ptr<data::IShiChang> market = catalog.GetMarket(m);
    if (!market) continue;
    const std::string market_name = market->GetName();
    const int32_t stocks = market->GetStockCount();
    for (int32_t slot = 0; slot < stocks; ++slot) {
      const std::shared_ptr<data::IGuPiao> stock = market->GetStock(slot);
      // The slot refers to this loop's locals, so a visitor must copy what it keeps after
      // returning.
      visit(StockSlot{m, market_name, slot, stock});
    }
  }
}

void ForEachListedStock(
    data::IZongLi& catalog,
    const std::function<void(const std::string&, int32_t, const std::string&, data::IGuPiao&)>&
        visit,
    const std::function<void(const std::string&, int32_t, data::IGuPiao*)>& skipped) {
  ForEachSlot(catalog, [&](const StockSlot& s) {
    if (!s.stock) {
      if (skipped) skipped(s.market, s.slot, nullptr);
      return;
    }
    const std::string code = s.stock->GetCode();
    if (!IsListedCode(code)) {
      if (skipped) skipped(s.market, s.slot, s.stock.get());
      return;
    }
    visit(s.market, s.slot, code, *s.stock);
  });
}

}  // namespace vavazav::view
