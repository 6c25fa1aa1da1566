#pragma once

// The 五档 board beside the intraday chart: the quote's five ask and bid levels with their
// volumes, and the day's figures below them, as rows a widget paints as they are.

#include <string>
#include <vector>

#include "data/ivek.h"

namespace vavazav::view {

struct BoardRow {
  std::string label, price, volume;  // volume empty for the figures' rows
  int sign = 0;                      // the price against the previous close: +1 red, -1 green
  bool rule_before = false;          // a line above the row (between asks, bids and figures)
};

// 卖五 … 卖一, 买一 … 买五 (price and volume; "—" for an empty level), then 最新, 涨跌, 涨幅,
// 昨收, 开盘, 最高, 最低, 总手, 金额, 现手, 内盘, 外盘. Reads the quote afresh. Prices with the
// quote's precision (2 when it has none), volumes and amounts in 万 and 亿 from 10万.
std::vector<BoardRow> QuoteBoardRows(data::Ihq0& quote);

}  // namespace vavazav::view
