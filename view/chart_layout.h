#pragma once

// The chart's panes and value scales: rectangles stacked in the widget, and the linear axes
// over them with grid values at a nice step.

#include <string>
#include <vector>

namespace vavazav::view {

struct ChartRect {
  double x = 0, y = 0, w = 0, h = 0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  bool Contains(double px, double py) const {
    return px >= x && px <= x + w && py >= y && py <= y + h;
  }
};

// A linear value axis over a pane: the range shown and the grid values at a nice step.
struct ChartScale {
  double min = 0, max = 1, step = 1;
  std::vector<double> ticks;
  int decimals = 2;
  // The y of a value in a pane (top = max); clamps nothing. Inline: painting calls it per point.
  double Y(double value, const ChartRect& pane) const {
    return pane.y + (max - value) / (max - min) * pane.h;
  }
  double ValueAt(double y, const ChartRect& pane) const;
};

struct AxisLabel {
  double x = 0;       // left edge of the text
  double anchor = 0;  // the position the label names (a grid line)
  std::string text;
};

// The smallest step of 1, 2 or 5 times a power of ten that cuts span into at most target_count
// parts. Answers 1 for a span or target that is zero, negative or not finite.
double NiceStep(double span, int target_count);

// Decimals that a grid step needs (0.05 → 2), 0 to 6.
int DecimalsFor(double step);

// A scale over [lo, hi] with about target_count grid lines; a zero or bad range is widened around
// its value, so every scale has max > min.
ChartScale MakeScale(double lo, double hi, int target_count, bool pad);

// A volume axis from 0 to top with about target_count grid lines, and at least two of them above
// 0 and below the top's last 15 % however low the pane (the axis needs two labels to be read,
// and one at the very top is not drawn).
ChartScale VolumeScale(double top, int target_count);

// The value of a volume axis in its one unit (万 or 亿 for large volumes), with the digits the
// step needs.
std::string VolumeAxisText(const ChartScale& scale, double value);

// The panes of a chart from top to bottom, full width; the caller sets x and w once it knows
// the width of the value labels.
struct PaneStack {
  ChartRect price, volume;
  std::vector<ChartRect> sub;  // indicator panes below the volume pane
  ChartRect strip;             // the time axis's labels
};

// The price pane takes price_share of the height without indicator panes; each indicator pane
// takes as much as the volume pane, and the price pane never less than about 45 %.
PaneStack StackPanes(double height, int line_height, int sub_panes, double price_share);

// Sets x and w of every rectangle of the stack.
void PlacePanes(PaneStack& stack, double left, double width);

}  // namespace vavazav::view
