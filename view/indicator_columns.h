#pragma once

// Indicator columns after the columns of a bars table (the exporter's --indicators): one double
// column per line of each indicator, computed by analysis/ over the table's own prices.

#include <vector>

#include "analysis/indicators.h"
#include "view/columns.h"

namespace vavazav::view {

// Appends, per indicator in the order given, its lines as kDouble columns: header the line's
// name (DIF, DEA, MACD, K, D, J, RSI6, RSI12, RSI24, BOLL, UB, LB, MA5, MA10, MA20, MA60 with the
// default parameters), name the same in lower case; NaN (an empty cell) where a line has no
// value. The prices are the table's high, low and close float32 widened exactly, oldest first,
// as the chart computes them. A table that is not shaped or has no such columns is left alone.
void AppendIndicatorColumns(Table& table, const std::vector<analysis::Indicator>& indicators,
                            const analysis::Params& params = {});

}  // namespace vavazav::view
