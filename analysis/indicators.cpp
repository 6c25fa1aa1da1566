/*
 * Computes indicator lines in three steps: bars with an unusable price are dropped, the formulas
 * run over the dense series that is left, and the results are spread back so that a line has one
 * value per bar. Compute builds the kept series afresh on each call and hands it to the builder of
 * the chosen indicator. The builders rest on one recursion, shared by Ema and Sma, and on the
 * window mean of Ma. NaN marks a missing value on the way in and on the way out.
 */
#include "analysis/indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vavazav::analysis {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

bool GoodPrice(double v) { return std::isfinite(v) && v > 0; }

// The bars that take part, and the way back to every bar's place.
struct Kept {
  std::vector<size_t> at;  // index of each kept bar among all bars
  std::vector<double> high, low, close;
  size_t size = 0;  // all bars

  explicit Kept(const Prices& p) {
    // The shortest of the three spans sets the number of bars, so spans of unequal length are cut
    // at the end, not read past it.
    size = std::min({p.high.size(), p.low.size(), p.close.size()});
    for (size_t i = 0; i < size; ++i) {
      // One bad price drops the whole bar, so index k means the same bar in `at`, `high`, `low`
      // and `close`.
      if (!GoodPrice(p.high[i]) || !GoodPrice(p.low[i]) || !GoodPrice(p.close[i])) continue;
      at.push_back(i);
      high.push_back(p.high[i]);
      low.push_back(p.low[i]);
      close.push_back(p.close[i]);
    }
  }

  // Values of the kept bars spread back over all bars; the left-out ones get none.
  Line Spread(std::string name, const std::vector<double>& kept) const {
    Line line{std::move(name), std::vector<double>(size, kNone)};
    // `kept` needs a value for each kept bar. With at = {0, 2} and size 3, the values 7, 8 become
    // 7, NaN, 8.
    for (size_t k = 0; k < at.size(); ++k) line.values[at[k]] = kept[k];
    return line;
  }
};

// The first value that is not NaN starts the average unchanged; later ones are blended with the
// last result. Ema with n = 3 passes 2, 2 and 4, so 10, 20 gives 10, then (2 * 20 + 2 * 10) / 4 =
// 15. Both callers pass weights that add up to the divisor, so a constant input stays constant.
std::vector<double> Recursion(std::span<const double> x, double weight_new, double weight_old,
                              double divisor) {
  std::vector<double> y(x.size(), kNone);
  double last = kNone;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(x[i])) continue;
    last = std::isnan(last) ? x[i] : (weight_new * x[i] + weight_old * last) / divisor;
    y[i] = last;
  }
  return y;
}

std::vector<double> Difference(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out(a.size());
  for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] - b[i];
  return out;
}

std::string Numbered(const char* stem, int n) { return stem + std::to_string(n); }

std::vector<Line> MaLines(const Kept& kept, const Params& params) {
  std::vector<Line> out;
  for (int n : params.ma) out.push_back(kept.Spread(Numbered("MA", n), Ma(kept.close, n)));
  return out;
}

std::vector<Line> MacdLines(const Kept& kept, const Params& params) {
  const std::vector<double> dif =
      Difference(Ema(kept.close, params.macd_fast), Ema(kept.close, params.macd_slow));
  const std::vector<double> dea = Ema(dif, params.macd_signal);
  std::vector<double> bar(dif.size());
  for (size_t i = 0; i < dif.size(); ++i) bar[i] = 2 * (dif[i] - dea[i]);
  return {kept.Spread("DIF", dif), kept.Spread("DEA", dea), kept.Spread("MACD", bar)};
}

std::vector<Line> KdjLines(const Kept& kept, const Params& params) {
  const size_t n = kept.close.size();
  std::vector<double> k(n, kNone);
  std::vector<double> d(k), j(k);
  const bool ok = params.kdj_n >= 1 && params.kdj_m1 >= 1 && params.kdj_m2 >= 1;
  double last_k = 50, last_d = 50;
  for (size_t i = 0; ok && i < n; ++i) {
    // The window grows until kdj_n bars are there: with 9, i = 3 starts at 0 and i = 10 at 2. The
    // comparison comes first because the unsigned subtraction would wrap below 0.
    const size_t from = i + 1 >= static_cast<size_t>(params.kdj_n) ? i + 1 - params.kdj_n : 0;
    double lo = kept.low[from], hi = kept.high[from];
    for (size_t w = from + 1; w <= i; ++w) {
      lo = std::min(lo, kept.low[w]);
      hi = std::max(hi, kept.high[w]);
    }
    // With low 10, high 20 and close 18, rsv is 80. From K = D = 50 and both m at 3, K becomes (80
    // + 100) / 3 = 60, D (60 + 100) / 3 = 53.33 and J 73.33.
    const double rsv = hi == lo ? 50 : (kept.close[i] - lo) / (hi - lo) * 100;
    last_k = (rsv + (params.kdj_m1 - 1) * last_k) / params.kdj_m1;
    last_d = (last_k + (params.kdj_m2 - 1) * last_d) / params.kdj_m2;
    k[i] = last_k;
    d[i] = last_d;
    j[i] = 3 * last_k - 2 * last_d;
  }
  return {kept.Spread("K", k), kept.Spread("D", d), kept.Spread("J", j)};
}

std::vector<Line> RsiLines(const Kept& kept, const Params& params) {
  const size_t n = kept.close.size();
  // The first bar has no change: none there, so both averages start at the second.
  std::vector<double> up(n, kNone), all(n, kNone);
  for (size_t i = 1; i < n; ++i) {
    const double change = kept.close[i] - kept.close[i - 1];
    up[i] = std::max(change, 0.0);
    all[i] = std::abs(change);
  }
  std::vector<Line> out;
  for (int period : params.rsi) {
    // Closes 10, 12, 11 with period 2: the rises are 2, 0 and the changes 2, 1, so u ends at 1, a
    // at 1.5 and the RSI at 66.67.
    const std::vector<double> u = Sma(up, period, 1), a = Sma(all, period, 1);
    std::vector<double> rsi(n, kNone);
    for (size_t i = 0; i < n; ++i)
      if (a[i] != 0 && !std::isnan(a[i])) rsi[i] = u[i] / a[i] * 100;
    out.push_back(kept.Spread(Numbered("RSI", period), rsi));
  }
  return out;
}

std::vector<Line> BollLines(const Kept& kept, const Params& params) {
  const size_t n = kept.close.size();
  const int p = params.boll_n;
  const std::vector<double> mid = Ma(kept.close, p);
  std::vector<double> upper(n, kNone), lower(n, kNone);
  // The deviation divides by p - 1, so a period of 1 leaves both bands NaN while the middle line
  // still has values.
  for (size_t i = 0; p >= 2 && i < n; ++i) {
    // `mid` is NaN until p closes were seen; past this check i + 1 >= p, so the window start below
    // cannot wrap.
    if (std::isnan(mid[i])) continue;
    double squares = 0;
    for (size_t w = i + 1 - static_cast<size_t>(p); w <= i; ++w)
      squares += (kept.close[w] - mid[i]) * (kept.close[w] - mid[i]);
    const double s = std::sqrt(squares / (p - 1));
    upper[i] = mid[i] + params.boll_width * s;
    lower[i] = mid[i] - params.boll_width * s;
  }
  return {kept.Spread("BOLL", mid), kept.Spread("UB", upper), kept.Spread("LB", lower)};
}

}  // namespace

std::string_view IndicatorName(Indicator indicator) {
  switch (indicator) {
    case Indicator::kMa:
      return "ma";
    case Indicator::kMacd:
      return "macd";
    case Indicator::kKdj:
      return "kdj";
    case Indicator::kRsi:
      return "rsi";
    case Indicator::kBoll:
      return "boll";
  }
  return {};
}

// `out` keeps its old value when no name matches; upper and lower case differ.
bool IndicatorFromName(std::string_view name, Indicator& out) {
  for (Indicator i : kAllIndicators) {
    if (IndicatorName(i) == name) {
      out = i;
      return true;
    }
  }
  return false;
}

std::vector<double> Ema(std::span<const double> x, int n) {
  if (n < 1) return std::vector<double>(x.size(), kNone);
  return Recursion(x, 2, n - 1, n + 1);
}

std::vector<double> Sma(std::span<const double> x, int n, int m) {
  if (n < 1 || m < 1) return std::vector<double>(x.size(), kNone);
  return Recursion(x, m, n - m, n);
}

std::vector<double> Ma(std::span<const double> x, int n) {
  std::vector<double> out(x.size(), kNone);
  if (n < 1) return out;
  // The values seen so far, newest last; each mean summed afresh so that no rounding carries
  // from one bar to the next.
  std::vector<size_t> seen;
  for (size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(x[i])) continue;
    seen.push_back(i);
    if (seen.size() < static_cast<size_t>(n)) continue;
    double sum = 0;
    // The window counts values, not places: 1, NaN, 3 with n = 2 gives NaN, NaN, 2.
    for (size_t k = seen.size() - static_cast<size_t>(n); k < seen.size(); ++k) sum += x[seen[k]];
    out[i] = sum / n;
  }
  return out;
}

std::vector<Line> Compute(Indicator indicator, const Prices& prices, const Params& params) {
  const Kept kept(prices);
  switch (indicator) {
    case Indicator::kMa:
      return MaLines(kept, params);
    case Indicator::kMacd:
      return MacdLines(kept, params);
    case Indicator::kKdj:
      return KdjLines(kept, params);
    case Indicator::kRsi:
      return RsiLines(kept, params);
    case Indicator::kBoll:
      return BollLines(kept, params);
  }
  return {};
}

}  // namespace vavazav::analysis
