#pragma once

// Series of a longer period than the files offer, combined from a base series at every refresh:
// n-day bars (groups of n daily bars counted from the oldest), calendar bars (ISO week, month,
// quarter, year) and n-minute bars (groups of n minutes within a trading session).
//
// One bar per group of consecutive base bars: Open of the first, Close of the last, High the
// maximum, Low the minimum, Volume and Amount summed in double (kept beside the bar, which stores
// them as float32 once), and the Tail of the last. Day groups are stamped with the Time of their
// last base bar, minute groups with the end of their interval.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "data/bars/series.h"
#include "data/ivek.h"

namespace vavazav::data::bars {

// Where consecutive base bars with equal keys form one bar; a key that returns after another
// one starts a new group.
struct GroupKey {
  int64_t major = 0;
  int64_t minor = 0;
  // Time of the group's bar; minute groups only (day groups take their last bar's Time).
  int32_t stamp = 0;

  bool SameGroup(const GroupKey& other) const {
    return major == other.major && minor == other.minor;
  }
};

// One trading session in minutes of the day (hours * 60 + minutes, from the context's hours *
// 100 + minutes).
struct SessionMinutes {
  int64_t open = 0;
  int64_t close = 0;
  friend bool operator==(const SessionMinutes&, const SessionMinutes&) = default;
};

// The key of a base bar stamped `time` in n-minute bars (n >= 1), with the market's sessions in
// the context's order. Day d = the calendar day of the bar, minute of day tau = ceil((time mod
// 86400) / 60). Session: the first whose close is at or after tau, or the last when none is.
// With that session's open O and close C: k = max(1, ceil((tau - O) / n)), group end e = min(O
// + k * n, C); the key is (d, session, k) and the bar is stamped d + e minutes.
//
// Sessions that cross midnight (open later than close, e.g. 21:00-02:30): a bar belongs to such
// a session when tau is at or after its open or at or before its close, and this is tested first,
// in the context's order, before the rule above, which then looks only at the other sessions. A
// bar after midnight counts from the session's open of the previous calendar day (tau + 1440,
// close + 1440, day d - 1), so one group runs on across midnight and is stamped on the calendar
// day where it ends. Without sessions the whole day is one session 00:00-24:00.
GroupKey MinuteGroupKey(int32_t time, int32_t n, std::span<const SessionMinutes> sessions);

// The key of a daily bar stamped `time` in calendar bars: the Monday of its ISO week, its month,
// quarter or year.
GroupKey CalendarGroupKey(int32_t time, CalendarPeriod period);

// Groups base bars and keeps, between refreshes, where each group starts: when the stored part
// of the base is unchanged, only the group holding the last stored bar and what follows it are
// combined again.
class BarGroups {
 public:
  // How the groups of a refresh are keyed: `key_of`(base index from 0, bar) -> GroupKey.
  // `stamp_from_key` false stamps each group with its last base bar's Time. `version` of the
  // base's stored bars (none: regroup all) and `tag` (the grouping's parameters, e.g. the
  // sessions) must both equal those of the last refresh for the groups to be kept.
  // `sums` receives each group's Volume and Amount in double, beside `out`.
  template <class KeyOf>
  void Update(std::span<const Bar> base, int32_t stored, std::optional<uint64_t> version,
              uint64_t tag, bool stamp_from_key, KeyOf key_of, std::vector<Bar>& out,
              std::vector<std::pair<double, double>>& sums, int32_t& count);

  void Clear() {
    starts_.clear();
    version_.reset();
  }

 private:
  std::vector<size_t> starts_;  // base index (from 0) of each group's first bar
  std::optional<uint64_t> version_;
  uint64_t tag_ = 0;
  int32_t stored_ = 0;
};

// n-minute bars over a 1-minute or 5-minute series.
class TDuoMin : public SeriesBase<Imin> {
 public:
  // `context` gives the sessions (none: the whole day is one session).
  TDuoMin(int32_t n, std::shared_ptr<Imin> base, std::shared_ptr<IBaseZiLiao> context = nullptr)
      : SeriesBase<Imin>(0.0f, 0),
        period_(n),
        base_(std::move(base)),
        context_(std::move(context)) {}

  int32_t GetPeriod() override { return period_; }
  std::string GetSourceFile() override { return base_ ? base_->GetSourceFile() : std::string(); }
  bool HasSums() override { return true; }
  double GetVolumeSum(int32_t index) override { return Sum(index).first; }
  double GetAmountSum(int32_t index) override { return Sum(index).second; }

 protected:
  void Refresh() override;

 private:
  std::pair<double, double> Sum(int32_t index) {
    return Find(index) != nullptr ? sums_[static_cast<size_t>(index) - 1]
                                  : std::pair<double, double>{GetVolume(index), GetAmount(index)};
  }

  int32_t period_;
  std::shared_ptr<Imin> base_;
  std::shared_ptr<IBaseZiLiao> context_;
  BarGroups groups_;
  std::vector<std::pair<double, double>> sums_;
  std::vector<SessionMinutes> sessions_;
};

// n-day bars, or calendar bars, over the daily series.
class TDuoDay : public DaySeriesBase {
 public:
  TDuoDay(int32_t n, std::shared_ptr<IDayhq> base)
      : DaySeriesBase(0.0f, 0), period_(n), base_(std::move(base)) {}
  TDuoDay(CalendarPeriod calendar, std::shared_ptr<IDayhq> base)
      : DaySeriesBase(0.0f, 0), period_(0), calendar_(calendar), base_(std::move(base)) {}

  // n; 0 for calendar bars, whose groups are no count of days.
  int32_t GetPeriod() override { return period_; }
  std::optional<CalendarPeriod> calendar_period() const { return calendar_; }
  std::string GetSourceFile() override { return base_ ? base_->GetSourceFile() : std::string(); }
  bool HasSums() override { return true; }
  double GetVolumeSum(int32_t index) override { return Sum(index).first; }
  double GetAmountSum(int32_t index) override { return Sum(index).second; }

 protected:
  void Refresh() override;

 private:
  std::pair<double, double> Sum(int32_t index) {
    return Find(index) != nullptr ? sums_[static_cast<size_t>(index) - 1]
                                  : std::pair<double, double>{GetVolume(index), GetAmount(index)};
  }

  int32_t period_;
  std::optional<CalendarPeriod> calendar_;
  std::shared_ptr<IDayhq> base_;
  BarGroups groups_;
  std::vector<std::pair<double, double>> sums_;
};

}  // namespace vavazav::data::bars
