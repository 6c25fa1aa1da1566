/*
 * Lays the trading sessions of one to five days end to end on a minute axis and derives per-bar
 * and per-minute tables from the chart's bars. Compute fills all the state, and the const queries
 * read it, so they describe the data of the last Compute. Within Compute the order matters: the
 * sessions give the day's length, the days give each bar its day, and only then can bars be placed
 * in minutes and the price range be taken. Bar times reach the axis through MinuteOffset, while
 * ClockAt and TimeLabels go the other way, from axis minutes to clock text.
 */
#include "view/intraday_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "view/chart_model.h"
#include "view/chart_text.h"

namespace vavazav::view {
namespace {

constexpr double kLabelGap = 12;
// Marks a bar without an average; the price range further down skips such bars by testing for NaN.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The hour is taken modulo 24 because session minutes may run past midnight: 1590 prints as
// "02:30".
std::string Clock(int minute) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60 % 24, minute % 60);
  return buf;
}

}  // namespace

void IntradayModel::Compute(const ChartData& data) {
  // Sessions in order, each close after its open, each open after the previous close (past
  // midnight when the clock goes round).
  sessions_.clear();
  session_start_.clear();
  day_minutes_ = 0;
  int last_end = -1;
  for (ChartSession s : data.sessions) {
    if (s.open_minute < 0 || s.close_minute < 0 || s.open_minute >= 1440 || s.close_minute > 1440)
      continue;
    if (last_end >= 0) {
      // With a night session 21:00-02:30 held as 1260-1590, a following 09:00 open (540) moves to
      // 1980, so the stored minutes keep rising.
      while (s.open_minute < last_end) {
        s.open_minute += 1440;
        s.close_minute += 1440;
      }
    }
    while (s.close_minute <= s.open_minute) s.close_minute += 1440;
    if (s.close_minute - s.open_minute > 1440) continue;
    // The start is the sum of the earlier sessions' lengths: 09:30-11:30 and 13:00-15:00 begin at
    // 0 and 120, and the day has 240 minutes.
    session_start_.push_back(day_minutes_);
    day_minutes_ += s.close_minute - s.open_minute;
    sessions_.push_back({s.open_minute, s.close_minute});
    last_end = s.close_minute;
    if (day_minutes_ > 1440) break;
  }

  // The days: as the data gives them (at most kMaxDays, the newest), else one.
  const size_t n = data.bars.size();
  day_first_.clear();
  day_reference_.clear();
  std::vector<IntradayDay> days = data.days;
  if (days.empty()) days.push_back({0, data.prev_close, 0});
  if (days.size() > static_cast<size_t>(kMaxDays)) days.erase(days.begin(), days.end() - kMaxDays);
  for (const IntradayDay& d : days) {
    // Clamping to the bar count makes a day that starts beyond the data an empty range instead of
    // an index out of bounds.
    day_first_.push_back(std::min(d.first_bar, n));
    // 0 stands for an unknown previous close, which the first usable price of that day replaces
    // below.
    day_reference_.push_back(std::isfinite(d.prev_close) && d.prev_close > 0 ? d.prev_close : 0);
  }
  const size_t from = day_first_.front();

  // Bars before the oldest shown day keep day -1, offset 0 and no average, since the later loops
  // begin at that day's first bar.
  bar_day_.assign(n, -1);
  bar_offset_.assign(n, 0);
  average_.assign(n, kNone);
  const int total = TotalMinutes();
  minute_volume_.assign(static_cast<size_t>(std::max(0, total)), 0.0);
  minute_tick_.assign(static_cast<size_t>(std::max(0, total)), -1);

  // A day without its previous close takes its first usable price.
  double price_sum = 0, amount_sum = 0;
  for (size_t day = 0; day < day_first_.size(); ++day) {
    const size_t end = day + 1 < day_first_.size() ? day_first_[day + 1] : n;
    for (size_t i = day_first_[day]; i < end; ++i) {
      bar_day_[i] = static_cast<int>(day);
      const ChartBar& b = data.bars[i];
      if (!ValidPrices(b)) continue;
      if (day_reference_[day] <= 0) day_reference_[day] = b.close;
      if (std::isfinite(b.volume) && std::isfinite(b.amount) && b.volume > 0 && b.amount > 0) {
        amount_sum += b.amount;
        price_sum += b.close * b.volume;
      }
    }
  }
  // Amount over volume is the price times the shares a volume unit stands for (1 or 100 ...):
  // the power of ten that brings the average back onto the prices.
  double unit = 1;
  // With a close of 10, a volume of 5 and an amount of 5000 the ratio is 100, so unit is 100 and
  // the average 5000 / 5 / 100 = 10. Rounding the logarithm absorbs the small gap between closes
  // and traded prices: a ratio of 98.7 still gives 100.
  if (price_sum > 0 && amount_sum > 0)
    unit = std::pow(10.0, std::round(std::log10(amount_sum / price_sum)));

  double cum_amount = 0, cum_volume = 0;
  int day_seen = -1;
  std::vector<int> last_minute(day_first_.size(), -1);
  for (size_t i = from; i < n; ++i) {
    const ChartBar& b = data.bars[i];
    const int day = bar_day_[i];
    if (day != day_seen) {
      // The average is a day's own, so both sums restart with each day.
      cum_amount = cum_volume = 0;
      day_seen = day;
    }
    if (std::isfinite(b.volume) && b.volume > 0 && std::isfinite(b.amount) && b.amount >= 0) {
      cum_amount += b.amount;
      cum_volume += b.volume;
    }
    // A bar that adds no volume repeats the average before it, because the sums have not moved.
    if (cum_volume > 0 && cum_amount > 0) average_[i] = cum_amount / cum_volume / unit;
    bar_offset_[i] = static_cast<double>(day) * day_minutes_ + MinuteOffset(b.time);
    if (day_minutes_ > 0) {
      // A minute includes its end but not its start: offsets 0.5 and 1.0 both fall in minute 0,
      // and 1.5 in minute 1. The clamp puts offset 0 in the first minute and keeps times after the
      // close in the last one, not in the next day.
      const int m =
          day * day_minutes_ +
          std::clamp(static_cast<int>(std::ceil(MinuteOffset(b.time)) - 1), 0, day_minutes_ - 1);
      if (std::isfinite(b.volume) && b.volume > 0)
        minute_volume_[static_cast<size_t>(m)] += b.volume;
      if (ValidPrices(b)) {
        // Later bars overwrite earlier ones, so the minute ends up with its last usable bar.
        minute_tick_[static_cast<size_t>(m)] = static_cast<int>(i);
        last_minute[static_cast<size_t>(day)] = std::max(last_minute[static_cast<size_t>(day)], m);
      }
    }
  }
  // Each minute stands for the last bar up to it within its day; minutes after a day's last
  // bar stay empty.
  for (int day = 0; day < Days(); ++day) {
    // Starting again at -1 keeps one day's last bar from filling the opening minutes of the next.
    int last = -1;
    for (int m = day * day_minutes_; m < (day + 1) * day_minutes_; ++m) {
      int& t = minute_tick_[static_cast<size_t>(m)];
      if (t >= 0) {
        last = t;
      } else if (m <= last_minute[static_cast<size_t>(day)]) {
        t = last;
      }
    }
  }

  // Prices symmetric around the reference, so the percentage scale is centred on 0 %.
  const double reference = Reference();
  double dev = 0;
  volume_top_ = 0;
  for (size_t i = from; i < n; ++i) {
    const ChartBar& b = data.bars[i];
    if (ValidPrices(b)) dev = std::max(dev, std::abs(b.close - reference));
    if (!std::isnan(average_[i])) dev = std::max(dev, std::abs(average_[i] - reference));
  }
  for (double r : day_reference_) dev = std::max(dev, std::abs(r - reference));
  for (double v : minute_volume_) volume_top_ = std::max(volume_top_, v);
  // A flat chart still needs a height: 1 % of the reference, or 1 without a reference.
  if (!(dev > 0)) dev = reference > 0 ? reference * 0.01 : 1;
  // Leaves 5 % of room beyond the farthest value: a reference of 10 with prices from 9.8 to 10.3
  // gives 0.315.
  deviation_ = dev * 1.05;
}

// An index out of range gives 0, which is also a real offset; BarDay tells the two apart with -1.
double IntradayModel::BarOffset(size_t index) const {
  return index < bar_offset_.size() ? bar_offset_[index] : 0;
}

int IntradayModel::BarDay(size_t index) const {
  return index < bar_day_.size() ? bar_day_[index] : -1;
}

// With sessions 09:30-11:30 and 13:00-15:00, 10:00 gives 30, 12:00 in the break gives 120 and
// 15:05 gives 240. Seconds count as fractions of a minute.
double IntradayModel::MinuteOffset(int32_t time) const {
  if (sessions_.empty()) return 0;
  double m = SecondOfDay(time) / 60.0;
  // A time before the first open but after the last close's clock time belongs past midnight.
  if (m < sessions_.front().open_minute && sessions_.back().close_minute > 1440 &&
      m + 1440 <= sessions_.back().close_minute) {
    // For a 21:00-02:30 session, 01:00 is minute 60 and becomes 1500, which is 240 minutes after
    // the open.
    m += 1440;
  }
  if (m <= sessions_.front().open_minute) return 0;
  for (size_t i = 0; i < sessions_.size(); ++i) {
    const Session& s = sessions_[i];
    // Inside session i, or in the break before it: the break takes no room.
    if (m <= s.close_minute) return session_start_[i] + std::max(0.0, m - s.open_minute);
  }
  return day_minutes_;
}

int IntradayModel::DayAt(int minute) const {
  if (day_minutes_ <= 0) return 0;
  // The end of the axis belongs to the last day: with two days of 240 minutes, minute 480 divides
  // to 2 and is clamped to 1.
  return std::clamp(minute / day_minutes_, 0, std::max(0, Days() - 1));
}

double IntradayModel::DayReference(int day) const {
  if (day < 0 || day >= Days()) return 0;
  return day_reference_[static_cast<size_t>(day)];
}

double IntradayModel::PercentOf(double price) const {
  const double r = Reference();
  return r > 0 ? (price - r) / r * 100 : 0;
}

int IntradayModel::TickAtMinute(int minute) const {
  if (minute < 0 || minute >= TotalMinutes()) return -1;
  return minute_tick_[static_cast<size_t>(minute)];
}

// The last session starting at or before the minute decides, and the added 1 names the minute's
// end: with sessions 09:30-11:30 and 13:00-15:00, minute 119 is "11:30" and minute 120 is "13:01".
std::string IntradayModel::ClockAt(int minute) const {
  if (day_minutes_ <= 0) return Clock(0);
  const int in_day = minute - DayAt(minute) * day_minutes_;
  int clock = 0;
  for (size_t i = 0; i < sessions_.size(); ++i)
    if (in_day >= session_start_[i])
      clock = sessions_[i].open_minute + in_day - session_start_[i] + 1;
  return Clock(clock);
}

std::vector<AxisLabel> IntradayModel::TimeLabels(const ChartRect& pane, const TextWidth& width,
                                                 const std::vector<int32_t>& day_times) const {
  std::vector<AxisLabel> out;
  const int total = TotalMinutes();
  if (total <= 0 || pane.w <= 0) return out;
  const double per_minute = pane.w / total;
  const double widest = width("00:00/00:00");
  int step = 15;
  // Takes the first step whose labels fit side by side: at 2 pixels a minute and a text 30 wide,
  // 15 minutes give 30, less than the 42 needed, so 30 minutes are taken. If none fits, 1440
  // stays.
  for (int s : {15, 30, 60, 120, 240, 480, 1440}) {
    step = s;
    if (s * per_minute >= width("00:00") + kLabelGap) break;
  }
  struct Candidate {
    int offset;
    std::string text;
  };
  std::vector<Candidate> cands;
  for (int day = 0; day < Days(); ++day) {
    const int base = day * day_minutes_;
    // A day without an entry in day_times falls back to its opening clock time.
    const bool dated = Days() > 1 && static_cast<size_t>(day) < day_times.size();
    for (size_t i = 0; i < sessions_.size(); ++i) {
      const Session& s = sessions_[i];
      std::string open_text = Clock(s.open_minute);
      if (i == 0 && dated) open_text = MonthDayText(day_times[static_cast<size_t>(day)]);
      // A session's close and the next one's open share an offset, as breaks take no room, so they
      // become one candidate such as "11:30/13:00", or just "13:00" when space is short.
      if (!cands.empty() && cands.back().offset == base + session_start_[i]) {
        // The junction stands for both times when there is room; a day's date wins.
        if (i == 0) {
          cands.back().text = open_text;
        } else {
          const std::string both = cands.back().text + "/" + open_text;
          cands.back().text = step * per_minute >= widest + kLabelGap ? both : open_text;
        }
      } else {
        cands.push_back({base + session_start_[i], open_text});
      }
      // Several days: the dates and session ends only, unless the days are wide.
      if (!dated || step < 60)
        for (int m = step; m < s.close_minute - s.open_minute; m += step)
          cands.push_back({base + session_start_[i] + m, Clock(s.open_minute + m)});
      cands.push_back(
          {base + session_start_[i] + s.close_minute - s.open_minute, Clock(s.close_minute)});
    }
  }
  double last_right = -std::numeric_limits<double>::infinity();
  for (size_t c = 0; c < cands.size(); ++c) {
    const double w = width(cands[c].text);
    const double anchor = pane.x + cands[c].offset * per_minute;
    // Edge labels are shifted to stay inside the pane, while anchor keeps the true position of the
    // time.
    const double x = std::clamp(anchor - w / 2, pane.x, pane.Right() - w);
    if (x < last_right + kLabelGap) {
      // The last label (the close) wins over the one before it.
      if (c + 1 == cands.size() && out.size() > 1) {
        // The first label is never removed here, as out must hold more than one; the close is then
        // checked against the label that remains.
        out.pop_back();
        const double prev_right = out.back().x + width(out.back().text);
        if (x >= prev_right + kLabelGap) out.push_back({x, anchor, cands[c].text});
      }
      continue;
    }
    out.push_back({x, anchor, cands[c].text});
    last_right = x + w;
  }
  return out;
}

}  // namespace vavazav::view
