#pragma once

// The walk over every market's stocks that the listings share: the exporter's `stocks`, the
// window's completer and the Python module's cat.stocks().

#include <cstdint>
#include <functional>
#include <string>

#include "data/ivek.h"

namespace vavazav::view {

// Calls `visit(market name, slot, code, stock)` for every stock of every market, in market and slot
// order. Slots without a stock are left out, and so are stocks whose code is empty or holds a
// control byte (a NUL, say: a record not written yet, or a stock list caught in the middle of a
// write): those go to `skipped(market name, slot, code)` when given.
void ForEachListedStock(
    data::IZongLi& catalog,
    const std::function<void(const std::string&, int32_t, const std::string&, data::IGuPiao&)>&
        visit,
    const std::function<void(const std::string&, int32_t, const std::string&)>& skipped = nullptr);

// Whether a code can be a stock's: not empty, and no byte below 32 in it.
bool IsListedCode(const std::string& code);

}  // namespace vavazav::view
