#pragma once

// Fills the chart's input from the data layer: a bar series with its ex-rights dates, or the
// day's ticks with the quote's reference prices and the market's sessions.

#include "data/ivek.h"
#include "view/chart_model.h"

namespace vavazav::view {

// The bars of a series, oldest first (GetCount once, then bars 1..count), and, when records are
// given, one mark per ex-rights record. `daily` picks the time axis by dates.
ChartData ChartFromSeries(data::Imin& series, data::IChuQuan* records, bool daily);

// The intraday chart of the day's ticks: per tick its price, its own volume and its share of the
// cumulative amount; previous close and limit prices from the quote when given; the sessions of
// the market context (hours × 100 + minutes) as minutes of the day.
ChartData ChartFromTicks(data::IFenBi& ticks, data::Ihq0* quote, data::IBaseZiLiao& context);

// The intraday chart over `days` trading days (1 to 5): the 1-minute bars of the days before the
// day of `today` (an intraday chart of ticks), then today's bars, side by side. An earlier day's
// previous close is the close of the last daily bar before it; today keeps the quote's.
ChartData IntradayOverDays(ChartData today, data::Imin& minutes, data::Imin& daily, int days);

// The text of an ex-rights record for a tooltip, per 10 shares as 分红送配 writes it:
// "除权 2026-06-18 10送2股派0.2元".
std::string ExRightsText(int32_t date, float bonus, float rights, float rights_price,
                         float dividend);

}  // namespace vavazav::view
