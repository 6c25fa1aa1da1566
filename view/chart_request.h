#pragma once

// The chart of a request: the same stock, series and adjustment the grid of that request shows,
// so that the chart and the grid never disagree.

#include <memory>
#include <string>

#include "data/ivek.h"
#include "view/chart_model.h"
#include "view/request.h"

namespace vavazav::view {

// The kinds with a chart: the bar kinds (candles) and the ticks (the intraday chart).
constexpr bool HasChart(Kind kind) { return IsBarKind(kind) || kind == Kind::kTicks; }

// Reads the chart of the request as its presenter reads the grid: for the bar kinds the series
// the bar presenter shows (GetDayhq(count), GetCalendarSeries(period) or GetMin(count)) with the
// switch set the same way first, and the stock's ex-rights dates as marks; for the ticks the
// intraday chart of the day's ticks with the quote's reference prices and the market's sessions.
// Bar i of the series (1-based) is ChartData::bars[i - 1], so bar index b (0-based) is grid row
// bars.size() - b. An empty chart (无数据) for other kinds, a key that names no stock or a
// missing series. Raises what the readers raise.
// For the ticks, `intraday_days` (1 to 5) days side by side: the 1-minute bars of the earlier
// days (unadjusted), then the day's ticks.
ChartData ChartOf(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                  int intraday_days = 1);

// The chart's title words: RequestText for the bars and the ticks, "" for kinds without a chart.
std::string ChartPeriodText(const Request& request);

}  // namespace vavazav::view
