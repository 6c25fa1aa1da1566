#include "data/bars/today_bars.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/civil_date.h"

namespace vavazav::data::bars {

namespace {

constexpr int64_t kSecondsPerMinute = 60;

// The seconds of a session time (hours * 100 + minutes) on a day.
int64_t TimeOfDay(int64_t day, int32_t hhmm) {
  return day + static_cast<int64_t>(platform::MinutesOfHhmm(hhmm)) * kSecondsPerMinute;
}

// Bar `index` (0-based), growing the array when a build makes more bars than the capacity.
Bar& Slot(std::vector<Bar>& bars, int64_t index) {
  EnsureSize(bars, index + 1);
  return bars[static_cast<size_t>(index)];
}

int32_t Stamp(int64_t value) { return static_cast<int32_t>(value); }

}  // namespace

std::vector<SessionWindow> ReadSessionWindows(IBaseZiLiao& context) {
  const int32_t n = context.GetSessionCount();
  std::vector<SessionWindow> windows(static_cast<size_t>(std::max(n, 0)));
  for (int32_t i = 1; i <= n; ++i) {
    SessionWindow& w = windows[static_cast<size_t>(i) - 1];
    w.CloseStamp = context.GetCloseStamp(i);
    w.WindowEnd = context.GetWindowEnd(i);
    w.OpenStamp = context.GetOpenStamp(i);
    w.WindowStart = context.GetWindowStart(i);
  }
  return windows;
}

void ComputeSessionWindows(IBaseZiLiao& context, int32_t t1) {
  const int32_t n = context.GetSessionCount();
  if (n <= 0) return;
  struct Window {
    int64_t close, end, open, start;
  };
  std::vector<Window> w(static_cast<size_t>(n), Window{0, 0, 0, 0});
  const int64_t day = static_cast<int64_t>(t1) - t1 % kSecondsPerDay;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t open_time = context.GetOpenTime(i + 1);
    const int32_t close_time = context.GetCloseTime(i + 1);
    Window& cur = w[static_cast<size_t>(i)];
    cur.open = TimeOfDay(day, open_time);
    cur.close = TimeOfDay(day, close_time);
    if (open_time > close_time) cur.close += kSecondsPerDay;  // runs past midnight
    if (i > 0) {
      Window& prev = w[static_cast<size_t>(i) - 1];
      if (prev.close > cur.open) {  // begins on the following day
        cur.open += kSecondsPerDay;
        cur.close += kSecondsPerDay;
      }
      cur.start = prev.close + (cur.open - prev.close) / 2;
      prev.end = cur.start;
    }
    if (i == n - 1) {
      Window& first = w.front();
      first.start = first.open - (first.open - (cur.close - kSecondsPerDay)) / 2;
      cur.end = first.start + kSecondsPerDay;
    }
  }
  if (!(w.front().start < t1 && t1 < w.back().end)) {
    // The first tick belongs to the trading day that began on the previous calendar day.
    for (Window& cur : w) {
      cur.close -= kSecondsPerDay;
      cur.end -= kSecondsPerDay;
      cur.open -= kSecondsPerDay;
      cur.start -= kSecondsPerDay;
    }
  }
  for (int32_t i = 1; i <= n; ++i) {
    const Window& cur = w[static_cast<size_t>(i) - 1];
    context.SetCloseStamp(i, Stamp(cur.close));
    context.SetWindowEnd(i, Stamp(cur.end));
    context.SetOpenStamp(i, Stamp(cur.open));
    context.SetWindowStart(i, Stamp(cur.start));
  }
}

bool Advance(BarInterval& interval, const std::vector<SessionWindow>& windows, int32_t period) {
  const int64_t sessions = static_cast<int64_t>(windows.size());
  if (interval.session < 1 || interval.session > sessions) return false;
  const int64_t step = kSecondsPerMinute * period;
  interval.lo = interval.hi;
  interval.hi += step;
  const SessionWindow& cur = windows[static_cast<size_t>(interval.session) - 1];
  // The session's last bar also takes the ticks after the close, up to the middle of the break.
  if (interval.hi == cur.CloseStamp) interval.hi = cur.WindowEnd;
  if (interval.hi <= cur.WindowEnd) return true;
  ++interval.session;
  if (interval.session > sessions) return false;
  interval.hi = windows[static_cast<size_t>(interval.session) - 1].OpenStamp + step;
  return true;
}

int32_t TodayAdvanceLimit(int32_t period, int32_t sessions) {
  if (period < 1) return 0;
  const int64_t per_day =
      kSecondsPerDay / (kSecondsPerMinute * period) + std::max<int64_t>(sessions, 0);
  return static_cast<int32_t>(
      std::min<int64_t>(2 * per_day + 2, std::numeric_limits<int32_t>::max()));
}

int32_t BuildTodayBars(IBaseZiLiao& context, IFenBi& ticks, int32_t period, int32_t stored,
                       std::vector<Bar>& bars, int32_t& capacity) {
  const int64_t s0 = stored;  // S: bars S + i are made, 1-based
  const int32_t tick_count = ticks.GetCount();
  if (tick_count <= 0) return stored;
  const int32_t t1 = ticks.GetTime(1);
  if (t1 == 0) return stored;
  const int32_t n = context.GetSessionCount();
  if (n <= 0 || period < 1) return stored;

  // Session windows, shared by every series of the market.
  if (!(context.GetWindowStart(1) < t1 && t1 < context.GetWindowEnd(n))) {
    ComputeSessionWindows(context, t1);
  }
  const std::vector<SessionWindow> w = ReadSessionWindows(context);

  // Capacity, once per series.
  if (capacity == 0) {
    int64_t total = 0;
    for (const SessionWindow& cur : w) {
      total += static_cast<int64_t>(cur.CloseStamp) - cur.OpenStamp;
    }
    const double bars_per_day = std::trunc(static_cast<double>(total) / period / 60);
    capacity = static_cast<int32_t>(
        std::clamp(bars_per_day, static_cast<double>(std::numeric_limits<int32_t>::min()),
                   static_cast<double>(std::numeric_limits<int32_t>::max())));
  }
  const int32_t advance_limit = TodayAdvanceLimit(period, n);
  // A build makes at most one bar more than it passes intervals; garbage session times must not
  // make the array huge.
  EnsureSize(bars, s0 + std::clamp<int64_t>(capacity, 0, static_cast<int64_t>(advance_limit) + 1));

  // Completeness: the stored bars already end with this trading day's close.
  if (stored >= 1 && bars[static_cast<size_t>(stored) - 1].Time == w.back().CloseStamp) {
    return stored;
  }

  BarInterval interval{w.front().WindowStart,
                       static_cast<int64_t>(w.front().OpenStamp) + kSecondsPerMinute * period, 1};
  int32_t advances = 0;
  auto advance = [&] { return ++advances <= advance_limit && Advance(interval, w, period); };
  auto bar_time = [&] {
    const int64_t close = w[static_cast<size_t>(interval.session) - 1].CloseStamp;
    return Stamp(std::min(close, interval.hi));
  };

  int32_t k = 1;
  int64_t i = 1;
  bool open = false;
  float previous_amount = 0;  // GetAmount(k - 1): tick k - 1 was always laid before tick k
  int32_t t = 0;
  int32_t t_of = 0;  // the tick whose time `t` holds
  while (k <= tick_count) {
    if (t_of != k) {
      t = ticks.GetTime(k);
      t_of = k;
    }
    if (interval.lo < t && t <= interval.hi) {
      const float price = ticks.GetPrice(k);
      const float tick_volume = ticks.GetCurrentVolume(k);
      const float tick_amount = ticks.GetAmount(k);
      // The step of the cumulative amount, formed in extended precision; the bar's sums are
      // float32 fields, so each tick's addition is stored as float32 again.
      const long double amount_step = k == 1 ? static_cast<long double>(tick_amount)
                                             : static_cast<long double>(tick_amount) -
                                                   static_cast<long double>(previous_amount);
      Bar& bar = Slot(bars, s0 + i - 1);
      if (!open) {
        bar = Bar{};
        bar.Time = bar_time();
        bar.Open = bar.High = bar.Low = bar.Close = price;
        bar.Volume = tick_volume;
        bar.Amount = static_cast<float>(amount_step);
        open = true;
      } else {
        if (price > bar.High) bar.High = price;
        if (price < bar.Low) bar.Low = price;
        bar.Close = price;
        bar.Volume = static_cast<float>(static_cast<long double>(bar.Volume) + tick_volume);
        bar.Amount = static_cast<float>(static_cast<long double>(bar.Amount) + amount_step);
      }
      previous_amount = tick_amount;
      ++k;
    } else if (open) {
      if (!advance()) return stored;
      ++i;
      open = false;
    } else if (s0 + i == 1) {
      // No bar at all yet: no flat bars before the first tick.
      do {
        if (!advance()) return stored;
      } while (t > interval.hi);
    } else {
      const float previous_close = bars[static_cast<size_t>(s0 + i - 2)].Close;
      Bar& bar = Slot(bars, s0 + i - 1);
      bar = Bar{};
      bar.Time = bar_time();
      bar.Open = bar.High = bar.Low = bar.Close = previous_close;
      if (!advance()) return stored;
      ++i;
    }
  }
  return static_cast<int32_t>(open ? s0 + i : s0 + i - 1);
}

}  // namespace vavazav::data::bars
