/*
 * Turns the data layer's 1-based readers into the chart's 0-based bars, marks, sessions and days.
 * A bar series and a day of ticks each have their own builder, and IntradayOverDays takes a
 * finished tick chart and puts earlier days in front of it. Ticks and earlier minutes become flat
 * bars whose four prices are equal, so both draw as one line. The readers are expected to run
 * oldest first, since day grouping and the search for previous closes rely on that order.
 */
#include "view/chart_source.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "platform/civil_date.h"
#include "view/dividends.h"

namespace vavazav::view {
namespace {

// Sessions are read from 1 and at most 16 are taken, whatever count the context reports. A time
// such as 930 becomes 570 minutes of the day.
std::vector<ChartSession> SessionsOf(data::IBaseZiLiao& context) {
  std::vector<ChartSession> out;
  const int32_t n = context.GetSessionCount();
  for (int32_t i = 1; i <= n && i <= 16; ++i) {
    out.push_back({platform::MinutesOfHhmm(context.GetOpenTime(i)),
                   platform::MinutesOfHhmm(context.GetCloseTime(i))});
  }
  return out;
}

// Without a quote the three reference prices keep the defaults of ChartData. Refresh comes first
// so that the prices read after it are the refreshed ones.
void QuoteInto(data::Ihq0* quote, ChartData& data) {
  if (!quote) return;
  quote->Refresh();
  data.prev_close = quote->GetPrevClose();
  data.limit_up = quote->GetLimitUp();
  data.limit_down = quote->GetLimitDown();
}

}  // namespace

// The date is a time stamp in seconds, as DateText expects, not a yyyymmdd number.
std::string ExRightsText(int32_t date, float bonus, float rights, float rights_price,
                         float dividend) {
  return "除权 " + DateText(date) + " " + EventDescription(bonus, rights, rights_price, dividend);
}

ChartData ChartFromSeries(data::Imin& series, data::IChuQuan* records, bool daily) {
  ChartData data;
  data.kind = ChartKind::kBars;
  data.daily = daily;
  // Daily bars get the placeholder 1; for other series a reported period below 1 is raised to 1,
  // so the period is never zero or negative.
  data.period_minutes = daily ? 1 : std::max(1, static_cast<int>(series.GetPeriod()));
  const int32_t n = series.GetCount();
  data.bars.reserve(static_cast<size_t>(std::max(0, n)));
  for (int32_t i = 1; i <= n; ++i) {
    data.bars.push_back({series.GetTime(i), series.GetOpen(i), series.GetHigh(i), series.GetLow(i),
                         series.GetClose(i), series.GetVolume(i), series.GetAmount(i)});
  }
  if (records) {
    const int32_t count = records->GetCount();
    for (int32_t i = 1; i <= count; ++i) {
      // SelectRecord makes record i the one the getters below read, so it must come before them. A
      // record that can't be selected gets no mark.
      if (!records->SelectRecord(i)) continue;
      const int32_t date = records->GetDate();
      data.marks.push_back(
          {date, ExRightsText(date, records->GetBonusRatio(), records->GetRightsRatio(),
                              records->GetRightsPrice(), records->GetDividend())});
    }
    // Marks end up in time order whatever order the records had; two records of the same date keep
    // their record order.
    std::stable_sort(data.marks.begin(), data.marks.end(),
                     [](const ExRightsMark& a, const ExRightsMark& b) { return a.time < b.time; });
  }
  return data;
}

ChartData ChartFromTicks(data::IFenBi& ticks, data::Ihq0* quote, data::IBaseZiLiao& context) {
  ChartData data;
  data.kind = ChartKind::kIntraday;
  data.daily = false;
  data.sessions = SessionsOf(context);
  const int32_t n = ticks.GetCount();
  data.bars.reserve(static_cast<size_t>(std::max(0, n)));
  // Starting at 0 gives the first tick its whole cumulative amount. Amounts of 1000, 1500 and 1800
  // become shares of 1000, 500 and 300.
  double prev_amount = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const double price = ticks.GetPrice(i);
    const double amount = ticks.GetAmount(i);  // cumulative: the tick's share is the difference
    data.bars.push_back({ticks.GetTime(i), price, price, price, price, ticks.GetCurrentVolume(i),
                         amount - prev_amount});
    prev_amount = amount;
  }
  QuoteInto(quote, data);
  return data;
}

ChartData IntradayOverDays(ChartData today, data::Imin& minutes, data::Imin& daily, int days) {
  days = std::clamp(days, 1, IntradayModel::kMaxDays);
  // With no ticks today the limit is the largest int64, so every minute bar counts as an earlier
  // day.
  const int64_t today_day =
      today.bars.empty() ? std::numeric_limits<int64_t>::max() : DayOf(today.bars.back().time);
  if (days == 1) return today;
  // The earlier days: the newest days - 1 of the minute series before today.
  const int32_t n = minutes.GetCount();
  std::vector<ChartBar> earlier;
  for (int32_t i = 1; i <= n; ++i) {
    const int32_t t = minutes.GetTime(i);
    // Drops minute bars of today or later, because today's part comes from the ticks and would
    // otherwise appear twice.
    if (DayOf(t) >= today_day) continue;
    const double close = minutes.GetClose(i);
    earlier.push_back({t, close, close, close, close, minutes.GetVolume(i), minutes.GetAmount(i)});
  }
  // Holds the index in earlier of each day's first bar, found where the day number changes from
  // one bar to the next.
  std::vector<size_t> starts;
  for (size_t i = 0; i < earlier.size(); ++i)
    if (i == 0 || DayOf(earlier[i].time) != DayOf(earlier[i - 1].time)) starts.push_back(i);
  // Keeps the newest days - 1 starts. With six earlier days and days = 3, the first four starts go
  // and two remain.
  if (starts.size() > static_cast<size_t>(days - 1))
    starts.erase(starts.begin(), starts.end() - (days - 1));
  // Bars before this index belong to days that were dropped. With no earlier day it is the end, so
  // nothing is copied.
  const size_t from = starts.empty() ? earlier.size() : starts.front();

  // Daily closes by day, for the earlier days' previous closes.
  std::vector<std::pair<int64_t, double>> closes;
  const int32_t count = daily.GetCount();
  for (int32_t i = 1; i <= count; ++i)
    closes.emplace_back(DayOf(daily.GetTime(i)), daily.GetClose(i));
  // Finds the first daily bar on or after the day and steps back one. With closes on days 100, 101
  // and 104, both day 103 and day 104 get the close of day 101. A day with no bar before it gets
  // 0.0. The binary search needs closes in ascending day order.
  const auto close_before = [&](int64_t day) {
    const auto it = std::lower_bound(closes.begin(), closes.end(), day,
                                     [](const auto& c, int64_t d) { return c.first < d; });
    return it == closes.begin() ? 0.0 : std::prev(it)->second;
  };

  ChartData out = std::move(today);
  std::vector<ChartBar> bars(earlier.begin() + static_cast<ptrdiff_t>(from), earlier.end());
  for (size_t s : starts) {
    // Starts are rebased to the copied bars: starts of 480 and 720 with from = 480 become 0 and
    // 240.
    out.days.push_back({s - from, close_before(DayOf(earlier[s].time)), earlier[s].time});
  }
  const int32_t today_time = out.bars.empty() ? 0 : out.bars.front().time;
  // Must run before the insert below, while bars.size() is still the index where today begins.
  // Today gets an entry even without bars, then with time 0.
  out.days.push_back({bars.size(), out.prev_close, today_time});
  bars.insert(bars.end(), out.bars.begin(), out.bars.end());
  out.bars = std::move(bars);
  return out;
}

}  // namespace vavazav::view
