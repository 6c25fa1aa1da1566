#pragma once

// The indicator list of the bar chart: what is drawn from the bars besides the candles and the
// volume. Lines over the candles (the moving averages, then BOLL's three when it is on) and up to
// three indicator panes below the volume pane (MACD, KDJ, RSI), all computed by analysis/.

#include <string>
#include <vector>

#include "analysis/indicators.h"
#include "view/chart_layout.h"

namespace vavazav::view {

struct ChartBar;

// One indicator pane: its lines, the scale of the visible range and the guides drawn across.
struct IndicatorPane {
  analysis::Indicator indicator = analysis::Indicator::kMacd;
  std::vector<analysis::Line> lines;
  bool histogram = false;      // the last line as bars up and down from 0 (MACD)
  std::vector<double> guides;  // values with a dotted line (RSI 20 and 80, MACD 0)
  ChartScale scale;
  int decimals = 2;
};

// A line's name and its value as a title or the info box writes it.
struct LineValue {
  std::string name, value;
  size_t line = 0;  // index among the pane's (or the overlays') lines
};

class ChartIndicators {
 public:
  static constexpr int kMaxPanes = 3;

  // The indicators a pane can show, in the order of the menu.
  static constexpr analysis::Indicator kPaneIndicators[] = {
      analysis::Indicator::kMacd, analysis::Indicator::kKdj, analysis::Indicator::kRsi};

  // Parameters of every indicator (the MA periods among them); recomputes.
  void SetParams(const analysis::Params& params);
  const analysis::Params& Params() const { return params_; }
  void SetMaPeriods(std::vector<int> periods);
  const std::vector<int>& MaPeriods() const { return params_.ma; }
  void SetBoll(bool on);
  bool Boll() const { return boll_; }
  // The panes from top to bottom: MACD, KDJ or RSI each at most once, at most kMaxPanes; other
  // entries are dropped.
  void SetPanes(std::vector<analysis::Indicator> panes);
  const std::vector<analysis::Indicator>& PaneChoice() const { return choice_; }
  // Shows the pane when hidden (in the first free place), hides it when shown.
  void TogglePane(analysis::Indicator indicator);

  // The bars (oldest first) to compute over.
  void Compute(const std::vector<ChartBar>& bars);

  // MA lines first (MaPeriods() order), then BOLL, UB, LB when BOLL is on.
  const std::vector<analysis::Line>& Overlays() const { return overlays_; }
  size_t MaCount() const { return params_.ma.size(); }
  const std::vector<IndicatorPane>& Panes() const { return panes_; }

  // Widens [lo, hi] by the overlays' values over bars [first, last).
  void OverlayRange(int first, int last, double& lo, double& hi) const;
  // Each pane's scale over bars [first, last), about one grid line per `spacing` pixels.
  void ScalePanes(int first, int last, const std::vector<ChartRect>& rects, int spacing);

  // "MACD(12,26,9)", "KDJ(9,3,3)", "RSI(6,12,24)", "BOLL(20,2)".
  std::string Caption(analysis::Indicator indicator) const;
  // The values of bar `index`, "—" where a line has none.
  std::vector<LineValue> PaneValues(size_t pane, int index) const;
  std::vector<LineValue> OverlayValues(int index, int price_decimals) const;

 private:
  void Recompute();

  analysis::Params params_;
  bool boll_ = false;
  std::vector<analysis::Indicator> choice_;
  std::vector<double> high_, low_, close_;
  std::vector<analysis::Line> overlays_;
  std::vector<IndicatorPane> panes_;
};

// The texts menus and settings use: "MACD", "KDJ", "RSI", "BOLL", "MA".
std::string IndicatorCaption(analysis::Indicator indicator);

}  // namespace vavazav::view
