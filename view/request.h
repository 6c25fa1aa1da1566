#pragma once

// One request for a grid, as the window, the exporter and every other front-end build it, and
// the one place that decides which presenter answers it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "data/ivek.h"
#include "view/string_grid.h"

namespace vavazav::view {

// The kinds of data a grid can show. A new kind is one value here and one case in Present.
enum class Kind { kQuote, kTicks, kDay, kMinute, kFinance, kExRights, kDividends };

struct Request {
  Kind kind = Kind::kQuote;
  // Market prefix and code, handed to FindStock as it is (the catalog trims the whole key).
  std::string key;
  // The period count of kDay and kMinute, handed to the stock (1: daily or 1-minute bars).
  int32_t count = 1;
  // kDay and kMinute: the ex-rights switch the bar presenter sets before the series loads.
  bool adjust = false;
  // With adjust: forward (what the switch's "on" means) or backward.
  data::AdjustMode direction = data::AdjustMode::kForward;
  // kDay: bars of a calendar period (week, month, quarter, year) instead of `count` days.
  std::optional<data::CalendarPeriod> period = std::nullopt;
};

// Whether the kind is shown by the bar presenter (and so reads count and adjust).
constexpr bool IsBarKind(Kind kind) { return kind == Kind::kDay || kind == Kind::kMinute; }

// What the request shows, in the words of the window's title and the chart's: "最新行情", "分笔",
// "除权", "财务", "分红送配", "日线", "5日线", "周线", "月线", "季线", "年线", "15分钟", with
// " (前复权)" or " (后复权)" when bars are adjusted.
std::string RequestText(const Request& request);

// Runs the presenter of the request's kind: fills `grid` and returns the text for the label.
// Raises what the presenter raises.
std::string Present(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                    StringGrid& grid);

}  // namespace vavazav::view
