/*
 * Computes the vertical geometry of a chart and the grid values of its axes. Heights come first:
 * StackPanes cuts the widget's height into rectangles without x or width, and PlacePanes adds
 * those once the label widths are known. Scales come from a value range by way of a round step,
 * which also sets the grid values and the number of decimals printed.
 */
#include "view/chart_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "view/chart_text.h"

namespace vavazav::view {

namespace {
constexpr double kGap = 6;  // pixels between two panes
}

double ChartScale::ValueAt(double y, const ChartRect& pane) const {
  // The inverse of ChartScale::Y. A pane without height answers min rather than dividing by zero.
  return pane.h > 0 ? max - (y - pane.y) / pane.h * (max - min) : min;
}

double NiceStep(double span, int target_count) {
  if (!(span > 0) || !std::isfinite(span) || target_count < 1) return 1;
  // Span 7 with target 5: raw is 1.4 and power 1, so 1 is too small and 2 becomes the step.
  const double raw = span / target_count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // A little tolerance so 0.2 / 4 picks 0.05 although the division gives 0.05000000001.
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

int DecimalsFor(double step) {
  if (!(step > 0) || !std::isfinite(step)) return 0;
  // 0.05 gives ceil(1.301) = 2. The 1e-9 keeps rounding noise in the logarithm of a power of ten
  // from adding a decimal.
  const int d = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return std::clamp(d, 0, 6);
}

ChartScale MakeScale(double lo, double hi, int target_count, bool pad) {
  ChartScale s;
  if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
  if (lo > hi) std::swap(lo, hi);
  if (hi - lo <= std::abs(hi) * 1e-9) {
    // A flat series still needs a range: 1 % around the value, or 0..1 around zero.
    const double around = std::abs(hi) > 0 ? std::abs(hi) * 0.01 : 1;
    lo -= around;
    hi += around;
  } else if (pad) {
    const double margin = (hi - lo) * 0.05;
    lo -= margin;
    hi += margin;
  }
  s.min = lo;
  s.max = hi;
  s.step = NiceStep(hi - lo, std::max(1, target_count));
  s.decimals = DecimalsFor(s.step);
  // The first multiple of step at or above lo: from 9.9 with step 0.2, ceil(49.5) * 0.2 = 10. The
  // 1e-9 keeps a lo that is itself a multiple.
  const double first = std::ceil(lo / s.step - 1e-9) * s.step;
  for (int i = 0; i < 1000; ++i) {
    const double v = first + i * s.step;
    if (v > hi + s.step * 1e-9) break;
    s.ticks.push_back(std::abs(v) < s.step * 1e-9 ? 0.0 : v);
  }
  return s;
}

ChartScale VolumeScale(double top, int target_count) {
  if (!(top > 0) || !std::isfinite(top)) top = 1;
  ChartScale s;
  // Top 100, target 1: targets 1, 2 and 4 give steps 100, 50 and 50 with at most one readable
  // line; target 8 gives step 20 and lines at 20, 40, 60 and 80.
  for (int target = std::max(1, target_count); target <= 64; target *= 2) {
    s = MakeScale(0, top, target, false);
    // Two below the top's margin: a label at the very top would cross into the pane above and
    // is not drawn.
    const auto readable = [top](double t) { return t > 0 && t <= top * 0.85; };
    if (std::count_if(s.ticks.begin(), s.ticks.end(), readable) >= 2) break;
  }
  s.min = 0;
  return s;
}

std::string VolumeAxisText(const ChartScale& scale, double value) {
  const double top = std::max(std::abs(scale.max), std::abs(scale.min));
  const double divisor = top >= 1e8 ? 1e8 : (top >= 1e5 ? 1e4 : 1);
  const char* unit = top >= 1e8 ? "亿" : (top >= 1e5 ? "万" : "");
  return FixedText(value / divisor, DecimalsFor(scale.step / divisor)) + unit;
}

PaneStack StackPanes(double height, int line_height, int sub_panes, double price_share) {
  PaneStack s;
  const double top = line_height + 6;
  const double strip = line_height + 8;
  const double body = std::max(0.0, height - top - strip);
  const int n = std::max(0, sub_panes);
  const double gaps = kGap * (1 + n);
  double price_h = std::max(0.0, std::floor((body - kGap) * price_share));
  double lower_h = std::max(0.0, body - gaps - price_h);
  if (n > 0) {
    // The volume pane and the indicator panes alike, the price pane the rest but at least 45 %.
    const double one = (body - kGap) * (1 - price_share);
    // Height 600, line height 14, one indicator pane, share 0.74: body is 558, one is 143.52, and
    // the price pane gets floor(546 - 287.04) = 258, leaving 144 for each lower pane.
    price_h = std::max(std::floor((body - gaps) * 0.45), std::floor(body - gaps - one * (1 + n)));
    price_h = std::max(0.0, price_h);
    lower_h = std::max(0.0, body - gaps - price_h);
  }
  const double each = std::floor(lower_h / (1 + n));
  double y = top;
  s.price = {0, y, 0, price_h};
  y += price_h + kGap;
  s.volume = {0, y, 0, n > 0 ? each : lower_h};
  y += s.volume.h;
  for (int i = 0; i < n; ++i) {
    y += kGap;
    // The last pane takes what rounding left over.
    const double h = i + 1 == n ? std::max(0.0, top + body - y) : each;
    s.sub.push_back({0, y, 0, h});
    y += h;
  }
  s.strip = {0, top + body, 0, strip};
  return s;
}

void PlacePanes(PaneStack& stack, double left, double width) {
  for (ChartRect* r : {&stack.price, &stack.volume, &stack.strip}) {
    r->x = left;
    r->w = width;
  }
  for (ChartRect& r : stack.sub) {
    r.x = left;
    r.w = width;
  }
}

}  // namespace vavazav::view
