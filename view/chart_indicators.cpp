/*
 * Turns the chart's bars into lines over the candles and panes below them. Compute() copies the
 * high, low and close series, the setters change parameters or choices, and both end in
 * Recompute(), which rebuilds overlays_ and panes_ from that kept state. The rebuilt panes start
 * with a default scale, so ScalePanes() has to run after any such change and before the scales are
 * used. OverlayRange() and the value methods only read the finished lines.
 */
#include "view/chart_indicators.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include "view/chart_model.h"
#include "view/chart_text.h"

namespace vavazav::view {
namespace {

using analysis::Indicator;

bool IsPaneIndicator(Indicator i) {
  return std::find(std::begin(ChartIndicators::kPaneIndicators),
                   std::end(ChartIndicators::kPaneIndicators),
                   i) != std::end(ChartIndicators::kPaneIndicators);
}

// No values give an empty text, so a chart without averages is captioned "MA()".
std::string Joined(const std::vector<int>& values) {
  std::string text;
  for (int v : values) {
    if (!text.empty()) text.push_back(',');
    text.append(std::to_string(v));
  }
  return text;
}

// Takes the half-open range [first, last), cut to the values that exist, so callers may pass a
// range that overhangs either end. NaN marks a bar without a value and is skipped; if nothing is
// left, lo and hi stay as they came.
void Widen(const std::vector<double>& values, int first, int last, double& lo, double& hi) {
  for (int i = std::max(0, first); i < last && i < static_cast<int>(values.size()); ++i) {
    const double v = values[static_cast<size_t>(i)];
    if (std::isnan(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
}

}  // namespace

std::string IndicatorCaption(Indicator indicator) {
  std::string caption(analysis::IndicatorName(indicator));
  // toupper is undefined for negative values other than EOF, hence the cast through unsigned char.
  for (char& c : caption) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return caption;
}

void ChartIndicators::SetParams(const analysis::Params& params) {
  params_ = params;
  Recompute();
}

// Periods below 1 are dropped; order and duplicates stay as given.
void ChartIndicators::SetMaPeriods(std::vector<int> periods) {
  periods.erase(std::remove_if(periods.begin(), periods.end(), [](int p) { return p < 1; }),
                periods.end());
  params_.ma = std::move(periods);
  Recompute();
}

void ChartIndicators::SetBoll(bool on) {
  boll_ = on;
  Recompute();
}

// Keeps the first occurrence of each pane indicator in the given order: {KDJ, BOLL, KDJ, MACD}
// becomes {KDJ, MACD}.
void ChartIndicators::SetPanes(std::vector<Indicator> panes) {
  choice_.clear();
  for (Indicator i : panes) {
    if (!IsPaneIndicator(i) || std::find(choice_.begin(), choice_.end(), i) != choice_.end())
      continue;
    if (choice_.size() == static_cast<size_t>(kMaxPanes)) break;
    choice_.push_back(i);
  }
  Recompute();
}

// A newly shown pane goes to the bottom. Toggling MA or BOLL changes nothing, as SetPanes() drops
// them.
void ChartIndicators::TogglePane(Indicator indicator) {
  std::vector<Indicator> panes = choice_;
  const auto it = std::find(panes.begin(), panes.end(), indicator);
  if (it != panes.end()) {
    panes.erase(it);
  } else {
    panes.push_back(indicator);
  }
  SetPanes(std::move(panes));
}

// The three series keep equal lengths, with element i belonging to bar i. Holding copies lets the
// setters recompute without being handed the bars again.
void ChartIndicators::Compute(const std::vector<ChartBar>& bars) {
  high_.resize(bars.size());
  low_.resize(bars.size());
  close_.resize(bars.size());
  for (size_t i = 0; i < bars.size(); ++i) {
    high_[i] = bars[i].high;
    low_[i] = bars[i].low;
    close_[i] = bars[i].close;
  }
  Recompute();
}

void ChartIndicators::Recompute() {
  const analysis::Prices prices{high_, low_, close_};
  // The assignment discards the old overlays, BOLL's included, so the averages come first and BOLL
  // is appended behind them.
  overlays_ = analysis::Compute(Indicator::kMa, prices, params_);
  if (boll_) {
    for (analysis::Line& line : analysis::Compute(Indicator::kBoll, prices, params_))
      overlays_.push_back(std::move(line));
  }
  panes_.clear();
  for (Indicator i : choice_) {
    IndicatorPane pane;
    pane.indicator = i;
    pane.lines = analysis::Compute(i, prices, params_);
    if (i == Indicator::kMacd) {
      pane.histogram = true;
      pane.guides = {0};
      pane.decimals = 3;
    } else if (i == Indicator::kRsi) {
      pane.guides = {20, 80};
    }
    panes_.push_back(std::move(pane));
  }
}

void ChartIndicators::OverlayRange(int first, int last, double& lo, double& hi) const {
  for (const analysis::Line& line : overlays_) Widen(line.values, first, last, lo, hi);
}

// Panes and rects are paired by position; panes beyond the last rect keep the scale they have.
void ChartIndicators::ScalePanes(int first, int last, const std::vector<ChartRect>& rects,
                                 int spacing) {
  for (size_t p = 0; p < panes_.size() && p < rects.size(); ++p) {
    IndicatorPane& pane = panes_[p];
    // Starting from an inverted infinite range lets the first real value set both ends.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const analysis::Line& line : pane.lines) Widen(line.values, first, last, lo, hi);
    for (double g : pane.guides) {
      // RSI keeps its guides in view; MACD's 0 is where its bars start.
      lo = std::min(lo, g);
      hi = std::max(hi, g);
    }
    // Still inverted only when there was neither a value nor a guide, as for KDJ over bars that
    // are all NaN; the infinities must not reach MakeScale().
    if (lo > hi) lo = hi = 0;
    if (pane.indicator == Indicator::kRsi) {
      lo = std::min(lo, 0.0);
      hi = std::max(hi, 100.0);
    }
    // A height of 90 with spacing 30 asks for 3 grid lines; both clamps prevent a division by zero
    // and a target of 0.
    const int target = std::max(1, static_cast<int>(rects[p].h / std::max(1, spacing)));
    pane.scale = MakeScale(lo, hi, target, pane.indicator != Indicator::kRsi);
    // RSI's grid at its guides and the middle, whatever the pane's height.
    if (pane.indicator == Indicator::kRsi) pane.scale.ticks = {20, 50, 80};
  }
}

std::string ChartIndicators::Caption(Indicator indicator) const {
  const analysis::Params& p = params_;
  switch (indicator) {
    case Indicator::kMa:
      return "MA(" + Joined(p.ma) + ")";
    case Indicator::kMacd:
      return "MACD(" + Joined({p.macd_fast, p.macd_slow, p.macd_signal}) + ")";
    case Indicator::kKdj:
      return "KDJ(" + Joined({p.kdj_n, p.kdj_m1, p.kdj_m2}) + ")";
    case Indicator::kRsi:
      return "RSI(" + Joined(p.rsi) + ")";
    case Indicator::kBoll: {
      // Trailing zeros go first, then a bare point: "2.00" becomes "2", "2.50" becomes "2.5". The
      // point stops the loop, so "10.00" keeps the zero of its 10.
      std::string width = FixedText(p.boll_width, 2);
      while (width.back() == '0') width.pop_back();
      if (width.back() == '.') width.pop_back();
      return "BOLL(" + std::to_string(p.boll_n) + "," + width + ")";
    }
  }
  return {};
}

namespace {

// Gives one entry per line even when the bar has no value, so a title keeps its layout; an index
// of -1 or past the end yields dashes throughout.
std::vector<LineValue> ValuesOf(const std::vector<analysis::Line>& lines, size_t from, size_t to,
                                int index, int decimals) {
  std::vector<LineValue> out;
  for (size_t k = from; k < to && k < lines.size(); ++k) {
    const std::vector<double>& v = lines[k].values;
    // The order of the tests matters: the sign is checked before the cast and the size before the
    // element is read.
    const bool has = index >= 0 && static_cast<size_t>(index) < v.size() &&
                     !std::isnan(v[static_cast<size_t>(index)]);
    out.push_back(
        {lines[k].name, has ? FixedText(v[static_cast<size_t>(index)], decimals) : "—", k});
  }
  return out;
}

}  // namespace

// An unknown pane gives an empty list, unlike an unknown bar, which gives dashes.
std::vector<LineValue> ChartIndicators::PaneValues(size_t pane, int index) const {
  if (pane >= panes_.size()) return {};
  const IndicatorPane& p = panes_[pane];
  return ValuesOf(p.lines, 0, p.lines.size(), index, p.decimals);
}

std::vector<LineValue> ChartIndicators::OverlayValues(int index, int price_decimals) const {
  // BOLL's lines are prices like the MAs.
  return ValuesOf(overlays_, 0, overlays_.size(), index, price_decimals);
}

}  // namespace vavazav::view
