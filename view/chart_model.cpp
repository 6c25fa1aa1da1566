/*
 * Turns chart data, a widget size and the user's range into panes, scales, x positions and label
 * texts for a painter. Changes to data, size, zoom or indicators run Recompute, which works in a
 * fixed order: visible range, pane heights, value scales, label widths, and last the x and width
 * of the panes. The const queries read that stored layout. The state they share is first_ and
 * slots_ for the visible bars, and crosshair_, which is a bar index or a minute of the axis
 * depending on the chart kind.
 */
#include "view/chart_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vavazav::view {
namespace {

constexpr int kDay = 86400;
constexpr double kLabelGap = 12;  // pixels between two time labels at least
constexpr int kGridSpacing = 36;  // pixels between value grid lines about
constexpr double kZoomFactor = 1.25;
constexpr double kBarsPriceShare = 0.74, kIntradayPriceShare = 0.72;

bool Finite(double v) { return std::isfinite(v); }
// NaN fails both comparisons and so counts as neutral.
int SignOf(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

}  // namespace

bool ValidPrices(const ChartBar& b) {
  return Finite(b.open) && Finite(b.high) && Finite(b.low) && Finite(b.close) && b.open > 0 &&
         b.high > 0 && b.low > 0 && b.close > 0;
}

ChartModel::ChartModel(TextWidth text_width, int line_height)
    : text_width_(std::move(text_width)), line_height_(std::max(1, line_height)) {
  // Gives the panes and scales usable values before data arrives.
  Recompute();
}

int ChartModel::Width(std::string_view text) const {
  // Without a measurer, a rough width: 7 pixels a byte.
  return text_width_ ? text_width_(text) : static_cast<int>(text.size()) * 7;
}

double ChartModel::PlotWidthGuess() const {
  // Before the first layout of these bars: the width the value labels usually leave.
  return panes_.price.w > 0 ? panes_.price.w : std::max(0, width_ - 70);
}

int ChartModel::DefaultSlots() const {
  // A plot 730 pixels wide gives 730 / 7 = 104 slots. The result is at least kMinVisible, which
  // SetData and SetSize need for the bounds of their clamps.
  return std::max(kMinVisible, static_cast<int>(PlotWidthGuess() / kDefaultBarPixels));
}

void ChartModel::SetData(ChartData data) {
  data_ = std::move(data);
  crosshair_ = -1;
  zoomed_ = false;
  // The width comes from the layout still in panes_, since Recompute runs last. With room for 104
  // slots, 40 bars get 40 slots, and 500 bars get 104 with first_ at 396.
  slots_ = std::clamp(Count(), kMinVisible, DefaultSlots());
  first_ = std::max(0, Count() - slots_);
  // Must come before Recompute, which reads the indicator lines to set the price range and the
  // indicator panes' scales.
  indicators_.Compute(data_.bars);
  Recompute();
}

void ChartModel::UpdateData(ChartData data) {
  // Must be asked while data_ still holds the old series; afterwards Count() is the new length and
  // a view at the end would no longer look like one.
  const bool at_end = LastVisible() >= Count();
  const int slots = slots_, first = first_, crosshair = crosshair_;
  const int old_count = Count();
  data_ = std::move(data);
  slots_ = slots;
  // With 500 bars, first_ 396 and 104 slots, three more bars move first_ to 399, so the last slot
  // shows the new end. A shorter series adds 0 here and ClampRange pulls the range back.
  first_ = at_end ? first + std::max(0, Count() - old_count) : first;
  // Kept as an index, so it names the same bar as long as new bars are appended at the end.
  crosshair_ = crosshair;
  indicators_.Compute(data_.bars);
  Recompute();
}

void ChartModel::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Runs before the slot count is chosen because DefaultSlots reads the price pane's width, which
  // has to be that of the new size.
  Recompute();
  if (!zoomed_ && !Intraday()) {
    // The default view keeps its bar width: as many bars as fill the new width.
    const bool at_end = LastVisible() >= Count();
    const int slots = std::clamp(DefaultSlots(), kMinVisible, std::max(kMinVisible, Count()));
    if (slots != slots_) {
      // Holds the right edge when the newest bar was in view; otherwise first_ stays and the left
      // edge holds. With fewer bars than slots this goes negative, and ClampRange sets it to 0.
      if (at_end) first_ = Count() - slots;
      slots_ = slots;
      // A different number of bars in view changes the value ranges, and through their labels the
      // left margin, so the layout is done again.
      Recompute();
    }
  }
}

void ChartModel::SetMaPeriods(std::vector<int> periods) {
  indicators_.SetMaPeriods(std::move(periods));
  Recompute();
}

void ChartModel::SetIndicatorParams(const analysis::Params& params) {
  indicators_.SetParams(params);
  Recompute();
}

void ChartModel::SetBoll(bool on) {
  indicators_.SetBoll(on);
  Recompute();
}

// The number of panes decides how the height is shared between the price, volume and indicator
// panes, so a change here needs the full layout, not just new scales.
void ChartModel::SetIndicatorPanes(std::vector<analysis::Indicator> panes) {
  indicators_.SetPanes(std::move(panes));
  Recompute();
}

void ChartModel::ToggleIndicatorPane(analysis::Indicator indicator) {
  indicators_.TogglePane(indicator);
  Recompute();
}

double ChartModel::PlotBottom() const {
  return panes_.sub.empty() ? panes_.volume.Bottom() : panes_.sub.back().Bottom();
}

// With 4 bars and 10 slots this is 4: the slots to the right stay empty, and loops up to this end
// stay inside data_.bars.
int ChartModel::LastVisible() const { return std::min(Count(), first_ + slots_); }

double ChartModel::BodyWidth() const {
  const double w = SlotWidth();
  // A 7-pixel slot gives floor(5.25) = 5, leaving a gap between candles. Below 3 pixels there is
  // no room for one, and the body fills the slot but is at least a pixel wide.
  return w >= 3 ? std::floor(w * 0.75) : std::max(1.0, w);
}

double ChartModel::BodyLeft(int index) const { return std::round(BarX(index) - BodyWidth() / 2); }

void ChartModel::ClampRange() {
  const int n = Count();
  // slots_ goes first because the limit of first_ depends on it. The inner max keeps the upper
  // bound from falling below kMinVisible: 4 bars still give 10 slots, with first_ at 0.
  slots_ = std::clamp(slots_, kMinVisible, std::max(kMinVisible, n));
  first_ = std::clamp(first_, 0, std::max(0, n - slots_));
  if (crosshair_ >= (Intraday() ? intraday_.TotalMinutes() : n)) crosshair_ = -1;
}

void ChartModel::Recompute() {
  // Set before the branch, since ComputeIntraday may still turn it to true when the sessions have
  // no minutes.
  empty_ = std::none_of(data_.bars.begin(), data_.bars.end(), ValidPrices);
  if (Intraday()) {
    ComputeIntraday();
  } else {
    // ComputeBars indexes data_.bars by first_ and LastVisible(), so the range has to be inside
    // the data by then. Callers may therefore leave first_ out of range and rely on this.
    ClampRange();
    ComputeBars();
  }
}

// Works from heights to widths: the pane heights set how many grid lines fit, the grid values set
// the label widths, and the widest label sets where the panes begin.
void ChartModel::ComputeBars() {
  const int sub = static_cast<int>(indicators_.Panes().size());
  panes_ = StackPanes(height_, line_height_, sub, kBarsPriceShare);
  const double price_h = panes_.price.h, volume_h = panes_.volume.h;

  // The range starts crossed, lo above hi, so that lo > hi after the loop means that no price was
  // found. It then becomes 0 to 0, which MakeScale widens.
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  double vmax = 0;
  const int first = first_, last = LastVisible();
  for (int i = first; i < last; ++i) {
    const ChartBar& b = data_.bars[static_cast<size_t>(i)];
    if (ValidPrices(b)) {
      // ValidPrices does not check that high is the largest or low the smallest, so the range is
      // taken over the four prices.
      lo = std::min({lo, b.low, b.high, b.open, b.close});
      hi = std::max({hi, b.low, b.high, b.open, b.close});
    }
    // Outside the price check: a bar with unusable prices still counts for the volume axis.
    if (Finite(b.volume) && b.volume > vmax) vmax = b.volume;
  }
  indicators_.OverlayRange(first, last, lo, hi);
  if (lo > hi) lo = hi = 0;
  // A price pane 408 pixels high asks for 408 / 36 = 11 grid lines. The last argument adds 5 % of
  // the range above and below, so the extremes do not touch the pane's edges.
  price_scale_ = MakeScale(lo, hi, std::max(2, static_cast<int>(price_h / kGridSpacing)), true);
  // The view:: is needed: inside the class, the member VolumeScale() hides the free function of
  // that name.
  volume_scale_ = view::VolumeScale(vmax, std::max(1, static_cast<int>(volume_h / 30)));
  indicators_.ScalePanes(first, last, panes_.sub, 30);

  // The panes share one left edge, so the margin is the widest label among the price, volume and
  // indicator axes plus 10 pixels.
  int label_w = 0;
  for (double t : price_scale_.ticks)
    label_w = std::max(label_w, Width(FixedText(t, price_scale_.decimals)));
  for (double t : volume_scale_.ticks) label_w = std::max(label_w, Width(VolumeLabel(t)));
  for (const IndicatorPane& pane : indicators_.Panes())
    for (double t : pane.scale.ticks)
      label_w = std::max(label_w, Width(FixedText(t, pane.scale.decimals)));
  const double left = label_w + 10;
  const double right = 10;
  PlacePanes(panes_, left, std::max(0.0, width_ - left - right));
}

void ChartModel::ComputeIntraday() {
  intraday_.Compute(data_);
  if (intraday_.TotalMinutes() == 0) empty_ = true;
  // Recompute calls ClampRange for bars alone, so a crosshair beyond the minutes of the new data
  // is switched off here.
  if (crosshair_ >= intraday_.TotalMinutes()) crosshair_ = -1;

  panes_ = StackPanes(height_, line_height_, 0, kIntradayPriceShare);
  const double price_h = panes_.price.h, volume_h = panes_.volume.h;
  const double reference = intraday_.Reference(), dev = intraday_.Deviation();
  // The range reaches equally far to both sides, which puts the reference line at mid-height. No
  // padding is added.
  price_scale_ = MakeScale(reference - dev, reference + dev,
                           std::max(2, static_cast<int>(price_h / kGridSpacing)), false);
  // Grid lines symmetric about the reference line.
  price_scale_.ticks.clear();
  const int half = std::max(1, static_cast<int>(price_h / kGridSpacing / 2));
  // Replaces the round steps of MakeScale. Reference 10, dev 0.5 and half 2 give 9.5, 9.75, 10,
  // 10.25 and 10.5; k = 0 puts a line exactly on the reference.
  for (int k = -half; k <= half; ++k) price_scale_.ticks.push_back(reference + dev * k / half);
  // These grid values are no longer multiples of the scale's step, so its decimals do not apply
  // and the data's own are used.
  price_scale_.decimals = std::clamp(data_.price_decimals, 0, 4);
  volume_scale_ =
      view::VolumeScale(intraday_.VolumeTop(), std::max(1, static_cast<int>(volume_h / 30)));

  // Two margins: prices and volumes are measured for the left one, percentages for the right one.
  int left_w = 0, right_w = 0;
  for (double t : price_scale_.ticks) {
    left_w = std::max(left_w, Width(FixedText(t, price_scale_.decimals)));
    right_w = std::max(right_w, Width(FixedText(PercentOf(t), 2) + "%"));
  }
  for (double t : volume_scale_.ticks) left_w = std::max(left_w, Width(VolumeLabel(t)));
  const double left = left_w + 10;
  const double right = right_w + 10;
  PlacePanes(panes_, left, std::max(0.0, width_ - left - right));
}

double ChartModel::TimeX(int32_t time) const {
  const int total = intraday_.TotalMinutes();
  if (total <= 0) return panes_.price.x;
  return panes_.price.x + MinuteOffset(time) / total * panes_.price.w;
}

double ChartModel::BarTimeX(size_t index) const {
  const int total = intraday_.TotalMinutes();
  if (total <= 0) return panes_.price.x;
  return panes_.price.x + intraday_.BarOffset(index) / total * panes_.price.w;
}

double ChartModel::MinuteX(int minute) const {
  const int total = intraday_.TotalMinutes();
  if (total <= 0) return panes_.price.x;
  // The middle of the minute's stretch: with 240 minutes over 720 pixels, minute 0 lies 1.5 pixels
  // from the left. HitTest turns that x back into minute 0.
  return panes_.price.x + (minute + 0.5) / total * panes_.price.w;
}

void ChartModel::SetCrosshair(int position) {
  const int n = Intraday() ? intraday_.TotalMinutes() : Count();
  // A position out of range switches the crosshair off. No Recompute is needed, since panes and
  // scales do not depend on the crosshair.
  crosshair_ = (position >= 0 && position < n) ? position : -1;
}

void ChartModel::MoveCrosshair(int delta) {
  if (Intraday()) {
    const int total = intraday_.TotalMinutes();
    if (total <= 0) return;
    int start = crosshair_;
    if (start < 0) {
      // The first key press ignores delta and just places the crosshair: it walks back from the
      // last minute until TickAtMinute finds a tick, or stops at 0.
      start = total - 1;
      while (start > 0 && TickAtMinute(start) < 0) --start;
      crosshair_ = start;
      return;
    }
    // The intraday axis is shown whole, so there is nothing to scroll or to lay out again.
    crosshair_ = std::clamp(start + delta, 0, total - 1);
    return;
  }
  if (Count() == 0) return;
  if (crosshair_ < 0) {
    crosshair_ = LastVisible() - 1;
    return;
  }
  crosshair_ = std::clamp(crosshair_ + delta, 0, Count() - 1);
  // Scrolls no further than needed: with bars 100 to 149 in view, moving to 150 sets first_ to
  // 101. The Recompute below fits the scales to the bars now in view.
  if (crosshair_ < first_) first_ = crosshair_;
  if (crosshair_ >= first_ + slots_) first_ = crosshair_ - slots_ + 1;
  Recompute();
}

double ChartModel::CrosshairX() const {
  if (crosshair_ < 0) return -1;
  return Intraday() ? MinuteX(crosshair_) : BarX(crosshair_);
}

int ChartModel::HitTest(double x) const {
  const ChartRect& pane = panes_.price;
  if (pane.w <= 0 || x < pane.x || x > pane.Right()) return -1;
  if (Intraday()) {
    const int total = intraday_.TotalMinutes();
    if (total <= 0) return -1;
    const int m = static_cast<int>((x - pane.x) / pane.w * total);
    return std::clamp(m, 0, total - 1);
  }
  const int slot = static_cast<int>((x - pane.x) / SlotWidth());
  // The right edge counts as inside, where the division gives slots_ itself; the clamp turns that
  // into the last slot. A slot without a bar answers -1 below.
  const int index = first_ + std::clamp(slot, 0, slots_ - 1);
  return index < Count() ? index : -1;
}

int ChartModel::DataIndexAt(int position) const {
  if (Intraday()) return TickAtMinute(position);
  return position >= 0 && position < Count() ? position : -1;
}

int ChartModel::ShownBar() const {
  if (Intraday()) return -1;
  // Without bars this is 0 - 1 = -1, the same answer as for the intraday chart.
  return crosshair_ >= 0 ? crosshair_ : LastVisible() - 1;
}

void ChartModel::Zoom(int steps) {
  if (Intraday() || Count() == 0 || steps == 0) return;
  // From here on SetSize keeps the number of slots; SetData clears the flag again.
  zoomed_ = true;
  const int anchor = crosshair_ >= 0 ? crosshair_ : LastVisible() - 1;
  // Where the anchor's slot sits, as a fraction of the pane.
  const double f = (anchor - first_ + 0.5) / slots_;
  double n = slots_;
  // Fifty steps already span every possible range; more would only spin.
  const int clamped = std::clamp(steps, -50, 50);
  for (int i = 0; i < std::abs(clamped); ++i) n = steps > 0 ? n / kZoomFactor : n * kZoomFactor;
  int new_slots = static_cast<int>(std::lround(n));
  if (new_slots == slots_) new_slots += steps > 0 ? -1 : 1;
  slots_ = std::clamp(new_slots, kMinVisible, std::max(kMinVisible, Count()));
  // Near the start or end of the data this can leave the valid range; ClampRange, reached through
  // Recompute, then moves it back and the anchor shifts.
  first_ = static_cast<int>(std::lround(anchor + 0.5 - f * slots_));
  Recompute();
}

void ChartModel::ScrollBy(int bars) {
  if (Intraday()) return;
  first_ += bars;
  Recompute();
}

void ChartModel::ScrollToStart() {
  if (Intraday()) return;
  first_ = 0;
  Recompute();
}

void ChartModel::ScrollToEnd() {
  if (Intraday()) return;
  // Deliberately past the last valid start: ClampRange brings it back to Count() - slots_, or to 0
  // when the bars are fewer than the slots.
  first_ = Count();
  Recompute();
}

int ChartModel::Direction(int index) const {
  if (index < 0 || index >= Count()) return 0;
  const ChartBar& b = data_.bars[static_cast<size_t>(index)];
  if (b.close > b.open) return 1;
  if (b.close < b.open) return -1;
  // The first bar has no earlier close to compare with, so equal open and close leave it flat.
  if (index == 0) return 0;
  const double prev = data_.bars[static_cast<size_t>(index - 1)].close;
  return b.close > prev ? 1 : (b.close < prev ? -1 : 0);
}

// One pass is enough: BarX grows with the index, so bars that share a pixel column follow each
// other. At 0.25 pixels a slot, about four bars merge into one column.
std::vector<VolumeColumn> ChartModel::VolumeColumns() const {
  std::vector<VolumeColumn> out;
  if (Intraday() || SlotWidth() >= 1 || SlotWidth() <= 0) return out;
  // Bars by the pixel column of their centre; a column's count of up, flat and down bars.
  int column = std::numeric_limits<int>::min();
  // Indexed by direction + 1: 0 for down, 1 for flat, 2 for up.
  int votes[3] = {0, 0, 0};
  auto flush = [&] {
    if (column == std::numeric_limits<int>::min()) return;
    // Ties go to up, then down: a column is flat only when all its bars are.
    const int direction = votes[2] >= votes[0] && votes[2] > 0 ? 1 : (votes[0] > 0 ? -1 : 0);
    out.back().direction = direction;
    votes[0] = votes[1] = votes[2] = 0;
  };
  for (int i = first_; i < LastVisible(); ++i) {
    const ChartBar& b = data_.bars[static_cast<size_t>(i)];
    const int c = static_cast<int>(std::floor(BarX(i)));
    if (c != column) {
      // Has to run before the push_back below, because it writes the direction into out.back(),
      // which must still be the column just finished.
      flush();
      column = c;
      out.push_back({static_cast<double>(c), 0, 0});
    }
    // A bar without volume has no vote and adds no height, but its column is still in the result.
    if (Finite(b.volume) && b.volume > 0) {
      out.back().volume = std::max(out.back().volume, b.volume);
      ++votes[Direction(i) + 1];
    }
  }
  // The loop closes a column when the next one begins, so the last one is closed here.
  flush();
  return out;
}

std::vector<MarkerPos> ChartModel::VisibleMarkers() const {
  std::vector<MarkerPos> out;
  if (Intraday() || Count() == 0) return out;
  for (const ExRightsMark& mark : data_.marks) {
    // The first bar on or after the event's date carries the mark.
    const auto it = std::lower_bound(data_.bars.begin(), data_.bars.end(), mark.time,
                                     [](const ChartBar& b, int32_t t) { return b.time < t; });
    // An event later than the newest bar has no bar to sit on yet.
    if (it == data_.bars.end()) continue;
    const int index = static_cast<int>(it - data_.bars.begin());
    if (index < first_ || index >= LastVisible()) continue;
    // Two events on a Saturday and the following Sunday both land on Monday's daily bar and share
    // one marker. This looks at the last marker alone, so such events have to be neighbours in
    // data_.marks.
    if (!out.empty() && out.back().bar == index) {
      out.back().text += "\n" + mark.text;
      continue;
    }
    out.push_back({BarX(index), index, mark.text});
  }
  return out;
}

std::vector<AxisLabel> ChartModel::TimeLabels() const {
  if (empty_) return {};
  if (!Intraday()) return BarTimeLabels();
  std::vector<int32_t> day_times;
  for (const IntradayDay& d : data_.days) day_times.push_back(d.time);
  if (day_times.size() > static_cast<size_t>(IntradayModel::kMaxDays))
    day_times.erase(day_times.begin(), day_times.end() - IntradayModel::kMaxDays);
  return intraday_.TimeLabels(
      panes_.price, [this](std::string_view s) { return Width(s); }, day_times);
}

// Tries units from fine to coarse and takes the first whose labels have enough room, then places
// those from left to right. If fewer than two labels result, the ends of the range are labelled
// instead.
std::vector<AxisLabel> ChartModel::BarTimeLabels() const {
  std::vector<AxisLabel> out;
  const int first = first_, last = LastVisible();
  if (last <= first || panes_.price.w <= 0) return out;

  // Units from fine to coarse: a label wherever a bar starts a new unit.
  static const auto month_key = [](int32_t t) -> int64_t {
    const CivilDate c = DateOf(t);
    return int64_t{c.y} * 12 + c.m - 1;
  };
  std::vector<std::pair<int64_t (*)(int32_t), std::string (*)(int32_t)>> levels;
  auto date_md = [](int32_t t) { return MonthDayText(t); };
  auto year_month = [](int32_t t) { return DateText(t).substr(0, 7); };
  auto year = [](int32_t t) { return DateText(t).substr(0, 4); };
  auto clock = [](int32_t t) { return ClockText(t, false); };
  if (!data_.daily) {
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t, 1800); }, +clock);
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t, 3600); }, +clock);
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t, kDay); }, +date_md);
    // Day 0 was a Thursday, so the 3 days added make weeks begin on Monday: Sunday, day 3, gives 6
    // / 7 = 0 and Monday, day 4, gives 7 / 7 = 1.
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t + 3 * kDay, 7 * kDay); },
                        +date_md);
  }
  levels.emplace_back([](int32_t t) { return month_key(t); }, +year_month);
  // Dividing the running month number gives units that start in January: by 3 a quarter, by 6 a
  // half-year, and by 60 the years divisible by five.
  levels.emplace_back([](int32_t t) { return month_key(t) / 3; }, +year_month);
  levels.emplace_back([](int32_t t) { return month_key(t) / 6; }, +year_month);
  levels.emplace_back([](int32_t t) { return month_key(t) / 12; }, +year);
  levels.emplace_back([](int32_t t) { return month_key(t) / 24; }, +year);
  levels.emplace_back([](int32_t t) { return month_key(t) / 60; }, +year);
  levels.emplace_back([](int32_t t) { return month_key(t) / 120; }, +year);

  const double slot = SlotWidth();
  for (size_t li = 0; li < levels.size(); ++li) {
    const auto key = levels[li].first;
    const auto text = levels[li].second;
    // Candidates: bars that start a new unit (the first visible bar only if it does).
    const bool clock_level = !data_.daily && li < 2;
    // Clock units start where the interval of a bar starts, not where it is stamped.
    const int32_t shift = clock_level ? 60 * std::clamp(data_.period_minutes, 1, 1440) : 0;
    std::vector<int> starts;
    // Compares with the bar just left of the view, so scrolling does not give a label to a bar in
    // mid-unit. Bar 0 has no such neighbour; the minimum differs from its key and makes it a
    // start.
    int64_t prev = first > 0 ? key(data_.bars[static_cast<size_t>(first - 1)].time - shift)
                             : std::numeric_limits<int64_t>::min();
    for (int i = first; i < last; ++i) {
      const int64_t k = key(data_.bars[static_cast<size_t>(i)].time - shift);
      if (k != prev) starts.push_back(i);
      prev = k;
    }
    if (starts.empty()) continue;
    // Clock labels name the day where one begins.
    auto label_of = [&](int i) {
      const int32_t t = data_.bars[static_cast<size_t>(i)].time;
      if (clock_level && (i == 0 || FloorDiv(data_.bars[static_cast<size_t>(i - 1)].time, kDay) !=
                                        FloorDiv(t, kDay)))
        return date_md(t);
      // A minute bar is stamped at the end of its interval; its slot begins at the start.
      return clock_level ? ClockText(t - shift, false) : text(t);
    };
    const double widest = Width(label_of(starts.front()));
    // The finest level where half the neighbours leave room (a short unit before a break may
    // not); the greedy pass below drops the labels that would still overlap.
    size_t fitting = 0;
    for (size_t s = 1; s < starts.size(); ++s)
      if ((starts[s] - starts[s - 1]) * slot >= widest + kLabelGap) ++fitting;
    // At 7 pixels a slot, a label 49 pixels wide needs starts at least 9 bars apart, since 63 >=
    // 61. A single start is accepted as it is, and so is the coarsest level, because nothing
    // follows it.
    if (starts.size() > 1 && fitting * 2 < starts.size() - 1 && li + 1 < levels.size()) continue;
    double last_right = -std::numeric_limits<double>::infinity();
    for (int i : starts) {
      const std::string t = label_of(i);
      const double w = Width(t);
      const double anchor = BarX(i) - slot / 2;
      // The text is pushed inside the pane, while anchor stays at the left edge of the bar's slot,
      // where the unit begins.
      const double x = std::clamp(anchor, panes_.price.x, panes_.price.Right() - w);
      if (x < last_right + kLabelGap || x + w > panes_.price.Right() + 0.5) continue;
      out.push_back({x, anchor, t});
      last_right = x + w;
    }
    break;
  }
  // Too few unit starts in view (a few bars of one month): the first and the last bar name
  // their own dates, so that the axis can still be read.
  if (out.size() < 2 && last - first >= 2) {
    // The longest texts that fit, down to the month (or the clock time of minute bars).
    using Format = std::string (*)(int32_t);
    static const Format daily[] = {&DateText, [](int32_t t) { return DateText(t).substr(0, 7); },
                                   [](int32_t t) { return DateText(t).substr(2, 5); }};
    static const Format minute[] = {
        [](int32_t t) { return MonthDayText(t) + " " + ClockText(t, false); }, &MonthDayText,
        [](int32_t t) { return ClockText(t, false); }};
    for (Format format : data_.daily ? daily : minute) {
      const std::string a = format(data_.bars[static_cast<size_t>(first)].time);
      const std::string b = format(data_.bars[static_cast<size_t>(last - 1)].time);
      const double xa = panes_.price.x, xb = panes_.price.Right() - Width(b);
      if (xa + Width(a) + kLabelGap > xb) continue;
      // Replaces a single label that may have been placed above. The texts sit at the pane's two
      // ends, and their anchors are the centres of the first and last bar.
      out = {{xa, BarX(first), a}, {xb, BarX(last - 1), b}};
      break;
    }
  }
  return out;
}

std::vector<InfoRow> ChartModel::IntradayInfo() const {
  std::vector<InfoRow> rows;
  const int d = std::clamp(data_.price_decimals, 0, 4);
  const int t = TickAtMinute(crosshair_);
  if (t < 0) return rows;
  const ChartBar& b = data_.bars[static_cast<size_t>(t)];
  const int day = intraday_.DayAt(crosshair_);
  // The reference of the day under the crosshair, so on a chart of several days the change is not
  // measured from another day's reference.
  const double reference = intraday_.DayReference(day);
  const double change = b.close - reference;
  if (intraday_.Days() > 1 && static_cast<size_t>(day) < data_.days.size())
    rows.push_back({"日期", DateText(b.time), 0});
  rows.push_back({"时间", intraday_.ClockAt(crosshair_), 0});
  rows.push_back({"价格", FixedText(b.close, d), SignOf(change)});
  // Indexed by tick, unlike MinuteVolume below, which is indexed by the minute of the axis.
  const double avg = AveragePrice()[static_cast<size_t>(t)];
  const bool has_avg = !std::isnan(avg);
  rows.push_back(
      {"均价", has_avg ? FixedText(avg, d) : "—", has_avg ? SignOf(avg - reference) : 0});
  rows.push_back({"涨跌", reference > 0 ? FixedText(change, d) : "—", SignOf(change)});
  // The check on reference also guards the division. A close of 10.25 against 10.00 gives 2.50%.
  rows.push_back(
      {"涨幅", reference > 0 ? FixedText(change / reference * 100, 2) + "%" : "—", SignOf(change)});
  rows.push_back({"成交量", WanNumber(MinuteVolume()[static_cast<size_t>(crosshair_)]), 0});
  return rows;
}

std::vector<InfoRow> ChartModel::InfoBox() const {
  if (Intraday()) return IntradayInfo();
  std::vector<InfoRow> rows;
  if (crosshair_ < 0 || crosshair_ >= Count()) return rows;
  const int d = std::clamp(data_.price_decimals, 0, 4);
  const ChartBar& b = data_.bars[static_cast<size_t>(crosshair_)];
  const ChartBar* before =
      crosshair_ > 0 ? &data_.bars[static_cast<size_t>(crosshair_ - 1)] : nullptr;
  // Without a usable previous close, as for bar 0, the prices are still listed but neutral, and
  // both change rows show a dash.
  const bool has_prev = before && Finite(before->close) && before->close > 0;
  const double prev = has_prev ? before->close : 0;
  const bool ok = Finite(b.close) && b.close > 0;
  const double change = b.close - prev;
  rows.push_back({"时间", data_.daily ? DateText(b.time) : DateMinuteText(b.time), 0});
  // Open, high and low are coloured against the previous close, like the close itself, not against
  // the bar's own open.
  rows.push_back({"开盘", FixedText(b.open, d), has_prev ? SignOf(b.open - prev) : 0});
  rows.push_back({"最高", FixedText(b.high, d), has_prev ? SignOf(b.high - prev) : 0});
  rows.push_back({"最低", FixedText(b.low, d), has_prev ? SignOf(b.low - prev) : 0});
  rows.push_back({"收盘", FixedText(b.close, d), has_prev ? SignOf(change) : 0});
  rows.push_back(
      {"涨跌", has_prev && ok ? FixedText(change, d) : "—", has_prev && ok ? SignOf(change) : 0});
  rows.push_back({"涨幅", has_prev && ok ? FixedText(change / prev * 100, 2) + "%" : "—",
                  has_prev && ok ? SignOf(change) : 0});
  rows.push_back({"成交量", CompactNumber(b.volume), 0});
  rows.push_back({"成交额", CompactNumber(b.amount), 0});
  // The lines over the candles, then each indicator pane's.
  for (const LineValue& v : indicators_.OverlayValues(crosshair_, d))
    rows.push_back({v.name, v.value, 0});
  for (size_t p = 0; p < indicators_.Panes().size(); ++p)
    for (const LineValue& v : indicators_.PaneValues(p, crosshair_))
      rows.push_back({v.name, v.value, 0});
  return rows;
}

}  // namespace vavazav::view
