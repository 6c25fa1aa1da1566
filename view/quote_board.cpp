/*
 * Turns one quote into 22 rows of finished text: ten price levels, then twelve figures of the day.
 * The quote is refreshed once at the start, and its precision and previous close are read next,
 * because the price texts below depend on the first and the compared signs on the second. Rows are
 * appended in display order, so the order of the calls is the layout of the board.
 */
#include "view/quote_board.h"

#include <algorithm>
#include <cmath>

#include "view/chart_text.h"

namespace vavazav::view {
namespace {

// Both prices must be above zero, so an empty level gives 0 and not a fall: 10.5 against 10 gives
// 1, 0 against 10 gives 0. The negated tests also send a NaN to 0.
int SignAgainst(double price, double reference) {
  if (!(price > 0) || !(reference > 0)) return 0;
  return price > reference ? 1 : (price < reference ? -1 : 0);
}

}  // namespace

std::vector<BoardRow> QuoteBoardRows(data::Ihq0& quote) {
  quote.Refresh();
  const int32_t precision = quote.GetPrecision();
  // Precisions 1 to 4 are taken as they are; 0 and anything outside that range give two decimals.
  const int d = precision >= 0 && precision <= 4 && precision != 0 ? precision : 2;
  const double prev = quote.GetPrevClose();
  const auto price_text = [&](double p) { return p > 0 ? FixedText(p, d) : std::string("—"); };
  const auto volume_text = [](double v) { return v > 0 ? CompactNumber(v) : std::string("—"); };

  std::vector<BoardRow> rows;
  // Asks run from level 5 down to 1, so the best ask lands right above the best bid. The labels
  // are paired by index and must keep this order.
  const double asks[][2] = {{quote.GetAskPrice5(), quote.GetAskVolume5()},
                            {quote.GetAskPrice4(), quote.GetAskVolume4()},
                            {quote.GetAskPrice3(), quote.GetAskVolume3()},
                            {quote.GetAskPrice2(), quote.GetAskVolume2()},
                            {quote.GetAskPrice1(), quote.GetAskVolume1()}};
  const char* ask_labels[] = {"卖五", "卖四", "卖三", "卖二", "卖一"};
  for (int i = 0; i < 5; ++i) {
    rows.push_back({ask_labels[i], price_text(asks[i][0]), volume_text(asks[i][1]),
                    SignAgainst(asks[i][0], prev), false});
  }
  const double bids[][2] = {{quote.GetBidPrice1(), quote.GetBidVolume1()},
                            {quote.GetBidPrice2(), quote.GetBidVolume2()},
                            {quote.GetBidPrice3(), quote.GetBidVolume3()},
                            {quote.GetBidPrice4(), quote.GetBidVolume4()},
                            {quote.GetBidPrice5(), quote.GetBidVolume5()}};
  const char* bid_labels[] = {"买一", "买二", "买三", "买四", "买五"};
  for (int i = 0; i < 5; ++i) {
    rows.push_back({bid_labels[i], price_text(bids[i][0]), volume_text(bids[i][1]),
                    SignAgainst(bids[i][0], prev), i == 0});
  }
  const double last = quote.GetClose();
  // Both prices are needed: with no last price and a previous close of 10, the rows would
  // otherwise show a loss of 100%. A last price of 10.5 against 10 gives a change of 0.5 and 5%.
  const bool change_known = last > 0 && prev > 0;
  const double change = last - prev;
  const int s = SignAgainst(last, prev);
  rows.push_back({"最新", price_text(last), {}, s, true});
  rows.push_back({"涨跌", change_known ? FixedText(change, d) : "—", {}, s});
  rows.push_back({"涨幅", change_known ? FixedText(change / prev * 100, 2) + "%" : "—", {}, s});
  rows.push_back({"昨收", price_text(prev), {}, 0});
  rows.push_back({"开盘", price_text(quote.GetOpen()), {}, SignAgainst(quote.GetOpen(), prev)});
  rows.push_back({"最高", price_text(quote.GetHigh()), {}, SignAgainst(quote.GetHigh(), prev)});
  rows.push_back({"最低", price_text(quote.GetLow()), {}, SignAgainst(quote.GetLow(), prev)});
  rows.push_back({"总手", CompactNumber(quote.GetVolume()), {}, 0, true});
  rows.push_back({"金额", CompactNumber(quote.GetAmount()), {}, 0});
  rows.push_back({"现手", CompactNumber(quote.GetCurrentVolume()), {}, 0});
  // The signs of these two rows are fixed, not compared with the previous close.
  rows.push_back({"外盘", CompactNumber(quote.GetOutsideVolume()), {}, 1});
  rows.push_back({"内盘", CompactNumber(quote.GetInsideVolume()), {}, -1});
  return rows;
}

}  // namespace vavazav::view
