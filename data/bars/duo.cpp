/*
 * Merges the bars of a base series into longer ones. A refresh first asks the base for its count,
 * which brings the base up to date, then views its bars in place or copies them, and BarGroups
 * joins neighbours whose keys are equal. Merged bars, double sums and group starts survive between
 * refreshes, so groups lying wholly in unchanged stored bars are not made again.
 */
#include "data/bars/duo.h"

#include <algorithm>
#include <utility>

#include "data/readers.h"
#include "platform/civil_date.h"

namespace vavazav::data::bars {

namespace {

constexpr int64_t kMinutesPerDay = 1440;

// C++ division truncates toward zero, so an inexact quotient of operands with opposite signs is
// lowered by one: -1 / 86400 is 0, but the floor is -1, the day before 1970.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// ceil(a / n) for n >= 1.
int64_t CeilDiv(int64_t a, int64_t n) { return -FloorDiv(-a, n); }

bool CrossesMidnight(const SessionMinutes& s) { return s.open > s.close; }

// The bars of the base as of its last refresh; a base of another make is copied through its
// interface.
struct BaseBars {
  // Views either the base's own bars or `copy` below, so it must not outlive this struct or the
  // base's next refresh.
  std::span<const Bar> bars;
  int32_t stored = 0;
  std::optional<uint64_t> version;
  std::vector<Bar> copy;
};

void ReadBase(Imin& base, BaseBars& out) {
  // Must come before ValidBars, whose span and stored count are valid only after this call.
  const int32_t count = base.GetCount();
  if (const auto* source = dynamic_cast<const BarSource*>(&base)) {
    out.bars = source->ValidBars();
    out.stored = source->StoredBarCount();
    out.version = source->StoredVersion();
    return;
  }
  // Only daily bases have tail bytes; for others Tail stays zero. A copied base also leaves
  // `version` empty, so all its groups are made again at every refresh.
  auto* day = dynamic_cast<IDayhq*>(&base);
  out.copy.resize(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 1; i <= count; ++i) {
    Bar& bar = out.copy[static_cast<size_t>(i) - 1];
    bar.Time = base.GetTime(i);
    bar.Open = base.GetOpen(i);
    bar.High = base.GetHigh(i);
    bar.Low = base.GetLow(i);
    bar.Close = base.GetClose(i);
    bar.Volume = base.GetVolume(i);
    bar.Amount = base.GetAmount(i);
    if (day != nullptr) {
      bar.Tail[0] = day->GetTailByte0(i);
      bar.Tail[1] = day->GetTailByte1(i);
    }
  }
  out.bars = out.copy;
}

}  // namespace

GroupKey MinuteGroupKey(int32_t time, int32_t n, std::span<const SessionMinutes> sessions) {
  int64_t day = FloorDiv(time, kSecondsPerDay) * kSecondsPerDay;
  int64_t tau = CeilDiv(time - day, 60);  // 0 to 1440
  SessionMinutes session{0, kMinutesPerDay};
  int64_t index = 0;
  bool found = false;
  for (size_t i = 0; i < sessions.size() && !found; ++i) {
    const SessionMinutes& s = sessions[i];
    if (CrossesMidnight(s) && (tau >= s.open || tau <= s.close)) {
      session = s;
      index = static_cast<int64_t>(i);
      found = true;
    }
  }
  for (size_t i = 0; i < sessions.size() && !found; ++i) {
    const SessionMinutes& s = sessions[i];
    if (!CrossesMidnight(s) && s.close >= tau) {
      session = s;
      index = static_cast<int64_t>(i);
      found = true;
    }
  }
  // A bar later than every close joins the last session, and the clamp to the close below puts it
  // in that session's last group.
  if (!found && !sessions.empty()) {
    session = sessions.back();
    index = static_cast<int64_t>(sessions.size()) - 1;
  }
  if (CrossesMidnight(session)) {
    // For 21:00-02:30 (1260 to 150), a bar at 01:00 has tau 60, which becomes 1500 on the previous
    // day; the close becomes 1590. With n = 30, k is 8 and the stamp is 01:00 again.
    if (tau < session.open && tau <= session.close) {
      // After midnight: the session opened on the previous calendar day.
      tau += kMinutesPerDay;
      day -= kSecondsPerDay;
    }
    session.close += kMinutesPerDay;
  }
  // With n = 5 and an open at 570, tau 571 to 575 give k = 1 and end 575, while 576 gives k = 2.
  // The maximum keeps a bar at or before the open in the first group.
  const int64_t k = std::max<int64_t>(1, CeilDiv(tau - session.open, n));
  const int64_t end = std::min(session.open + k * n, session.close);
  // The shift by 40 bits keeps equal k of different sessions apart.
  return GroupKey{day, index * (int64_t{1} << 40) + k, static_cast<int32_t>(day + end * 60)};
}

GroupKey CalendarGroupKey(int32_t time, CalendarPeriod period) {
  const int64_t days = FloorDiv(time, kSecondsPerDay);
  // The second remainder handles days before 1970: day -4, a Sunday, gives -1, then 6, hence
  // Monday -10.
  if (period == CalendarPeriod::kWeek) {
    // 1970-01-01 was a Thursday: the Monday of its week is day -3.
    return GroupKey{days - (((days + 3) % 7) + 7) % 7, 0, 0};
  }
  const platform::CivilDate date = platform::CivilFromDays(days);
  const int64_t year = date.year;
  const int64_t month = date.month;
  switch (period) {
    case CalendarPeriod::kMonth:
      return GroupKey{year * 12 + month - 1, 0, 0};
    case CalendarPeriod::kQuarter:
      return GroupKey{year * 4 + (month - 1) / 3, 0, 0};
    default:
      return GroupKey{year, 0, 0};
  }
}

// Expects `out`, `sums` and `count` as the last call left them, because kept groups are not
// written again.
template <class KeyOf>
void BarGroups::Update(std::span<const Bar> base, int32_t stored, std::optional<uint64_t> version,
                       uint64_t tag, bool stamp_from_key, KeyOf key_of, std::vector<Bar>& out,
                       std::vector<std::pair<double, double>>& sums, int32_t& count) {
  stored = std::clamp<int32_t>(stored, 0, static_cast<int32_t>(base.size()));
  // The groups before the one holding the last stored bar lie wholly in the stored bars: when
  // these are unchanged, so are those groups.
  size_t group = 0;
  if (version && version_ == version && tag_ == tag && stored_ == stored && stored > 0 &&
      !starts_.empty()) {
    // Finds the group holding the last stored bar: with starts 0, 5, 10 and 12 stored bars, the
    // search for 11 gives group 2, so merging resumes at bar 10.
    const auto it =
        std::upper_bound(starts_.begin(), starts_.end(), static_cast<size_t>(stored - 1));
    group = static_cast<size_t>(it - starts_.begin()) - 1;
    group = std::min(group, static_cast<size_t>(std::max(count, 0)));
  }
  // Read before `starts_` is cut, since the resize drops this entry.
  const size_t from = group < starts_.size() ? starts_[group] : 0;
  if (group == 0) starts_.clear();
  starts_.resize(group);

  size_t made = group;
  GroupKey key;
  double volume = 0, amount = 0;
  const auto finish = [&] {
    Bar& bar = out[made - 1];
    bar.Volume = static_cast<float>(volume);
    bar.Amount = static_cast<float>(amount);
    sums[made - 1] = {volume, amount};
  };
  for (size_t i = from; i < base.size(); ++i) {
    const Bar& b = base[i];
    const GroupKey k = key_of(i, b);
    // The first test is needed because `key` is still all zeros, which equals the real key of the
    // first n-day group; without it that bar would be merged into a group not yet opened.
    if (made == group || !k.SameGroup(key)) {
      if (made > group) finish();
      // The vectors only grow; entries past `count` may be left from an earlier refresh.
      if (made >= out.size()) out.resize(made + 1);
      if (made >= sums.size()) sums.resize(made + 1);
      Bar& bar = out[made++];
      bar = b;
      if (stamp_from_key) bar.Time = k.stamp;
      volume = b.Volume;
      amount = b.Amount;
      key = k;
      starts_.push_back(i);
      continue;
    }
    Bar& bar = out[made - 1];
    if (b.High > bar.High) bar.High = b.High;
    if (b.Low < bar.Low) bar.Low = b.Low;
    bar.Close = b.Close;
    bar.Tail = b.Tail;
    if (!stamp_from_key) bar.Time = b.Time;
    volume += b.Volume;
    amount += b.Amount;
  }
  // Closes the last group, which no following bar has closed; an empty base has none.
  if (made > group) finish();
  count = static_cast<int32_t>(made);
  // When the caller dropped the version, the empty one is saved, so the next refresh regroups
  // everything too.
  version_ = version;
  tag_ = tag;
  stored_ = stored;
}

void TDuoMin::Refresh() {
  // A period below 1 would divide by zero in the key.
  if (base_ == nullptr || period_ < 1) {
    count_ = 0;
    groups_.Clear();
    return;
  }
  BaseBars base;
  ReadBase(*base_, base);
  std::vector<SessionMinutes> sessions;
  if (context_ != nullptr) {
    const int32_t n = context_->GetSessionCount();
    for (int32_t i = 1; i <= n; ++i) {
      sessions.push_back({platform::MinutesOfHhmm(context_->GetOpenTime(i)),
                          platform::MinutesOfHhmm(context_->GetCloseTime(i))});
    }
  }
  // Other sessions move every group: all are made again.
  if (sessions != sessions_) base.version.reset();
  // Stored before the span is taken, because the key function reads the sessions through it during
  // Update.
  sessions_ = std::move(sessions);
  const int32_t n = period_;
  const std::span<const SessionMinutes> s = sessions_;
  groups_.Update(
      base.bars, base.stored, base.version, 0, /*stamp_from_key=*/true,
      [n, s](size_t, const Bar& bar) { return MinuteGroupKey(bar.Time, n, s); }, bars_, sums_,
      count_);
}

void TDuoDay::Refresh() {
  if (base_ == nullptr || (!calendar_ && period_ < 1)) {
    count_ = 0;
    groups_.Clear();
    return;
  }
  BaseBars base;
  ReadBase(*base_, base);
  if (calendar_) {
    const CalendarPeriod period = *calendar_;
    groups_.Update(
        base.bars, base.stored, base.version, static_cast<uint64_t>(period),
        /*stamp_from_key=*/false,
        [period](size_t, const Bar& bar) { return CalendarGroupKey(bar.Time, period); }, bars_,
        sums_, count_);
    return;
  }
  const int64_t n = period_;
  groups_.Update(
      base.bars, base.stored, base.version, 0, /*stamp_from_key=*/false,
      [n](size_t i, const Bar&) {
        // With n = 5, bars 0 to 4 share key 0 and bar 5 starts the next group; the newest group
        // may hold fewer than n bars.
        return GroupKey{static_cast<int64_t>(i) / n, 0, 0};
      },
      bars_, sums_, count_);
}

}  // namespace vavazav::data::bars

namespace vavazav::data {

std::shared_ptr<IDayhq> CreateDuoDay(int32_t n, std::shared_ptr<IDayhq> base) {
  return std::make_shared<bars::TDuoDay>(n, std::move(base));
}

std::shared_ptr<IDayhq> CreateCalendarDay(CalendarPeriod period, std::shared_ptr<IDayhq> base) {
  return std::make_shared<bars::TDuoDay>(period, std::move(base));
}

std::shared_ptr<Imin> CreateDuoMin(int32_t n, std::shared_ptr<Imin> base,
                                   std::shared_ptr<IBaseZiLiao> context) {
  return std::make_shared<bars::TDuoMin>(n, std::move(base), std::move(context));
}

}  // namespace vavazav::data
