#pragma once

// The intraday chart's time axis and per-minute tables: the trading sessions laid end to end
// (breaks take no room), one to five days side by side, the average price and the volume of
// each minute, and the reference price of each day.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "view/chart_layout.h"

namespace vavazav::view {

struct ChartData;
struct InfoRow;

class IntradayModel {
 public:
  static constexpr int kMaxDays = 5;

  // Recomputes everything from the data (its bars, sessions and days).
  void Compute(const ChartData& data);

  int Days() const { return static_cast<int>(day_first_.size()); }
  // Minutes of one trading day, and of the whole axis (Days() of them).
  int DayMinutes() const { return day_minutes_; }
  int TotalMinutes() const { return day_minutes_ * Days(); }
  // Where each session begins within a day, in minutes (0 for the first).
  const std::vector<int>& SessionStarts() const { return session_start_; }
  // Minutes into the axis of bar `index`: its day's start plus its minutes into the day (before
  // the first open is 0, after the last close is DayMinutes()).
  double BarOffset(size_t index) const;
  // The day (0 = oldest shown) of bar `index`, -1 for a bar before the oldest shown day.
  int BarDay(size_t index) const;
  // The first bar of the oldest shown day.
  size_t FirstBar() const { return day_first_.empty() ? 0 : day_first_.front(); }
  // Minutes into one trading day of a time of day.
  double MinuteOffset(int32_t time) const;
  // The day (0 = oldest shown) a minute of the axis belongs to.
  int DayAt(int minute) const;
  // The previous close of a day, else the first usable price of the chart.
  double DayReference(int day) const;
  // The reference of the percentage axis: the oldest shown day's.
  double Reference() const { return Days() > 0 ? DayReference(0) : 0; }
  double PercentOf(double price) const;

  // Cumulative amount / cumulative volume of the day per bar, scaled to the price's unit; NaN
  // while no volume has traded that day.
  const std::vector<double>& AveragePrice() const { return average_; }
  // Volume per minute of the axis (TotalMinutes() values).
  const std::vector<double>& MinuteVolume() const { return minute_volume_; }
  // The last bar up to a minute of the axis; -1 before the day's first, or off the axis.
  int TickAtMinute(int minute) const;
  // The price range around the reference that holds every price and average, symmetric.
  double Deviation() const { return deviation_; }
  double VolumeTop() const { return volume_top_; }

  // The clock time a minute of the axis stands for ("09:31": the minute's end).
  std::string ClockAt(int minute) const;

  using TextWidth = std::function<int(std::string_view)>;
  // Labels of the time axis over a pane: session ends and a nice step of clock times; with
  // several days, each day begins with its date.
  std::vector<AxisLabel> TimeLabels(const ChartRect& pane, const TextWidth& width,
                                    const std::vector<int32_t>& day_times) const;

 private:
  struct Session {
    int open_minute = 0, close_minute = 0;
  };
  std::vector<Session> sessions_;  // close unwrapped past midnight, in order
  std::vector<int> session_start_;
  int day_minutes_ = 0;
  std::vector<size_t> day_first_;  // first bar of each day
  std::vector<double> day_reference_;
  std::vector<int> bar_day_;
  std::vector<double> bar_offset_;
  std::vector<double> average_;
  std::vector<double> minute_volume_;
  std::vector<int> minute_tick_;
  double deviation_ = 1, volume_top_ = 0;
};

}  // namespace vavazav::view
