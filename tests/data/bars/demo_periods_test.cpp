// Every multi-period bar over the demo installation equals the combination of the base bars it
// stands for, grouped as defined independently here (calendar through std::chrono), in every
// adjustment mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/bars/series.h"
#include "data/ivek.h"
#include "tests/data/bars/fakes.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"

namespace vavazav::test {
namespace {

using data::AdjustMode;
using data::CalendarPeriod;
using data::bars::Bar;

struct Session {
  int64_t open, close;  // minutes of the day
};

// Groups of consecutive equal keys; `stamp` gives the bar's time (nothing: the last base bar's).
struct Keyed {
  // Compared as a whole, element by element; the parts only need to differ between neighbouring
  // groups.
  std::vector<int64_t> key;
  int32_t stamp;
};

template <class KeyOf>
std::vector<Bar> Combine(const std::vector<Bar>& base, KeyOf key_of, bool stamp_from_key) {
  std::vector<Bar> out;
  std::vector<int64_t> last_key;
  // Summed in double and rounded to float once per group. Adding in float would round at every
  // step and could miss the series' result by a bit, which the exact comparison would report.
  double volume = 0, amount = 0;
  for (size_t i = 0; i < base.size(); ++i) {
    const Keyed k = key_of(i, base[i]);
    // Only the previous bar's key counts, so a key that returns after another one starts a new
    // group.
    if (out.empty() || k.key != last_key) {
      if (!out.empty()) {
        out.back().Volume = static_cast<float>(volume);
        out.back().Amount = static_cast<float>(amount);
      }
      // The copy supplies the group's open and the starting values for high and low. Its sizes are
      // replaced when the group ends.
      out.push_back(base[i]);
      volume = amount = 0;
      last_key = k.key;
    }
    Bar& g = out.back();
    g.High = std::max(g.High, base[i].High);
    g.Low = std::min(g.Low, base[i].Low);
    g.Close = base[i].Close;
    g.Time = stamp_from_key ? k.stamp : base[i].Time;
    volume += base[i].Volume;
    amount += base[i].Amount;
  }
  // The last group has no following key change to store its sums.
  if (!out.empty()) {
    out.back().Volume = static_cast<float>(volume);
    out.back().Amount = static_cast<float>(amount);
  }
  return out;
}

Keyed CalendarKey(const Bar& bar, CalendarPeriod period) {
  using namespace std::chrono;
  // The date is taken from the stamp directly, without any time zone shift.
  const sys_days day = floor<days>(sys_seconds(seconds(bar.Time)));
  const year_month_day ymd(day);
  const int64_t y = static_cast<int>(ymd.year());
  const int64_t m = static_cast<unsigned>(ymd.month());
  switch (period) {
    case CalendarPeriod::kWeek:
      // The key is the day number of the week's Monday. Weekday subtraction gives 0 to 6, so a
      // Sunday goes back six days, and a week across the year end stays whole.
      return {{(day - (weekday(day) - Monday)).time_since_epoch().count()}, 0};
    case CalendarPeriod::kMonth:
      return {{y, m}, 0};
    case CalendarPeriod::kQuarter:
      // January to March give 0, April gives 1; the year keeps equal quarters of different years
      // apart.
      return {{y, (m - 1) / 3}, 0};
    case CalendarPeriod::kYear:
      return {{y}, 0};
  }
  return {{}, 0};
}

// The n-minute key as the issue of these bars states it (no session crosses midnight here).
Keyed MinuteKey(const Bar& bar, int64_t n, const std::vector<Session>& sessions) {
  const int64_t day = bar.Time / 86400 * 86400;
  // Rounded up, so a bar one second past 09:45 counts as minute 586 and falls into the next
  // interval.
  const int64_t tau = static_cast<int64_t>(std::ceil((bar.Time % 86400) / 60.0));
  size_t i = 0;
  while (i + 1 < sessions.size() && sessions[i].close < tau) ++i;
  // The first session that closes at or after the bar, so a stamp in the break belongs to the
  // session after it. A bar after the last close stays with the last session.
  const Session s = sessions[i];
  // Intervals count from 1, and the lower bound puts bars at or before the open into the first.
  // With n = 15 and the open at 570, minute 571 gives k = 1 and an end of 585, which is 09:45.
  const int64_t k =
      std::max<int64_t>(1, static_cast<int64_t>(std::ceil(static_cast<double>(tau - s.open) / n)));
  // The session's last interval is cut at the close: with n = 45 the third would end at 705 but
  // stops at 690, which is 11:30.
  const int64_t e = std::min(s.open + k * n, s.close);
  return {{day, static_cast<int64_t>(i), k}, static_cast<int32_t>(day + e * 60)};
}

TEST(DemoPeriodsTest, EveryBarIsTheCombinationOfItsBaseBars) {
  TempDir dir;
  DemoOptions options;
  options.stocks = 4;
  options.days = 400;
  options.ticks = 600;
  options.min1_days = 3;
  options.min5_days = 6;
  const auto root = OpenCatalog(WriteDemoInstallation(options, dir.path()));
  ASSERT_NE(root, nullptr);
  int checked = 0;
  for (int32_t mi = 0; mi < root->GetMarketCount(); ++mi) {
    const auto market = root->GetMarket(mi);
    const auto context = market->GetContext();
    std::vector<Session> sessions;
    for (int32_t i = 1; i <= context->GetSessionCount(); ++i) {
      const int64_t o = context->GetOpenTime(i), c = context->GetCloseTime(i);
      // Session times come as HHMM numbers: 930 becomes 9 * 60 + 30 = 570.
      sessions.push_back({o / 100 * 60 + o % 100, c / 100 * 60 + c % 100});
    }
    // MinuteKey indexes the sessions without checking, so an empty list must stop the test here.
    ASSERT_FALSE(sessions.empty());
    for (int32_t slot = 0; slot < market->GetStockCount(); ++slot) {
      const auto stock = market->GetStock(slot);
      SCOPED_TRACE(market->GetName() + stock->GetCode());
      for (AdjustMode mode : {AdjustMode::kNone, AdjustMode::kForward, AdjustMode::kBackward}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Set before any bars are fetched, so the base bars and the combined ones are in the same
        // adjustment mode.
        stock->SetChuQuanMode(mode);
        const std::vector<Bar> day = BarsOf(*stock->GetDayhq(1));
        for (int32_t n : {2, 5, 22}) {
          SCOPED_TRACE(n);
          // Groups count from the oldest bar, so with n = 5 bars 0 to 4 share key 0 and only the
          // newest group can be shorter.
          EXPECT_EQ(BarsOf(*stock->GetDayhq(n)), Combine(
                                                     day,
                                                     [n](size_t i, const Bar&) {
                                                       return Keyed{{int64_t(i) / n}, 0};
                                                     },
                                                     false));
        }
        for (CalendarPeriod p : {CalendarPeriod::kWeek, CalendarPeriod::kMonth,
                                 CalendarPeriod::kQuarter, CalendarPeriod::kYear}) {
          SCOPED_TRACE(static_cast<int>(p));
          EXPECT_EQ(BarsOf(*stock->GetCalendarSeries(p)),
                    Combine(
                        day, [p](size_t, const Bar& b) { return CalendarKey(b, p); }, false));
        }
        const std::vector<Bar> one = BarsOf(*stock->GetMin(1));
        const std::vector<Bar> five = BarsOf(*stock->GetMin(5));
        for (int32_t n : {2, 7, 15, 30, 45, 60}) {
          SCOPED_TRACE(n);
          // Multiples of five are combined from the 5-minute bars, the others from the 1-minute
          // bars. The two bases cover different numbers of days, so the wrong one would give other
          // groups.
          const std::vector<Bar>& base = n % 5 == 0 ? five : one;
          const std::vector<Bar> expected = Combine(
              base, [&](size_t, const Bar& b) { return MinuteKey(b, n, sessions); }, true);
          EXPECT_EQ(BarsOf(*stock->GetMin(n)), expected);
          checked += static_cast<int>(expected.size());
        }
      }
    }
  }
  // Two empty series compare equal, so this makes sure the loops really compared bars.
  EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace vavazav::test
