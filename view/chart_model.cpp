#include "view/chart_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

namespace vavazav::view {
namespace {

constexpr int kDay = 86400;
constexpr double kLabelGap = 12;    // pixels between two time labels at least
constexpr int kGridSpacing = 36;    // pixels between value grid lines about
constexpr double kZoomFactor = 1.25;

bool Finite(double v) { return std::isfinite(v); }

struct Civil {
  int y, m, d;
};

// Days since 1970-01-01 to a proleptic Gregorian date.
Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

Civil DateOf(int32_t time) { return CivilFromDays(FloorDiv(time, kDay)); }
int SecondOfDay(int32_t time) { return static_cast<int>(time - FloorDiv(time, kDay) * kDay); }

int DecimalsFor(double step) {
  if (!(step > 0) || !Finite(step)) return 0;
  const int d = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  return std::clamp(d, 0, 6);
}

}  // namespace

double ChartScale::Y(double value, const ChartRect& pane) const {
  return pane.y + (max - value) / (max - min) * pane.h;
}

double ChartScale::ValueAt(double y, const ChartRect& pane) const {
  return pane.h > 0 ? max - (y - pane.y) / pane.h * (max - min) : min;
}

double NiceStep(double span, int target_count) {
  if (!(span > 0) || !Finite(span) || target_count < 1) return 1;
  const double raw = span / target_count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    // A little tolerance so 0.2 / 4 picks 0.05 although the division gives 0.05000000001.
    if (m * power >= raw * (1 - 1e-9)) return m * power;
  }
  return 10 * power;
}

ChartScale MakeScale(double lo, double hi, int target_count, bool pad) {
  ChartScale s;
  if (!Finite(lo) || !Finite(hi)) lo = hi = 0;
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
  const double first = std::ceil(lo / s.step - 1e-9) * s.step;
  for (int i = 0; i < 1000; ++i) {
    const double v = first + i * s.step;
    if (v > hi + s.step * 1e-9) break;
    s.ticks.push_back(std::abs(v) < s.step * 1e-9 ? 0.0 : v);
  }
  return s;
}

bool ValidPrices(const ChartBar& b) {
  return Finite(b.open) && Finite(b.high) && Finite(b.low) && Finite(b.close) && b.open > 0 &&
         b.high > 0 && b.low > 0 && b.close > 0;
}

std::vector<std::optional<double>> MovingAverage(const std::vector<ChartBar>& bars, int period) {
  std::vector<std::optional<double>> out(bars.size());
  if (period < 1) return out;
  double sum = 0;
  int valid_run = 0;  // closes in a row that are usable, up to here
  for (size_t i = 0; i < bars.size(); ++i) {
    const double c = bars[i].close;
    if (!Finite(c) || c <= 0) {
      valid_run = 0;
      sum = 0;
      continue;
    }
    sum += c;
    ++valid_run;
    if (valid_run > period) sum -= bars[i - static_cast<size_t>(period)].close;
    if (valid_run >= period) out[i] = sum / period;
  }
  return out;
}

std::string DateText(int32_t time) {
  const Civil c = DateOf(time);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.y, c.m, c.d);
  return buf;
}

std::string DateMinuteText(int32_t time) {
  return DateText(time) + " " + ClockText(time, false);
}

std::string ClockText(int32_t time, bool seconds) {
  const int s = SecondOfDay(time);
  char buf[16];
  if (seconds) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%02d:%02d", s / 3600, s / 60 % 60);
  }
  return buf;
}

std::string FixedText(double value, int decimals) {
  if (!Finite(value)) return "—";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", std::clamp(decimals, 0, 8), value);
  return buf;
}

std::string CompactNumber(double value) {
  if (!Finite(value)) return "—";
  const double a = std::abs(value);
  if (a >= 1e8) return FixedText(value / 1e8, 2) + "亿";
  if (a >= 1e5) return FixedText(value / 1e4, 2) + "万";
  return FixedText(value, 0);
}

ChartModel::ChartModel(TextWidth text_width, int line_height)
    : text_width_(std::move(text_width)), line_height_(std::max(1, line_height)) {
  Recompute();
}

int ChartModel::Width(std::string_view text) const {
  // Without a measurer, a rough width: 7 pixels a byte.
  return text_width_ ? text_width_(text) : static_cast<int>(text.size()) * 7;
}

void ChartModel::SetData(ChartData data) {
  data_ = std::move(data);
  crosshair_ = -1;
  slots_ = std::clamp(Count(), kMinVisible, kDefaultVisible);
  first_ = std::max(0, Count() - slots_);
  ma_.clear();
  for (int p : ma_periods_) ma_.push_back(MovingAverage(data_.bars, p));
  Recompute();
}

void ChartModel::UpdateData(ChartData data) {
  const bool at_end = LastVisible() >= Count();
  const int slots = slots_, first = first_, crosshair = crosshair_;
  const int old_count = Count();
  data_ = std::move(data);
  slots_ = slots;
  first_ = at_end ? first + std::max(0, Count() - old_count) : first;
  crosshair_ = crosshair;
  ma_.clear();
  for (int p : ma_periods_) ma_.push_back(MovingAverage(data_.bars, p));
  Recompute();
}

void ChartModel::SetSize(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  Recompute();
}

void ChartModel::SetMaPeriods(std::vector<int> periods) {
  periods.erase(std::remove_if(periods.begin(), periods.end(), [](int p) { return p < 1; }),
                periods.end());
  ma_periods_ = std::move(periods);
  ma_.clear();
  for (int p : ma_periods_) ma_.push_back(MovingAverage(data_.bars, p));
  Recompute();
}

int ChartModel::LastVisible() const { return std::min(Count(), first_ + slots_); }

double ChartModel::SlotWidth() const { return slots_ > 0 ? price_pane_.w / slots_ : 0; }

double ChartModel::BodyWidth() const {
  const double w = SlotWidth();
  return w >= 3 ? std::floor(w * 0.75) : std::max(1.0, w);
}

double ChartModel::BarX(int index) const {
  return price_pane_.x + (index - first_ + 0.5) * SlotWidth();
}

double ChartModel::BodyLeft(int index) const { return std::round(BarX(index) - BodyWidth() / 2); }

void ChartModel::ClampRange() {
  const int n = Count();
  slots_ = std::clamp(slots_, kMinVisible, std::max(kMinVisible, n));
  first_ = std::clamp(first_, 0, std::max(0, n - slots_));
  if (crosshair_ >= (Intraday() ? total_minutes_ : n)) crosshair_ = -1;
}

void ChartModel::Recompute() {
  empty_ = std::none_of(data_.bars.begin(), data_.bars.end(), ValidPrices);
  if (Intraday()) {
    ComputeIntraday();
  } else {
    ClampRange();
    ComputeBars();
  }
}

void ChartModel::ComputeBars() {
  // The layout first with a guessed label width, then again with the width of the real labels.
  const double top = line_height_ + 6;
  const double strip = line_height_ + 8;
  const double body = std::max(0.0, height_ - top - strip);
  const double gap = 6;
  const double price_h = std::max(0.0, std::floor((body - gap) * 0.74));
  const double volume_h = std::max(0.0, body - gap - price_h);

  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  double vmax = 0;
  for (int i = first_; i < LastVisible(); ++i) {
    const ChartBar& b = data_.bars[static_cast<size_t>(i)];
    if (ValidPrices(b)) {
      lo = std::min({lo, b.low, b.high, b.open, b.close});
      hi = std::max({hi, b.low, b.high, b.open, b.close});
    }
    if (Finite(b.volume) && b.volume > vmax) vmax = b.volume;
    for (const auto& ma : ma_) {
      if (const auto& v = ma[static_cast<size_t>(i)]) {
        lo = std::min(lo, *v);
        hi = std::max(hi, *v);
      }
    }
  }
  if (lo > hi) lo = hi = 0;
  price_scale_ = MakeScale(lo, hi, std::max(2, static_cast<int>(price_h / kGridSpacing)), true);
  price_scale_.decimals = std::max(price_scale_.decimals, 0);
  volume_scale_ = MakeScale(0, vmax > 0 ? vmax : 1, std::max(1, static_cast<int>(volume_h / 30)),
                            false);
  volume_scale_.min = 0;

  int label_w = 0;
  for (double t : price_scale_.ticks) label_w = std::max(label_w, Width(FixedText(t, price_scale_.decimals)));
  for (double t : volume_scale_.ticks) label_w = std::max(label_w, Width(VolumeLabel(t)));
  const double left = label_w + 10;
  const double right = 10;
  const double w = std::max(0.0, width_ - left - right);
  price_pane_ = {left, top, w, price_h};
  volume_pane_ = {left, top + price_h + gap, w, volume_h};
  time_strip_ = {left, top + body, w, strip};
}

void ChartModel::ComputeIntraday() {
  // Sessions in order, each close after its open, each open after the previous close (past
  // midnight when the clock goes round).
  sessions_.clear();
  session_start_.clear();
  total_minutes_ = 0;
  int last_end = -1;
  for (ChartSession s : data_.sessions) {
    if (s.open_minute < 0 || s.close_minute < 0 || s.open_minute >= 1440 || s.close_minute > 1440)
      continue;
    if (last_end >= 0) {
      while (s.open_minute < last_end) {
        s.open_minute += 1440;
        s.close_minute += 1440;
      }
    }
    while (s.close_minute <= s.open_minute) s.close_minute += 1440;
    if (s.close_minute - s.open_minute > 1440) continue;
    session_start_.push_back(total_minutes_);
    total_minutes_ += s.close_minute - s.open_minute;
    sessions_.push_back(s);
    last_end = s.close_minute;
    if (total_minutes_ > 1440) break;
  }

  const size_t n = data_.bars.size();
  average_.assign(n, std::nullopt);
  minute_volume_.assign(static_cast<size_t>(total_minutes_), 0.0);
  minute_tick_.assign(static_cast<size_t>(total_minutes_), -1);

  // The reference: the previous close, else the first usable price.
  reference_ = Finite(data_.prev_close) && data_.prev_close > 0 ? data_.prev_close : 0;
  double price_sum = 0, amount_sum = 0;
  int priced = 0;
  for (const ChartBar& b : data_.bars) {
    if (!ValidPrices(b)) continue;
    if (reference_ <= 0) reference_ = b.close;
    if (Finite(b.volume) && Finite(b.amount) && b.volume > 0 && b.amount > 0) {
      amount_sum += b.amount;
      price_sum += b.close * b.volume;
      ++priced;
    }
  }
  // Amount over volume is the price times the shares a volume unit stands for (1 or 100 ...):
  // the power of ten that brings the day's average back onto its prices.
  double unit = 1;
  if (priced > 0 && price_sum > 0 && amount_sum > 0) {
    const double ratio = amount_sum / price_sum;
    unit = std::pow(10.0, std::round(std::log10(ratio)));
  }
  double cum_amount = 0, cum_volume = 0;
  int tick_minute = -1;
  for (size_t i = 0; i < n; ++i) {
    const ChartBar& b = data_.bars[i];
    if (Finite(b.volume) && b.volume > 0 && Finite(b.amount) && b.amount >= 0) {
      cum_amount += b.amount;
      cum_volume += b.volume;
    }
    if (cum_volume > 0 && cum_amount > 0) average_[i] = cum_amount / cum_volume / unit;
    if (total_minutes_ > 0) {
      const int m = std::clamp(static_cast<int>(std::ceil(MinuteOffset(b.time)) - 1), 0,
                               total_minutes_ - 1);
      if (Finite(b.volume) && b.volume > 0) minute_volume_[static_cast<size_t>(m)] += b.volume;
      if (ValidPrices(b)) {
        minute_tick_[static_cast<size_t>(m)] = static_cast<int>(i);
        tick_minute = std::max(tick_minute, m);
      }
    }
  }
  // Each minute stands for the last tick up to it; minutes after the last tick stay empty.
  int last = -1;
  for (int m = 0; m < total_minutes_; ++m) {
    int& t = minute_tick_[static_cast<size_t>(m)];
    if (t >= 0) {
      last = t;
    } else if (m <= tick_minute) {
      t = last;
    }
  }
  if (total_minutes_ == 0) empty_ = true;
  if (crosshair_ >= total_minutes_) crosshair_ = -1;

  // Prices symmetric around the reference, so the percentage scale is centred on 0 %.
  double dev = 0, vmax = 0;
  for (size_t i = 0; i < n; ++i) {
    const ChartBar& b = data_.bars[i];
    if (ValidPrices(b)) dev = std::max(dev, std::abs(b.close - reference_));
    if (average_[i]) dev = std::max(dev, std::abs(*average_[i] - reference_));
  }
  for (double v : minute_volume_) vmax = std::max(vmax, v);
  if (!(dev > 0)) dev = reference_ > 0 ? reference_ * 0.01 : 1;
  dev *= 1.05;

  const double top = line_height_ + 6;
  const double strip = line_height_ + 8;
  const double body = std::max(0.0, height_ - top - strip);
  const double gap = 6;
  const double price_h = std::max(0.0, std::floor((body - gap) * 0.72));
  const double volume_h = std::max(0.0, body - gap - price_h);
  price_scale_ = MakeScale(reference_ - dev, reference_ + dev,
                           std::max(2, static_cast<int>(price_h / kGridSpacing)), false);
  // Grid lines symmetric about the reference line.
  price_scale_.ticks.clear();
  const int half = std::max(1, static_cast<int>(price_h / kGridSpacing / 2));
  for (int k = -half; k <= half; ++k) price_scale_.ticks.push_back(reference_ + dev * k / half);
  price_scale_.decimals = std::clamp(data_.price_decimals, 0, 4);
  volume_scale_ = MakeScale(0, vmax > 0 ? vmax : 1, std::max(1, static_cast<int>(volume_h / 30)),
                            false);
  volume_scale_.min = 0;

  int left_w = 0, right_w = 0;
  for (double t : price_scale_.ticks) {
    left_w = std::max(left_w, Width(FixedText(t, price_scale_.decimals)));
    right_w = std::max(right_w, Width(FixedText(PercentOf(t), 2) + "%"));
  }
  for (double t : volume_scale_.ticks) left_w = std::max(left_w, Width(VolumeLabel(t)));
  const double left = left_w + 10;
  const double right = right_w + 10;
  const double w = std::max(0.0, width_ - left - right);
  price_pane_ = {left, top, w, price_h};
  volume_pane_ = {left, top + price_h + gap, w, volume_h};
  time_strip_ = {left, top + body, w, strip};
}

std::string ChartModel::VolumeLabel(double value) const {
  // One unit for the whole axis, with the digits its step needs.
  const double top = std::max(std::abs(volume_scale_.max), std::abs(volume_scale_.min));
  const double divisor = top >= 1e8 ? 1e8 : (top >= 1e5 ? 1e4 : 1);
  const char* unit = top >= 1e8 ? "亿" : (top >= 1e5 ? "万" : "");
  return FixedText(value / divisor, DecimalsFor(volume_scale_.step / divisor)) + unit;
}

double ChartModel::PercentOf(double price) const {
  return reference_ > 0 ? (price - reference_) / reference_ * 100 : 0;
}

double ChartModel::MinuteOffset(int32_t time) const {
  if (sessions_.empty()) return 0;
  double m = SecondOfDay(time) / 60.0;
  // A time before the first open but after the last close's clock time belongs past midnight.
  if (m < sessions_.front().open_minute && sessions_.back().close_minute > 1440 &&
      m + 1440 <= sessions_.back().close_minute) {
    m += 1440;
  }
  if (m <= sessions_.front().open_minute) return 0;
  for (size_t i = 0; i < sessions_.size(); ++i) {
    const ChartSession& s = sessions_[i];
    if (m <= s.close_minute) {
      // Inside session i, or in the break before it: the break takes no room.
      return session_start_[i] + std::max(0.0, m - s.open_minute);
    }
  }
  return total_minutes_;
}

double ChartModel::TimeX(int32_t time) const {
  if (total_minutes_ <= 0) return price_pane_.x;
  return price_pane_.x + MinuteOffset(time) / total_minutes_ * price_pane_.w;
}

double ChartModel::MinuteX(int minute) const {
  if (total_minutes_ <= 0) return price_pane_.x;
  return price_pane_.x + (minute + 0.5) / total_minutes_ * price_pane_.w;
}

int ChartModel::TickAtMinute(int minute) const {
  if (minute < 0 || minute >= total_minutes_) return -1;
  return minute_tick_[static_cast<size_t>(minute)];
}

void ChartModel::SetCrosshair(int position) {
  const int n = Intraday() ? total_minutes_ : Count();
  crosshair_ = (position >= 0 && position < n) ? position : -1;
}

void ChartModel::MoveCrosshair(int delta) {
  if (Intraday()) {
    if (total_minutes_ <= 0) return;
    int start = crosshair_;
    if (start < 0) {
      start = total_minutes_ - 1;
      while (start > 0 && TickAtMinute(start) < 0) --start;
      crosshair_ = start;
      return;
    }
    crosshair_ = std::clamp(start + delta, 0, total_minutes_ - 1);
    return;
  }
  if (Count() == 0) return;
  if (crosshair_ < 0) {
    crosshair_ = LastVisible() - 1;
    return;
  }
  crosshair_ = std::clamp(crosshair_ + delta, 0, Count() - 1);
  if (crosshair_ < first_) first_ = crosshair_;
  if (crosshair_ >= first_ + slots_) first_ = crosshair_ - slots_ + 1;
  Recompute();
}

double ChartModel::CrosshairX() const {
  if (crosshair_ < 0) return -1;
  return Intraday() ? MinuteX(crosshair_) : BarX(crosshair_);
}

int ChartModel::HitTest(double x) const {
  if (price_pane_.w <= 0 || x < price_pane_.x || x > price_pane_.Right()) return -1;
  if (Intraday()) {
    if (total_minutes_ <= 0) return -1;
    const int m = static_cast<int>((x - price_pane_.x) / price_pane_.w * total_minutes_);
    return std::clamp(m, 0, total_minutes_ - 1);
  }
  const int slot = static_cast<int>((x - price_pane_.x) / SlotWidth());
  const int index = first_ + std::clamp(slot, 0, slots_ - 1);
  return index < Count() ? index : -1;
}

int ChartModel::DataIndexAt(int position) const {
  if (Intraday()) return TickAtMinute(position);
  return position >= 0 && position < Count() ? position : -1;
}

void ChartModel::Zoom(int steps) {
  if (Intraday() || Count() == 0 || steps == 0) return;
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
  first_ = Count();
  Recompute();
}

int ChartModel::Direction(int index) const {
  if (index < 0 || index >= Count()) return 0;
  const ChartBar& b = data_.bars[static_cast<size_t>(index)];
  if (b.close > b.open) return 1;
  if (b.close < b.open) return -1;
  if (index == 0) return 0;
  const double prev = data_.bars[static_cast<size_t>(index - 1)].close;
  return b.close > prev ? 1 : (b.close < prev ? -1 : 0);
}

std::vector<MarkerPos> ChartModel::VisibleMarkers() const {
  std::vector<MarkerPos> out;
  if (Intraday() || Count() == 0) return out;
  for (const ExRightsMark& mark : data_.marks) {
    // The first bar on or after the event's date carries the mark.
    const auto it = std::lower_bound(
        data_.bars.begin(), data_.bars.end(), mark.time,
        [](const ChartBar& b, int32_t t) { return b.time < t; });
    if (it == data_.bars.end()) continue;
    const int index = static_cast<int>(it - data_.bars.begin());
    if (index < first_ || index >= LastVisible()) continue;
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
  return Intraday() ? IntradayTimeLabels() : BarTimeLabels();
}

std::vector<AxisLabel> ChartModel::BarTimeLabels() const {
  std::vector<AxisLabel> out;
  const int first = first_, last = LastVisible();
  if (last <= first || price_pane_.w <= 0) return out;

  // Units from fine to coarse: a label wherever a bar starts a new unit.
  static const auto month_key = [](int32_t t) -> int64_t {
    const Civil c = DateOf(t);
    return int64_t{c.y} * 12 + c.m - 1;
  };
  std::vector<std::pair<int64_t (*)(int32_t), std::string (*)(int32_t)>> levels;
  auto date_md = [](int32_t t) {
    const Civil c = DateOf(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d-%02d", c.m, c.d);
    return std::string(buf);
  };
  auto year_month = [](int32_t t) { return DateText(t).substr(0, 7); };
  auto year = [](int32_t t) { return DateText(t).substr(0, 4); };
  auto clock = [](int32_t t) { return ClockText(t, false); };
  if (!data_.daily) {
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t, 1800); }, +clock);
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t, 3600); }, +clock);
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t, kDay); }, +date_md);
    levels.emplace_back([](int32_t t) -> int64_t { return FloorDiv(t + 3 * kDay, 7 * kDay); },
                        +date_md);
  }
  levels.emplace_back([](int32_t t) { return month_key(t); }, +year_month);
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
      if (clock_level &&
          (i == 0 || FloorDiv(data_.bars[static_cast<size_t>(i - 1)].time, kDay) != FloorDiv(t, kDay)))
        return date_md(t);
      // A minute bar is stamped at the end of its interval; its slot begins at the start.
      return clock_level ? ClockText(t - shift, false)
                         : text(t);
    };
    const double widest = Width(label_of(starts.front()));
    // The finest level where half the neighbours leave room (a short unit before a break may
    // not); the greedy pass below drops the labels that would still overlap.
    size_t fitting = 0;
    for (size_t s = 1; s < starts.size(); ++s)
      if ((starts[s] - starts[s - 1]) * slot >= widest + kLabelGap) ++fitting;
    if (starts.size() > 1 && fitting * 2 < starts.size() - 1 && li + 1 < levels.size())
      continue;
    double last_right = -std::numeric_limits<double>::infinity();
    for (int i : starts) {
      const std::string t = label_of(i);
      const double w = Width(t);
      const double anchor = BarX(i) - slot / 2;
      const double x = std::clamp(anchor, price_pane_.x, price_pane_.Right() - w);
      if (x < last_right + kLabelGap || x + w > price_pane_.Right() + 0.5) continue;
      out.push_back({x, anchor, t});
      last_right = x + w;
    }
    break;
  }
  return out;
}

std::vector<AxisLabel> ChartModel::IntradayTimeLabels() const {
  std::vector<AxisLabel> out;
  if (total_minutes_ <= 0 || price_pane_.w <= 0) return out;
  const double per_minute = price_pane_.w / total_minutes_;
  auto clock_of = [](int minute) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60 % 24, minute % 60);
    return std::string(buf);
  };
  const double widest = Width("00:00/00:00");
  int step = 15;
  for (int s : {15, 30, 60, 120, 240, 480}) {
    step = s;
    if (s * per_minute >= Width("00:00") + kLabelGap) break;
  }
  struct Candidate {
    int offset;
    std::string text;
  };
  std::vector<Candidate> cands;
  for (size_t i = 0; i < sessions_.size(); ++i) {
    const ChartSession& s = sessions_[i];
    std::string open_text = clock_of(s.open_minute);
    if (i > 0) {
      // The junction stands for both times when there is room.
      const std::string both = clock_of(sessions_[i - 1].close_minute) + "/" + open_text;
      open_text = step * per_minute >= widest + kLabelGap ? both : open_text;
      cands.back().text = open_text;
      cands.back().offset = session_start_[i];
    } else {
      cands.push_back({session_start_[i], open_text});
    }
    for (int m = step; m < s.close_minute - s.open_minute; m += step)
      cands.push_back({session_start_[i] + m, clock_of(s.open_minute + m)});
    cands.push_back({session_start_[i] + s.close_minute - s.open_minute, clock_of(s.close_minute)});
  }
  double last_right = -std::numeric_limits<double>::infinity();
  for (size_t c = 0; c < cands.size(); ++c) {
    const double w = Width(cands[c].text);
    const double anchor = price_pane_.x + cands[c].offset * per_minute;
    const double x = std::clamp(anchor - w / 2, price_pane_.x, price_pane_.Right() - w);
    if (x < last_right + kLabelGap) {
      // The last label (the close) wins over the one before it.
      if (c + 1 == cands.size() && !out.empty() && out.size() > 1) {
        out.pop_back();
        const double prev_right = out.back().x + Width(out.back().text);
        if (x >= prev_right + kLabelGap) out.push_back({x, anchor, cands[c].text});
      }
      continue;
    }
    out.push_back({x, anchor, cands[c].text});
    last_right = x + w;
  }
  return out;
}

std::vector<InfoRow> ChartModel::InfoBox() const {
  std::vector<InfoRow> rows;
  const int d = std::clamp(data_.price_decimals, 0, 4);
  auto sign_of = [](double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
  if (Intraday()) {
    const int t = TickAtMinute(crosshair_);
    if (t < 0) return rows;
    const ChartBar& b = data_.bars[static_cast<size_t>(t)];
    int minute = 0;
    for (size_t i = 0; i < sessions_.size(); ++i) {
      if (crosshair_ >= session_start_[i]) minute = sessions_[i].open_minute + crosshair_ - session_start_[i] + 1;
    }
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", minute / 60 % 24, minute % 60);
    const double change = b.close - reference_;
    rows.push_back({"时间", clock, 0});
    rows.push_back({"价格", FixedText(b.close, d), sign_of(change)});
    const auto& avg = average_[static_cast<size_t>(t)];
    rows.push_back({"均价", avg ? FixedText(*avg, d) : "—", avg ? sign_of(*avg - reference_) : 0});
    rows.push_back({"涨跌", reference_ > 0 ? FixedText(change, d) : "—", sign_of(change)});
    rows.push_back({"涨幅", reference_ > 0 ? FixedText(PercentOf(b.close), 2) + "%" : "—",
                    sign_of(change)});
    rows.push_back({"成交量", CompactNumber(minute_volume_[static_cast<size_t>(crosshair_)]), 0});
    return rows;
  }
  if (crosshair_ < 0 || crosshair_ >= Count()) return rows;
  const ChartBar& b = data_.bars[static_cast<size_t>(crosshair_)];
  const bool has_prev = crosshair_ > 0 && Finite(data_.bars[static_cast<size_t>(crosshair_ - 1)].close) &&
                        data_.bars[static_cast<size_t>(crosshair_ - 1)].close > 0;
  const double prev = has_prev ? data_.bars[static_cast<size_t>(crosshair_ - 1)].close : 0;
  const bool ok = Finite(b.close) && b.close > 0;
  const double change = b.close - prev;
  rows.push_back({"时间", data_.daily ? DateText(b.time) : DateMinuteText(b.time), 0});
  rows.push_back({"开盘", FixedText(b.open, d), has_prev ? sign_of(b.open - prev) : 0});
  rows.push_back({"最高", FixedText(b.high, d), has_prev ? sign_of(b.high - prev) : 0});
  rows.push_back({"最低", FixedText(b.low, d), has_prev ? sign_of(b.low - prev) : 0});
  rows.push_back({"收盘", FixedText(b.close, d), has_prev ? sign_of(change) : 0});
  rows.push_back({"涨跌", has_prev && ok ? FixedText(change, d) : "—", has_prev && ok ? sign_of(change) : 0});
  rows.push_back({"涨幅", has_prev && ok ? FixedText(change / prev * 100, 2) + "%" : "—",
                  has_prev && ok ? sign_of(change) : 0});
  rows.push_back({"成交量", CompactNumber(b.volume), 0});
  rows.push_back({"成交额", CompactNumber(b.amount), 0});
  for (size_t k = 0; k < ma_periods_.size(); ++k) {
    const auto& v = ma_[k][static_cast<size_t>(crosshair_)];
    rows.push_back({"MA" + std::to_string(ma_periods_[k]), v ? FixedText(*v, d) : "—", 0});
  }
  return rows;
}

}  // namespace vavazav::view
