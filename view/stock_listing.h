#pragma once

// The one walk over every market's stocks: the exporter's `stocks` and --all, the window's
// completer and the Python module's cat.stocks().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/ivek.h"

namespace vavazav::view {

// Calls `visit(market name, slot, code, stock)` for every stock of every market, in market and
// slot order. Slots without a stock are left out, and so are stocks whose code is empty or holds
// a control byte (a NUL, say: a record not written yet, or a stock list caught in the middle of a
// write): those go to `skipped(market name, slot, stock)` when given, in the same order, with a
// null stock for a slot without one.
void ForEachListedStock(
    data::IZongLi& catalog,
    const std::function<void(const std::string&, int32_t, const std::string&, data::IGuPiao&)>&
        visit,
    const std::function<void(const std::string&, int32_t, data::IGuPiao*)>& skipped = nullptr);

// One slot of a market as the walk finds it.
struct StockSlot {
  int32_t market_index;       // GetMarket's index
  const std::string& market;  // the market's name
  int32_t slot;
  const std::shared_ptr<data::IGuPiao>& stock;  // null for a slot without a stock
};

// The walk itself: every slot of every market, in market and slot order, stocks or not; --all
// uses it to tell empty slots and to check the slots again. The listings use ForEachListedStock.
void ForEachSlot(data::IZongLi& catalog, const std::function<void(const StockSlot&)>& visit);

// Whether a code can be a stock's: not empty, and no byte below 32 in it.
bool IsListedCode(const std::string& code);

}  // namespace vavazav::view
