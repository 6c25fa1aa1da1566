#pragma once

// The chart's layout and scale arithmetic, free of any toolkit: the widget hands in its size and
// a text-width function, and paints only what this model computed (panes, scales, x positions,
// moving averages, axis labels, the crosshair's values).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vavazav::view {

// One bar, or for the intraday chart one tick (open = high = low = close = its price, volume and
// amount of that tick alone).
struct ChartBar {
  int32_t time = 0;  // seconds since 1970-01-01 00:00:00, no time zone
  double open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
};

struct ExRightsMark {
  int32_t time = 0;
  std::string text;  // UTF-8, shown as the marker's tooltip
};

// A trading session as minutes of the day (09:30 = 570).
struct ChartSession {
  int open_minute = 0;
  int close_minute = 0;
};

enum class ChartKind { kBars, kIntraday };

struct ChartData {
  ChartKind kind = ChartKind::kBars;
  bool daily = true;                  // bars: time axis by dates; else by date and time
  int period_minutes = 1;             // minute bars: stamped at their interval's end
  std::vector<ChartBar> bars;         // oldest first; for kIntraday the ticks or 1-minute bars
  std::vector<ExRightsMark> marks;    // bars only
  std::vector<ChartSession> sessions; // intraday only
  double prev_close = 0;              // intraday reference line (0: unknown)
  double limit_up = 0, limit_down = 0;
  int price_decimals = 2;
  std::string title;                  // UTF-8, e.g. the stock's name and code
};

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
  // The y of a value in a pane (top = max); clamps nothing.
  double Y(double value, const ChartRect& pane) const;
  double ValueAt(double y, const ChartRect& pane) const;
};

struct AxisLabel {
  double x = 0;  // left edge of the text
  double anchor = 0;  // the position the label names (a grid line)
  std::string text;
};

struct InfoRow {
  std::string label, value;
  int sign = 0;  // +1 up (red), -1 down (green), 0 neutral
};

struct MarkerPos {
  double x = 0;
  int bar = 0;
  std::string text;
};

// The smallest step of 1, 2 or 5 times a power of ten that cuts span into at most target_count
// parts. Answers 1 for a span or target that is zero, negative or not finite.
double NiceStep(double span, int target_count);

// A scale over [lo, hi] with about target_count grid lines; a zero or bad range is widened around
// its value, so every scale has max > min.
ChartScale MakeScale(double lo, double hi, int target_count, bool pad);

// Moving average of the closes: value i is the mean of closes i-period+1 .. i, none until enough
// bars, and none while a bad close (0, negative or NaN) lies in the window.
std::vector<std::optional<double>> MovingAverage(const std::vector<ChartBar>& bars, int period);

// True when a bar's four prices are finite and positive.
bool ValidPrices(const ChartBar& bar);

// Texts of a time stamp: "2026-12-18", "2026-12-18 09:31", "09:31:05".
std::string DateText(int32_t time);
std::string DateMinuteText(int32_t time);
std::string ClockText(int32_t time, bool seconds);
// Volume and amount for a narrow box: 12345 → "12345", 1.23万, 4.56亿.
std::string CompactNumber(double value);
std::string FixedText(double value, int decimals);

class ChartModel {
 public:
  using TextWidth = std::function<int(std::string_view utf8)>;

  static constexpr int kDefaultVisible = 120;
  static constexpr int kMinVisible = 10;
  static constexpr const char* kNoData = "无数据";

  explicit ChartModel(TextWidth text_width = {}, int line_height = 14);

  // New data: keeps the MA periods, shows the newest kDefaultVisible bars, no crosshair.
  void SetData(ChartData data);
  const ChartData& Data() const { return data_; }
  // The same series again, read anew (a live view): keeps the zoom and the crosshair's bar;
  // a range that showed the newest bar shows the newest bar again, others stay where they were.
  void UpdateData(ChartData data);
  void SetSize(int width, int height);
  void SetMaPeriods(std::vector<int> periods);
  const std::vector<int>& MaPeriods() const { return ma_periods_; }

  // Nothing to draw: no bar with a valid price. The widget then shows kNoData.
  bool Empty() const { return empty_; }
  bool Intraday() const { return data_.kind == ChartKind::kIntraday; }

  // Panes: price pane, volume pane, and the strip of the time axis below them.
  const ChartRect& PricePane() const { return price_pane_; }
  const ChartRect& VolumePane() const { return volume_pane_; }
  const ChartRect& TimeStrip() const { return time_strip_; }
  const ChartScale& PriceScale() const { return price_scale_; }
  const ChartScale& VolumeScale() const { return volume_scale_; }
  // A value of the volume axis in the axis's one unit (万 or 亿 for large volumes).
  std::string VolumeLabel(double value) const;

  // ---- bars (kBars): slots of the visible range, bar indexes 0-based into Data().bars
  int Count() const { return static_cast<int>(data_.bars.size()); }
  int First() const { return first_; }
  int Slots() const { return slots_; }
  int LastVisible() const;  // exclusive end of the visible bars
  double SlotWidth() const;
  double BodyWidth() const;
  double BarX(int index) const;  // centre of the bar's slot
  // Left edge of a candle's body, on a whole pixel (bodies are BodyWidth() wide).
  double BodyLeft(int index) const;
  // The MA values of every bar per period, in the order of MaPeriods().
  const std::vector<std::vector<std::optional<double>>>& MaValues() const { return ma_; }
  std::vector<MarkerPos> VisibleMarkers() const;
  // +1 up (close above open, or above the previous close when equal), -1 down, 0 flat.
  int Direction(int index) const;

  // ---- intraday (kIntraday): x of a time on the sessions laid end to end
  int SessionMinutes() const { return total_minutes_; }
  // Where each session begins on the axis, in minutes (0 for the first).
  const std::vector<int>& SessionStarts() const { return session_start_; }
  // Minutes into the trading day: 0 at the first open; breaks take no room; before the first
  // open is 0, after the last close is SessionMinutes().
  double MinuteOffset(int32_t time) const;
  double TimeX(int32_t time) const;
  // Cumulative amount / cumulative volume per tick, scaled to the price's unit; none while no
  // volume has traded.
  const std::vector<std::optional<double>>& AveragePrice() const { return average_; }
  // Volume per minute of the axis (SessionMinutes() values) and the x of each minute's bar.
  const std::vector<double>& MinuteVolume() const { return minute_volume_; }
  double MinuteX(int minute) const;
  double PercentOf(double price) const;  // change vs the reference, in per cent
  double Reference() const { return reference_; }
  // Minute slot under the crosshair holds the last tick up to that minute; -1 before the first.
  int TickAtMinute(int minute) const;

  // ---- both kinds
  // The crosshair's position: a bar (kBars) or a minute of the axis (kIntraday); -1 when off.
  int Crosshair() const { return crosshair_; }
  void SetCrosshair(int position);
  void ClearCrosshair() { crosshair_ = -1; }
  // Left/Right: moves one bar/minute; starts at the newest visible one; scrolls to keep it in view.
  void MoveCrosshair(int delta);
  double CrosshairX() const;
  // Position under x, or -1 outside the plot or beyond the data.
  int HitTest(double x) const;
  // The input index (into Data().bars) a position stands for, -1 for none: the bar itself, or
  // for the intraday chart the last tick up to that minute.
  int DataIndexAt(int position) const;

  // Zoom in (steps > 0) or out around the crosshair bar, or the newest visible bar without one;
  // that bar keeps its slot's place unless the range hits an end of the data.
  void Zoom(int steps);
  void ScrollBy(int bars);  // positive: towards newer bars
  void ScrollToStart();
  void ScrollToEnd();

  std::vector<AxisLabel> TimeLabels() const;
  std::vector<InfoRow> InfoBox() const;  // the crosshair's values, empty without a crosshair

 private:
  void Recompute();      // after data, size or range changes
  void ComputeBars();
  void ComputeIntraday();
  void ClampRange();
  int Width(std::string_view text) const;
  std::vector<AxisLabel> BarTimeLabels() const;
  std::vector<AxisLabel> IntradayTimeLabels() const;

  TextWidth text_width_;
  int line_height_;
  ChartData data_;
  std::vector<int> ma_periods_{5, 10, 20, 60};
  std::vector<std::vector<std::optional<double>>> ma_;
  int width_ = 800, height_ = 600;
  bool empty_ = true;
  int first_ = 0, slots_ = kDefaultVisible, crosshair_ = -1;
  ChartRect price_pane_, volume_pane_, time_strip_;
  ChartScale price_scale_, volume_scale_;
  // intraday
  std::vector<ChartSession> sessions_;  // close unwrapped past midnight, in order
  std::vector<int> session_start_;      // offset of each session on the axis
  int total_minutes_ = 0;
  std::vector<std::optional<double>> average_;
  std::vector<double> minute_volume_;
  std::vector<int> minute_tick_;  // last tick index at or before each minute, -1 none
  double reference_ = 0;
};

}  // namespace vavazav::view
