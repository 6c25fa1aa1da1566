#pragma once

// Which columns of a kind hold prices, quantities (volumes, amounts) or yyyymmdd dates, for the
// texts a TextStyle can ask for (prices with the stock's decimals, grouped digits, dates).

#include <memory>
#include <string>

#include "data/ivek.h"
#include "platform/text.h"
#include "view/columns.h"
#include "view/request.h"

namespace vavazav::view {

// Sets each column's role: the quote's 收盘价, both 开盘价, 卖出价1–5, 买入价1–5, 最高价, 最低价,
// 涨停价, 跌停价 and 昨收, the ticks' price and level prices, the bars' 开盘/最高/最低/收盘 and the
// ex-rights 配股价格 are prices; volumes and amounts are quantities; the finance dates are
// yyyymmdd dates. Every other column stays plain.
void MarkColumnRoles(Kind kind, Table& table);

// The decimals the stock's prices are written with: its quote's 精度 when 0 to 6; 2 otherwise,
// and when the stock has no quote.
int PriceDecimals(data::IGuPiao& stock);

// The style a table filled for `kind` from `stock` is written in: `style`, with the stock's
// price decimals when it asks for prices; the table's columns get their roles. Every writer of a
// table (the grid, csv/tsv) writes it in this style.
platform::TextStyle StyleForTable(const platform::TextStyle& style, Kind kind, data::IGuPiao* stock,
                                  Table& table);
// The same for a request, its stock looked up by its key.
platform::TextStyle StyleForTable(const Request& request,
                                  const std::shared_ptr<data::IZongLi>& catalog, Table& table);

}  // namespace vavazav::view
