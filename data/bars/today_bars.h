#pragma once

// Today's minute bars from the day's ticks: the trading day is cut into intervals of P minutes
// along the market's sessions, the ticks are laid into them, and one bar per interval follows
// the stored bars.

#include <cstdint>
#include <vector>

#include "data/bars/series.h"
#include "data/ivek.h"
#include "data/store/records.h"

namespace vavazav::data::bars {

using store::SessionWindow;

// The context's windows of sessions 1 to GetSessionCount (element 0 is session 1).
std::vector<SessionWindow> ReadSessionWindows(IBaseZiLiao& context);

// Computes the windows of the trading day of time stamp `t1` from the session times (hours * 100
// + minutes) and stores them in the context: a session whose open is past its close ends on the
// next day, a session opening before the previous close opens on the next day, and when `t1` is
// not inside the day's windows they are moved one day back (the day began on the previous
// calendar day). Arithmetic is done in 64 bits and stored as the 32-bit stamps of the context.
void ComputeSessionWindows(IBaseZiLiao& context, int32_t t1);

// The interval (lo, hi] being filled and its session (1-based).
struct BarInterval {
  int64_t lo = 0;
  int64_t hi = 0;
  int32_t session = 1;
};

// Moves the interval on by one bar of `period` minutes: the session's last bar reaches to its
// WindowEnd, and past that the next session's first bar begins. False when the trading day has
// no further session.
bool Advance(BarInterval& interval, const std::vector<SessionWindow>& windows, int32_t period);

// The most intervals one build may pass: the windows of a trading day span 86400 seconds, so sane
// session times never need more than 86400 / (60 * period) intervals plus one per session; twice
// that bounds the work (and the bars made) when the session times are garbage.
int32_t TodayAdvanceLimit(int32_t period, int32_t sessions);

// Appends today's bars after the first `stored` bars of `bars` and returns the series' count:
// `stored` plus the bars made, or `stored` when no bar can be made (no ticks, a first tick at time
// 0, no sessions, a period below 1, stored bars that already end with the day's close, a tick
// past the last session, or session times so broken that the day does not end). `capacity` (bars
// of P minutes in a trading day) is computed when it is 0 and kept by the series. `bars` is at
// least stored + capacity long afterwards and grows further when more bars are made.
int32_t BuildTodayBars(IBaseZiLiao& context, IFenBi& ticks, int32_t period, int32_t stored,
                       std::vector<Bar>& bars, int32_t& capacity);

}  // namespace vavazav::data::bars
