#pragma once

// The chart's layout and scale arithmetic, free of any toolkit: the widget hands in its size and
// a text-width function, and paints only what this model computed (panes, scales, x positions,
// indicator lines, axis labels, the crosshair's values). The parts: view/chart_layout.h (panes
// and scales), view/chart_indicators.h (what is drawn from the bars), view/intraday_model.h
// (the intraday time axis).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/chart_indicators.h"
#include "view/chart_layout.h"
#include "view/chart_text.h"
#include "view/intraday_model.h"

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

// One day of a multi-day intraday chart: where its bars begin and its previous close.
struct IntradayDay {
  size_t first_bar = 0;
  double prev_close = 0;  // 0: unknown
  int32_t time = 0;       // any time of that day, for its date label
};

enum class ChartKind { kBars, kIntraday };

struct ChartData {
  ChartKind kind = ChartKind::kBars;
  bool daily = true;                   // bars: time axis by dates; else by date and time
  int period_minutes = 1;              // minute bars: stamped at their interval's end
  std::vector<ChartBar> bars;          // oldest first; for kIntraday the ticks or 1-minute bars
  std::vector<ExRightsMark> marks;     // bars only
  std::vector<ChartSession> sessions;  // intraday only
  std::vector<IntradayDay> days;       // intraday over several days, oldest first; empty: one
  double prev_close = 0;               // intraday reference line of a single day (0: unknown)
  double limit_up = 0, limit_down = 0;
  int price_decimals = 2;
  std::string title;  // UTF-8, e.g. the stock's name and code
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

// One pixel column of the volume pane when bars are narrower than a pixel: the highest volume
// of its bars, coloured by the direction most of them have.
struct VolumeColumn {
  double x = 0;
  double volume = 0;
  int direction = 0;
};

// True when a bar's four prices are finite and positive.
bool ValidPrices(const ChartBar& bar);

class ChartModel {
 public:
  using TextWidth = std::function<int(std::string_view utf8)>;

  // The default view fills the plot with bars of this many pixels (so a maximised window shows
  // some 250); Up/Down zoom from there.
  static constexpr int kDefaultBarPixels = 7;
  static constexpr int kMinVisible = 10;
  static constexpr const char* kNoData = "无数据";

  explicit ChartModel(TextWidth text_width = {}, int line_height = 14);

  // New data: keeps the indicators, shows the newest bars at the default width, no crosshair.
  void SetData(ChartData data);
  const ChartData& Data() const { return data_; }
  // The same series again, read anew (a live view): keeps the zoom and the crosshair's bar;
  // a range that showed the newest bar shows the newest bar again, others stay where they were.
  void UpdateData(ChartData data);
  // A new size; until the user zooms, the number of bars follows the width.
  void SetSize(int width, int height);
  void SetMaPeriods(std::vector<int> periods);
  const std::vector<int>& MaPeriods() const { return indicators_.MaPeriods(); }
  void SetIndicatorParams(const analysis::Params& params);
  void SetBoll(bool on);
  void SetIndicatorPanes(std::vector<analysis::Indicator> panes);
  void ToggleIndicatorPane(analysis::Indicator indicator);
  const ChartIndicators& Indicators() const { return indicators_; }

  // Nothing to draw: no bar with a valid price. The widget then shows kNoData.
  bool Empty() const { return empty_; }
  bool Intraday() const { return data_.kind == ChartKind::kIntraday; }

  // Panes: price pane, volume pane, the indicator panes, and the strip of the time axis below.
  const ChartRect& PricePane() const { return panes_.price; }
  const ChartRect& VolumePane() const { return panes_.volume; }
  // One per Indicators().Panes() (none in the intraday chart).
  const std::vector<ChartRect>& IndicatorPanes() const { return panes_.sub; }
  const ChartRect& TimeStrip() const { return panes_.strip; }
  // From the top of the price pane to the bottom of the lowest pane.
  double PlotBottom() const;
  const ChartScale& PriceScale() const { return price_scale_; }
  const ChartScale& VolumeScale() const { return volume_scale_; }
  // A value of the volume axis in the axis's one unit (万 or 亿 for large volumes).
  std::string VolumeLabel(double value) const { return VolumeAxisText(volume_scale_, value); }

  // ---- bars (kBars): slots of the visible range, bar indexes 0-based into Data().bars
  int Count() const { return static_cast<int>(data_.bars.size()); }
  int First() const { return first_; }
  int Slots() const { return slots_; }
  int LastVisible() const;  // exclusive end of the visible bars
  double SlotWidth() const { return slots_ > 0 ? panes_.price.w / slots_ : 0; }
  double BodyWidth() const;
  // Centre of the bar's slot.
  double BarX(int index) const { return panes_.price.x + (index - first_ + 0.5) * SlotWidth(); }
  // Left edge of a candle's body, on a whole pixel (bodies are BodyWidth() wide).
  double BodyLeft(int index) const;
  std::vector<MarkerPos> VisibleMarkers() const;
  // +1 up (close above open, or above the previous close when equal), -1 down, 0 flat.
  int Direction(int index) const;
  // The volume pane's pixel columns while several bars share one; empty when every bar has a
  // column of its own.
  std::vector<VolumeColumn> VolumeColumns() const;

  // ---- intraday (kIntraday): x of a time on the sessions laid end to end, day after day
  const IntradayModel& IntradayAxis() const { return intraday_; }
  int SessionMinutes() const { return intraday_.TotalMinutes(); }
  const std::vector<int>& SessionStarts() const { return intraday_.SessionStarts(); }
  double MinuteOffset(int32_t time) const { return intraday_.MinuteOffset(time); }
  // The x of a time of the (single) day, or of bar `index` on the whole axis.
  double TimeX(int32_t time) const;
  double BarTimeX(size_t index) const;
  const std::vector<double>& AveragePrice() const { return intraday_.AveragePrice(); }
  const std::vector<double>& MinuteVolume() const { return intraday_.MinuteVolume(); }
  double MinuteX(int minute) const;
  double PercentOf(double price) const { return intraday_.PercentOf(price); }
  double Reference() const { return intraday_.Reference(); }
  int TickAtMinute(int minute) const { return intraday_.TickAtMinute(minute); }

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
  // The bar whose values titles show: the crosshair's, else the newest visible one.
  int ShownBar() const;

  // Zoom in (steps > 0) or out around the crosshair bar, or the newest visible bar without one;
  // that bar keeps its slot's place unless the range hits an end of the data.
  void Zoom(int steps);
  void ScrollBy(int bars);  // positive: towards newer bars
  void ScrollToStart();
  void ScrollToEnd();

  // At least two labels whenever two bars (or the sessions) are in view and fit.
  std::vector<AxisLabel> TimeLabels() const;
  std::vector<InfoRow> InfoBox() const;  // the crosshair's values, empty without a crosshair

 private:
  void Recompute();  // after data, size or range changes
  void ComputeBars();
  void ComputeIntraday();
  void ClampRange();
  int DefaultSlots() const;
  double PlotWidthGuess() const;
  int Width(std::string_view text) const;
  std::vector<AxisLabel> BarTimeLabels() const;
  std::vector<InfoRow> IntradayInfo() const;

  TextWidth text_width_;
  int line_height_;
  ChartData data_;
  ChartIndicators indicators_;
  IntradayModel intraday_;
  int width_ = 800, height_ = 600;
  bool empty_ = true;
  bool zoomed_ = false;  // the user zoomed: the bar count no longer follows the width
  int first_ = 0, slots_ = kMinVisible, crosshair_ = -1;
  PaneStack panes_;
  ChartScale price_scale_, volume_scale_;
};

}  // namespace vavazav::view
