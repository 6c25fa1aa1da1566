#pragma once

// Technical indicators over a series of bars, oldest first, computed in double. A value that does
// not exist (too few bars yet, a zero divisor) is NaN. Bars whose close, high or low is not a
// finite positive price are left out of every computation, as if absent, and have no value.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vavazav::analysis {

// One line of an indicator: its name as headers and titles show it ("DIF", "RSI6", "MA20") and
// one value per bar.
struct Line {
  std::string name;
  std::vector<double> values;
};

// The bars' prices, all of one length; widened from the stored values by the caller.
struct Prices {
  std::span<const double> high, low, close;
};

enum class Indicator { kMa, kMacd, kKdj, kRsi, kBoll };

// The parameters of every indicator; the defaults are the usual ones.
struct Params {
  std::vector<int> ma{5, 10, 20, 60};
  int macd_fast = 12, macd_slow = 26, macd_signal = 9;
  int kdj_n = 9, kdj_m1 = 3, kdj_m2 = 3;
  std::vector<int> rsi{6, 12, 24};
  int boll_n = 20;
  double boll_width = 2;
};

// The names options and settings use: "ma", "macd", "kdj", "rsi", "boll".
std::string_view IndicatorName(Indicator indicator);
// Nothing for any other name.
bool IndicatorFromName(std::string_view name, Indicator& out);
inline constexpr Indicator kAllIndicators[] = {Indicator::kMa, Indicator::kMacd, Indicator::kKdj,
                                               Indicator::kRsi, Indicator::kBoll};

// MA(n) per period: the mean of the last n closes, none for the first n - 1 bars.
// MACD: DIF = EMA(C, fast) - EMA(C, slow), DEA = EMA(DIF, signal), MACD = 2 (DIF - DEA).
// KDJ: RSV over the last min(i, n) bars (50 when their high equals their low),
//   K = SMA(RSV, m1, 1), D = SMA(K, m2, 1) with K0 = D0 = 50, J = 3K - 2D.
// RSI(n) per period: SMA(max(dC, 0), n, 1) / SMA(|dC|, n, 1) * 100 from the second bar, none
//   while the divisor is 0.
// BOLL: MID = MA(C, n), UB/LB = MID +- width * the sample standard deviation of the n closes.
std::vector<Line> Compute(Indicator indicator, const Prices& prices, const Params& params = {});

// The building blocks over plain values, NaN meaning none (skipped; the recursions carry on
// from the last value).
// EMA: Y1 = X1, Yi = (2 Xi + (n - 1) Yi-1) / (n + 1).
std::vector<double> Ema(std::span<const double> x, int n);
// SMA of Chinese charting: Y1 = X1, Yi = (m Xi + (n - m) Yi-1) / n.
std::vector<double> Sma(std::span<const double> x, int n, int m);
// The mean of the last n values; none until n values were seen.
std::vector<double> Ma(std::span<const double> x, int n);

}  // namespace vavazav::analysis
