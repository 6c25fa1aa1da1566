#pragma once

// 分红送配: a stock's ex-rights events as people quote them, per 10 shares held.

#include <memory>
#include <string>

#include "data/ivek.h"
#include "view/string_grid.h"

namespace vavazav::view {

// Fills the grid with one header row and one row per ex-rights record, newest first (by date;
// of records on one date, the later in the file first), seven columns: 日期, 每10股送股,
// 每10股配股, 配股价, 每10股派息 (元), 说明 and 前复权价. The figures follow the number style in
// force (in the exact style, ten times the stored ratio widened); 说明 ("10送3股派2元",
// "10配2股 配股价8.5元") and 前复权价, the price an earlier price p becomes ("(p-0.2)/1.3", as
// the bar adjustment computes it, rounded to float32), are always written in the short style.
// Every column is as wide as its widest text. Returns the stock's name followed by the number
// of records, or NoStockText when the key names no stock; a stock without an ex-rights reader
// has no records. A read error of the reader's GetCount leaves the grid untouched.
// One event per 10 shares, the parts that are not 0: "10送3股配2股派2元 配股价8.5元",
// "10送2股派0.2元"; "无送配派息" when all are 0. Always in the short style.
std::string EventDescription(float bonus, float rights, float rights_price, float dividend);

std::string PresentDividends(const std::string& key, StringGrid& grid,
                             const std::shared_ptr<data::IZongLi>& catalog);

}  // namespace vavazav::view
