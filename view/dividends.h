#pragma once

// 分红送配: a stock's ex-rights events as people quote them, per 10 shares held.

#include <memory>
#include <string>

#include "data/ivek.h"
#include "platform/text.h"
#include "view/columns.h"
#include "view/string_grid.h"

namespace vavazav::view {

// Fills the table with one row per ex-rights record, newest first (by date; of records on one
// date, the later in the file first), the columns of kDividendColumns: 日期, 每10股送股,
// 每10股配股, 配股价, 每10股派息 (元), 说明 and 前复权价. The figures follow the style's numbers
// (in the exact style, ten times the stored ratio widened); 说明 ("10送3股派2元",
// "10配2股 配股价8.5元") and 前复权价, the price an earlier price p becomes ("(p-0.2)/1.3", as
// the bar adjustment computes it, rounded to float32), are always written in the short style
// with the style's decimal separator. Returns the stock's name followed by the number of
// records; a stock without an ex-rights reader has no records. A read error of the reader's
// GetCount leaves the table not shaped.
std::string TabulateDividends(data::IGuPiao& stock, const platform::TextStyle& style, Table& table);

// One event per 10 shares, the parts that are not 0: "10送3股配2股派2元 配股价8.5元",
// "10送2股派0.2元"; "无送配派息" when all are 0. Always in the short style.
std::string EventDescription(float bonus, float rights, float rights_price, float dividend,
                             char decimal_separator = '.');

// Into a grid, every column as wide as its widest text.
std::string PresentDividends(const std::string& key, StringGrid& grid,
                             const std::shared_ptr<data::IZongLi>& catalog,
                             const platform::TextStyle& style = {});

}  // namespace vavazav::view
