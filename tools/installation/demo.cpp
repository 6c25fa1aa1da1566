/*
 * Invents a repeatable stock installation from a seed and a few sizes. The options are checked and
 * lowered to what the block files can hold, the trading days are laid out backwards from the given
 * date, and each market is then generated in memory and written before the next one starts. Within
 * a stock the daily series comes first; minutes, today's ticks and the finance figures all build
 * on it. Each stock has its own random stream, so neither the number of threads nor their timing
 * changes the result.
 */
#include "tools/installation/demo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/civil_date.h"
#include "platform/text.h"

namespace vavazav::tools::installation {

namespace {

constexpr int32_t kDay = 86400;

// splitmix64: small, fast, and the same numbers on every platform (the standard distributions
// are not). Normal deviates are sums of uniforms, so no library function enters the stream.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // The top 53 bits scaled by 2^-53 fill a double's precision and give 0 up to but not including
  // 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  int64_t Int(int64_t lo, int64_t hi) {  // inclusive
    // Needs hi >= lo; hi = lo - 1 would divide by zero. Int(0, 3) takes the draw modulo 4.
    return lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool Chance(double p) { return Uniform() < p; }
  double Normal() {  // mean 0, deviation 1, within +-3.5
    // Four uniforms have mean 2 and variance 4/12, so the square root of 3 brings the deviation to
    // 1 and the bounds to 2 * 1.732 = 3.46.
    return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * 1.7320508075688772;
  }

 private:
  uint64_t state_;
};

// Derives the seed of a separate stream from two numbers, so that draws for one purpose do not
// shift the draws for another.
uint64_t Mix(uint64_t a, uint64_t b) {
  Random r(a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL));
  return r.Next();
}

double Cents(double price) { return std::floor(price * 100.0 + 0.5) / 100.0; }
// Whole hundreds and at least one of them, so that no bar or tick is without volume: 149 gives
// 100, 150 gives 200, 20 gives 100.
double Lots(double shares) { return std::max(100.0, std::floor(shares / 100.0 + 0.5) * 100.0); }

// Civil dates against days since 1970-01-01, in the demo's int32 days.
int32_t DaysFromCivil(int32_t y, int32_t m, int32_t d) {
  return static_cast<int32_t>(platform::DaysFromCivil(y, m, d));
}

struct Civil {
  int32_t y, m, d;
};
Civil CivilFromDays(int32_t days) {
  const platform::CivilDate c = platform::CivilFromDays(days);
  return {static_cast<int32_t>(c.year), c.month, c.day};
}

// The other application writes finance dates as the digits YYYYMMDD.
int32_t DateNumber(int32_t days) {
  const Civil c = CivilFromDays(days);
  return c.y * 10000 + c.m * 100 + c.d;
}

bool IsWeekday(int32_t days) {
  // days % 7 lies between -6 and 6, so adding 11 keeps the sum positive before 1970 too. Day 0
  // gives 11 % 7 = 4; day 2 gives 13 % 7 = 6, a Saturday.
  const int32_t weekday = ((days % 7) + 11) % 7;  // 1970-01-01 was a Thursday (4); 0 is Sunday
  return weekday >= 1 && weekday <= 5;
}

// Seconds after midnight of the end of trading minute k (1 to 240): 09:31 ... 11:30, 13:01 ...
// 15:00.
int32_t MinuteEnd(int32_t k) { return k <= 120 ? 34200 + 60 * k : 46800 + 60 * (k - 120); }

// Seconds after midnight of continuous-trading second o (1 to 14400): 09:30:01 ... 11:30:00,
// 13:00:01 ... 15:00:00.
int32_t TradingSecond(int32_t o) { return o <= 7200 ? 34200 + o : 46800 + (o - 7200); }

// Generic words whose combinations read like listed companies.
constexpr std::array<const char*, 40> kNameHeads = {
    "华信", "东方", "中科", "金山", "长城", "天宇", "海川", "新华", "宏达", "恒通",
    "瑞丰", "国泰", "安泰", "明德", "永兴", "光明", "南方", "北辰", "西部", "春晖",
    "远洋", "联创", "星河", "嘉禾", "鼎盛", "同德", "红旗", "蓝天", "华夏", "江南",
    "天山", "黄河", "昆仑", "大地", "神州", "中原", "湘江", "银河", "开元", "泰山"};
constexpr std::array<const char*, 40> kNameTails = {
    "科技", "电子", "股份", "实业", "控股", "医药", "能源", "材料", "机械", "传媒",
    "食品", "化工", "电气", "环保", "物流", "地产", "银行", "证券", "汽车", "通信",
    "软件", "光电", "生物", "纺织", "钢铁", "农业", "建设", "电力", "矿业", "航空",
    "智能", "信息", "精密", "新材", "药业", "重工", "水务", "港口", "旅游", "文化"};

// `first` is a plain number whose leading zeros come back in MarketCodes; `room` is the most codes
// the range may give.
struct CodeRange {
  int32_t first, room;
  double share;  // of the market's stocks
};
// SH: 600000.., 601000.., 688001..; SZ: 000001.., 002001.., 300001...
constexpr std::array<CodeRange, 3> kShRanges = {
    {{600000, 1000, 0.45}, {601000, 3000, 0.3}, {688001, 1999, 0.25}}};
constexpr std::array<CodeRange, 3> kSzRanges = {
    {{1, 1999, 0.4}, {2001, 1999, 0.3}, {300001, 1999, 0.3}}};

// Splits n by share, rounded down and capped by room, then hands the remainder to the ranges from
// the first on. For SH and n = 5 the shares 2.25, 1.5 and 1.25 give 2, 1 and 1; the one left goes
// to the first range, so the codes are 600000 to 600002, 601000 and 688001.
std::vector<std::string> MarketCodes(const std::array<CodeRange, 3>& ranges, int32_t n) {
  std::array<int32_t, 3> take{};
  int32_t left = n;
  for (size_t g = 0; g < ranges.size(); ++g) {
    take[g] = std::min(ranges[g].room, static_cast<int32_t>(n * ranges[g].share));
    left -= take[g];
  }
  for (size_t g = 0; g < ranges.size() && left > 0; ++g) {
    const int32_t more = std::min(left, ranges[g].room - take[g]);
    take[g] += more;
    left -= more;
  }
  std::vector<std::string> codes;
  for (size_t g = 0; g < ranges.size(); ++g) {
    for (int32_t k = 0; k < take[g]; ++k) {
      std::string code = std::to_string(ranges[g].first + k);
      // 1 becomes 000001. The ranges stay below 1000000, so the number of zeros cannot go
      // negative.
      codes.push_back(std::string(6 - code.size(), '0') + code);
    }
  }
  return codes;
}

// bonus and rights are new shares per share held; rights_price is paid per new share and dividend
// is received per share held.
struct ExRightsEvent {
  int32_t day;
  float bonus, rights, rights_price, dividend;
};

// One day of the daily series before it is written.
struct Day {
  int32_t day;
  double open, high, low, close, volume, amount, limit_up, limit_down;
};

// Makes one stock from one random stream. The order of the draws is part of the output: a draw
// added, dropped or moved changes everything after it for the same seed. Make sets sigma_, level_
// and base_volume_ before the steps that read them, and those steps must keep their order:
// MakeDays fills days_, MakeMinutes revises its last days, and the quote and the finance figures
// start from its last close.
class StockGenerator {
 public:
  StockGenerator(const DemoOptions& o, int32_t today, const std::vector<int32_t>& trading_days,
                 uint64_t seed)
      : o_(o), today_(today), trading_days_(trading_days), random_(seed) {}

  // `name_gbk` is already in the other application's code page.
  StockData Make(const std::string& code, const std::string& name_gbk) {
    StockData s;
    s.code = code;
    const bool special = random_.Chance(0.03);
    s.name_gbk = (special ? "*ST" : "") + name_gbk;
    sigma_ = random_.Uniform(0.012, 0.032);
    // Between 2 and 200 with cheap stocks more frequent: a draw of 0.25 gives the exponent 0.125
    // and a level of about 3.56.
    level_ = 2.0 * std::pow(100.0, std::pow(random_.Uniform(), 1.5));
    // Cheap stocks trade more shares: the factor is 2 at a level of 6 and 1 at a level of 36.
    base_volume_ = random_.Uniform(4e5, 6e6) * std::sqrt(40.0 / (level_ + 4.0));

    // Recent listings have fewer bars.
    const auto all = static_cast<int32_t>(trading_days_.size());
    int32_t count = all;
    // With 20 days or fewer every stock has them all, and the chance is not even drawn; Int also
    // needs its upper end to be no less than 20.
    if (all > 20 && random_.Chance(0.1)) count = static_cast<int32_t>(random_.Int(20, all));
    // Taken from the end, so a short history still runs up to the newest day.
    const std::vector<int32_t> days(trading_days_.end() - count, trading_days_.end());
    MakeDays(days);
    MakeMinutes(s);
    const double prev_close = days_.empty() ? Cents(level_) : days_.back().close;
    MakeToday(prev_close, s);
    MakeFinance(days.empty() ? today_ : days.front(), s);

    s.day.reserve(days_.size());
    // Converted only now, because MakeMinutes changes high, low, volume and amount in days_. The
    // limits served the walk alone and are not stored.
    for (const Day& d : days_) {
      s.day.push_back(BarData{d.day * kDay,
                              static_cast<float>(d.open),
                              static_cast<float>(d.high),
                              static_cast<float>(d.low),
                              static_cast<float>(d.close),
                              static_cast<float>(d.volume),
                              static_cast<float>(d.amount),
                              {}});
    }
    for (const ExRightsEvent& e : events_) {
      s.ex_rights.push_back({e.day * kDay, e.bonus, e.rights, e.rights_price, e.dividend});
    }
    return s;
  }

 private:
  // A forward random walk of the prices as traded: on an ex-rights day the reference price
  // drops to (close + rights price * rights ratio - dividend) / (1 + bonus + rights), so the
  // bars before the event stay at the old level and only an adjustment joins the series.
  void MakeDays(const std::vector<int32_t>& days) {
    days_.clear();
    events_.clear();
    days_.reserve(days.size());
    const bool has_events = random_.Chance(0.45);
    // SIZE_MAX is an index the loop never reaches, so it stands for no event. A stock with fewer
    // days than the drawn index has none either.
    size_t next_event = has_events ? static_cast<size_t>(random_.Int(60, 700)) : SIZE_MAX;
    double close = Cents(level_ * random_.Uniform(0.7, 1.3));
    for (size_t i = 0; i < days.size(); ++i) {
      double reference = close;
      if (i == next_event && i > 0) {
        reference = ExRights(days[i], close);
        next_event = i + static_cast<size_t>(random_.Int(400, 900));
      }
      Day d{};
      d.day = days[i];
      // The limits are taken from the reference price, not from the last close, so an ex-rights
      // drop does not use up the day's range. A reference of 10.00 gives 11.00 and 9.00.
      d.limit_up = Cents(reference * 1.1);
      d.limit_down = Cents(reference * 0.9);
      // A weak pull towards level_ plus noise: with the reference at half the level, 0.004 * (2 -
      // 1) adds 0.4 percent a day.
      const double r = 0.004 * (level_ / reference - 1.0) + sigma_ * random_.Normal();
      d.close = std::clamp(Cents(reference * (1.0 + r)), d.limit_down, d.limit_up);
      d.open = std::clamp(Cents(reference * (1.0 + 0.3 * sigma_ * random_.Normal())), d.limit_down,
                          d.limit_up);
      // The factors for high and low are at least 1 and at most 1 and are applied to the outer of
      // open and close, so low <= open, close <= high holds after rounding and clamping too.
      d.high = std::min(d.limit_up, Cents(std::max(d.open, d.close) *
                                          (1.0 + 0.4 * sigma_ * std::abs(random_.Normal()))));
      d.low = std::max(d.limit_down, Cents(std::min(d.open, d.close) *
                                           (1.0 - 0.4 * sigma_ * std::abs(random_.Normal()))));
      // Large moves bring volume: a change of 5 percent multiplies it by 1 + 8 * 0.05 = 1.4.
      d.volume = Lots(base_volume_ * (1.0 + 8.0 * std::abs(r)) * random_.Uniform(0.6, 1.4));
      d.amount = std::floor(d.volume * (d.open + d.high + d.low + d.close) / 4.0);
      days_.push_back(d);
      close = d.close;
    }
  }

  // Draws one event, records it in events_ and returns the reference price for that day. Half of
  // the events are cash only, three in ten bonus shares (half of those with cash as well), the
  // rest rights issues. It also moves level_ and base_volume_, which steer all later days.
  double ExRights(int32_t day, double close) {
    ExRightsEvent e{day, 0, 0, 0, 0};
    const double kind = random_.Uniform();
    if (kind < 0.5) {
      // The floor of one cent keeps the event from being empty: half a percent of a price below
      // 1.00 would round to zero.
      e.dividend = static_cast<float>(std::max(0.01, Cents(close * random_.Uniform(0.005, 0.04))));
    } else if (kind < 0.8) {
      constexpr std::array<float, 4> kBonus = {0.2f, 0.3f, 0.5f, 1.0f};
      e.bonus = kBonus[static_cast<size_t>(random_.Int(0, 3))];
      if (random_.Chance(0.5))
        e.dividend = static_cast<float>(Cents(close * random_.Uniform(0.005, 0.02)));
    } else {
      constexpr std::array<float, 3> kRights = {0.1f, 0.2f, 0.3f};
      e.rights = kRights[static_cast<size_t>(random_.Int(0, 2))];
      e.rights_price = static_cast<float>(Cents(close * random_.Uniform(0.5, 0.8)));
    }
    events_.push_back(e);
    // The same arithmetic as the viewer's adjustment, so that the adjusted series runs on.
    double reference;
    if (e.bonus == 0 && e.rights == 0) {
      reference = close - e.dividend;
    } else {
      // f is the net cash paid in per share held. A close of 10 with 0.2 rights at 6 gives f = 1.2
      // and 11.2 / 1.2 = 9.33; a bonus of 1 alone halves the price to 5.
      const double f = double{e.rights_price} * e.rights - e.dividend;
      reference = (close + f) / (double{e.rights} + 1 + e.bonus);
    }
    // Prices stay within the usual levels after a split, volumes within what a float counts.
    level_ = std::clamp(level_ * std::sqrt(reference / close), 2.0, 200.0);
    // More shares after the event mean more volume: a fall from 10 to 5 doubles it, up to the cap.
    base_volume_ = std::min(base_volume_ * close / reference, 1.5e7);
    return Cents(reference);
  }

  // 1-minute bars of the last min1_days trading days and 5-minute bars of the last min5_days,
  // from one path per day that runs from the day's open to its close; the day's high, low,
  // volume and amount are made to agree with the minutes.
  void MakeMinutes(StockData& s) {
    // One path serves both bar sizes, so the loop covers the longer span, cut to the days there
    // are.
    const size_t wanted = static_cast<size_t>(std::max(o_.min1_days, o_.min5_days));
    const size_t n = std::min(wanted, days_.size());
    s.min1.reserve(std::min<size_t>(n, static_cast<size_t>(o_.min1_days)) * 240);
    s.min5.reserve(std::min<size_t>(n, static_cast<size_t>(o_.min5_days)) * 48);
    std::array<double, 241> path{};
    std::array<BarData, 240> minutes{};
    // `back` counts down from the oldest day to 1, the newest, so bars are appended in time order.
    for (size_t back = n; back >= 1; --back) {
      Day& d = days_[days_.size() - back];
      // Independent steps add up with the square root of their number, so 240 of them spread by
      // 0.8 of a day's deviation: sigma_ 0.02 and an open of 10 give about 0.0103 a minute.
      const double step = sigma_ * d.open / std::sqrt(240.0) * 0.8;
      double walk = 0;
      std::array<double, 241> w{};
      for (int k = 1; k <= 240; ++k) w[k] = walk += step * random_.Normal();
      for (int k = 0; k <= 240; ++k) {
        // Subtracting the matching share of the final value pins the walk to 0 at both ends, so
        // whatever the noise, the path starts at the day's open and ends at its close.
        const double bridge = w[k] - w[240] * k / 240.0;
        path[k] = std::clamp(Cents(d.open + (d.close - d.open) * k / 240.0 + bridge), d.limit_down,
                             d.limit_up);
      }
      // Set outright, so that the last minute closes on the day's close without any rounding
      // difference.
      path[240] = d.close;
      // The path knows nothing of the high and low MakeDays drew, so these and the totals are
      // rebuilt from the minutes. d refers into days_, and the change reaches the daily bar.
      d.high = d.low = d.open;
      d.volume = d.amount = 0;
      for (int k = 1; k <= 240; ++k) {
        // Each minute opens at the close of the one before, so there are no gaps within a day, not
        // even over noon.
        const double open = path[k - 1], close = path[k];
        const double wiggle = 0.15 * step * std::abs(random_.Normal());
        const double high = std::min(d.limit_up, Cents(std::max(open, close) + wiggle));
        const double low = std::max(d.limit_down, Cents(std::min(open, close) - wiggle));
        // u runs from about -1 to 1, which makes the volume factor about 1.8 at the ends and 0.6
        // in the middle. It averages about 1, so the minutes add up to roughly base_volume_.
        const double u = (k - 120.5) / 120.0;  // busier at the open and the close
        const double volume =
            Lots(base_volume_ / 240.0 * (0.6 + 1.2 * u * u) * random_.Uniform(0.5, 1.5));
        const double amount = std::floor(volume * (open + high + low + close) / 4.0);
        minutes[k - 1] = BarData{d.day * kDay + MinuteEnd(k), static_cast<float>(open),
                                 static_cast<float>(high),    static_cast<float>(low),
                                 static_cast<float>(close),   static_cast<float>(volume),
                                 static_cast<float>(amount),  {}};
        d.high = std::max(d.high, high);
        d.low = std::min(d.low, low);
        d.volume += volume;
        d.amount += amount;
      }
      // A day can lie in one span only: with min1_days 5 and min5_days 20, the day at back = 10
      // gives 5-minute bars alone.
      if (back <= static_cast<size_t>(o_.min1_days))
        s.min1.insert(s.min1.end(), minutes.begin(), minutes.end());
      if (back <= static_cast<size_t>(o_.min5_days)) {
        for (size_t b = 0; b < 48; ++b) {
          // Starts as a copy of the first minute, whose open it keeps. Close and time come from
          // the fifth, so the first bar of the day carries 09:35.
          BarData five = minutes[5 * b];
          five.volume = five.amount = 0;
          for (size_t k = 5 * b; k < 5 * b + 5; ++k) {
            five.high = std::max(five.high, minutes[k].high);
            five.low = std::min(five.low, minutes[k].low);
            five.volume += minutes[k].volume;
            five.amount += minutes[k].amount;
          }
          five.close = minutes[5 * b + 4].close;
          five.time = minutes[5 * b + 4].time;
          s.min5.push_back(five);
        }
      }
    }
  }

  // Today's ticks from the call auction at 09:25 to the close at 15:00, and the quote they end in.
  void MakeToday(double prev_close, StockData& s) {
    const int32_t midnight = today_ * kDay;
    const double limit_up = Cents(prev_close * 1.1), limit_down = Cents(prev_close * 0.9);
    const int32_t n = o_.ticks;
    s.ticks.reserve(static_cast<size_t>(n));
    QuoteData& q = s.quote;
    q.precision = 2;
    q.prev_close = static_cast<float>(prev_close);
    q.limit_up = static_cast<float>(limit_up);
    q.limit_down = static_cast<float>(limit_down);

    // The walk runs on unrounded prices: steps of a cheap stock are below a cent.
    double walk =
        std::clamp(prev_close * (1.0 + 0.3 * sigma_ * random_.Normal()), limit_down, limit_up);
    double price = Cents(walk);
    // std::max(n, 1) matters for n = 0, which gets this far before it returns below.
    const double tick_step = sigma_ * prev_close / std::sqrt(std::max(n, 1)) * 1.2;
    // The pull towards level_ from MakeDays, spread over the day's ticks.
    const double drift = 0.004 * (level_ / prev_close - 1.0) * prev_close / std::max(n, 1);
    double volume = 0, amount = 0, inside = 0, outside = 0, high = price, low = price;
    int32_t trades = 0;
    TickData last{};
    for (int32_t k = 0; k < n; ++k) {
      TickData t{};
      double current;
      // The auction does not move the walk, so the starting price becomes the first tick and the
      // day's open.
      if (k == 0) {
        t.time = midnight + 33900;  // 09:25:00, the call auction
        current = Lots(base_volume_ * random_.Uniform(0.005, 0.03));
      } else {
        // Jitter moves a tick back by less than half a spacing, so times never run backwards. The
        // last has none: (n - 1) * 14400 / (n - 1) is 14400, or 15:00:00. With n = 1 this branch
        // is not reached, so n - 1 is never zero here.
        const double jitter = k == n - 1 ? 0.0 : random_.Uniform(0.0, 0.5);
        // Ticks spread over the 14400 seconds of trading; the last at 15:00:00.
        t.time = midnight +
                 TradingSecond(static_cast<int32_t>(std::floor((k - jitter) * 14400.0 / (n - 1))));
        walk = std::clamp(walk + drift + tick_step * random_.Normal(), limit_down, limit_up);
        price = Cents(walk);
        current = Lots(base_volume_ / n * random_.Uniform(0.2, 1.8));
      }
      // One draw serves the small choices of a tick: side, scale, trade count, level gaps.
      uint64_t bits = random_.Next();
      // Cuts the lowest `width` bits off and moves the rest down. A tick uses 1 + 5 + 5 + 3 + 20 =
      // 34 of the 64 bits; a further choice must fit into what is left.
      auto take = [&bits](int width) {
        const auto v = static_cast<uint32_t>(bits & ((1u << width) - 1));
        bits >>= width;
        return v;
      };
      const bool buy = take(1) != 0;
      const bool fine = take(5) < 2;  // offsets in tenths of a cent, 1 in 16
      // The flag holds both side and scale. The quote below tells the scale from 128 and 192
      // alone, so the two places must change together.
      t.flags = buy ? (fine ? 224 : 128) : (fine ? 0 : 192);
      volume += current;
      amount += std::floor(current * price);
      (buy ? outside : inside) += current;
      const auto count = static_cast<int32_t>(1 + take(5) + take(3));
      trades += count;
      // Split into the low 12 bits and the rest. Counts here run from 1 to 39, so the high part is
      // 0.
      t.trade_count_high = static_cast<uint8_t>(count >> 12);
      t.trade_count_low = static_cast<uint16_t>(count & 0xFFF);
      t.price = static_cast<float>(price);
      // A tick holds the day's running totals; the volume of the single tick goes only into the
      // quote's current_volume.
      t.volume = static_cast<float>(volume);
      t.amount = static_cast<float>(amount);
      int32_t bid = 0, ask = 0;
      const int scale = fine ? 10 : 1;
      uint64_t sizes = random_.Next();
      uint64_t more_sizes = random_.Next();
      // Each call uses 12 bits and gives 100 to 30000, which fits 16 signed bits and is never 0. A
      // word shifted down to zero is replaced by the second one; two words cover the ten calls a
      // tick can make.
      auto size = [&] {
        if (sizes == 0) std::swap(sizes, more_sizes);
        const auto v = static_cast<int16_t>(100 * (1 + (sizes & 0xFFF) % 300));
        sizes >>= 12;
        return v;
      };
      // Each level lies one or two cents beyond the last, so the fifth is at most 10 cents away
      // and its offset at most 100 in tenths, within a signed byte. The 1e-9 in the limit tests
      // lets a quote exactly at the limit pass despite rounding.
      for (size_t level = 0; level < 5; ++level) {
        bid += 1 + (take(2) == 0 ? 1 : 0);
        ask += 1 + (take(2) == 0 ? 1 : 0);
        // No quotes beyond the day's limits: the side is empty there.
        if (price - bid / 100.0 >= limit_down - 1e-9) {
          t.bid_offset[level] = static_cast<int8_t>(-bid * scale);
          t.bid_volume[level] = size();
        }
        if (price + ask / 100.0 <= limit_up + 1e-9) {
          t.ask_offset[level] = static_cast<int8_t>(ask * scale);
          t.ask_volume[level] = size();
        }
      }
      high = std::max(high, price);
      low = std::min(low, price);
      s.ticks.push_back(t);
      last = t;
      q.current_volume = static_cast<float>(current);
    }
    // Without ticks the quote shows the previous close at 09:25; the limits were already set
    // above.
    if (n == 0) {
      q.time = midnight + 33900;
      q.open = q.high = q.low = q.close = static_cast<float>(prev_close);
      return;
    }
    q.time = midnight + 54000 + static_cast<int32_t>(random_.Int(1, 30));  // 15:00:xx
    q.open = s.ticks.front().price;
    q.high = static_cast<float>(high);
    q.low = static_cast<float>(low);
    q.close = last.price;
    q.volume = last.volume;
    q.amount = last.amount;
    // An offset of -20 is 0.02 below the price on a tick in tenths of a cent; on a tick in cents,
    // -2 is the same distance.
    const double divisor = (last.flags == 128 || last.flags == 192) ? 100.0 : 1000.0;
    for (size_t level = 0; level < 5; ++level) {
      // Volume 0 marks an empty level, since size() never returns it; the quote's level is then
      // left untouched.
      if (last.bid_volume[level] != 0) {
        q.bid_price[level] = static_cast<float>(last.price + last.bid_offset[level] / divisor);
        q.bid_volume[level] = last.bid_volume[level];
      }
      if (last.ask_volume[level] != 0) {
        q.ask_price[level] = static_cast<float>(last.price + last.ask_offset[level] / divisor);
        q.ask_volume[level] = last.ask_volume[level];
      }
    }
    q.trade_count = trades;
    q.inside_volume = static_cast<float>(inside);
    q.outside_volume = static_cast<float>(outside);
  }

  // The last quarterly report before today, in 10 000 yuan and 10 000 shares, ratios in percent.
  void MakeFinance(int32_t first_day, StockData& s) {
    FinanceData& f = s.finance;
    const Civil now = CivilFromDays(today_);
    // Reports come out within a month of the quarter's end.
    int32_t quarter_end = 0;
    constexpr std::array<std::pair<int32_t, int32_t>, 4> kEnds = {
        {{12, 31}, {9, 30}, {6, 30}, {3, 31}}};
    // Goes back from the current year and takes the first quarter end at least 31 days past; kEnds
    // starts with December so that the first match is the latest. On 2024-04-20 the end of March
    // is only 20 days ago, so 2023-12-31 is taken. 0 can mean not found because 1970-01-01 ends no
    // quarter.
    for (int32_t y = now.y; quarter_end == 0; --y) {
      for (const auto& [month, day] : kEnds) {
        const int32_t end = DaysFromCivil(y, month, day);
        if (end <= today_ - 31) {
          quarter_end = end;
          break;
        }
      }
    }
    f.report_date = DateNumber(quarter_end);
    f.update_date =
        DateNumber(std::min(today_ - 1, quarter_end + static_cast<int32_t>(random_.Int(20, 30))));
    // A stock with the whole history was listed some time before it.
    const bool whole = trading_days_.empty() || first_day == trading_days_.front();
    // A shortened series begins on its listing day, so its first bar gives the date as it is.
    const int32_t listing = first_day - (whole ? static_cast<int32_t>(random_.Int(30, 9000)) : 0);
    f.listing_date = DateNumber(std::max(listing, DaysFromCivil(1990, 12, 19)));

    const double price = days_.empty() ? level_ : days_.back().close;
    const int32_t quarter = (CivilFromDays(quarter_end).m + 2) / 3;
    const double shares = Cents(random_.Uniform(5000, 400000));
    const bool loss = random_.Chance(0.1);
    // A price divided by 8 to 60 gives a year's earnings, scaled to the quarters elapsed: price
    // 20, divisor 20 and the second quarter give 0.50.
    const double eps = (loss ? -1.0 : 1.0) * price / random_.Uniform(8, 60) * quarter / 4.0;
    const double net_profit = eps * shares;
    const double naps = price / random_.Uniform(0.8, 6.0);
    const double equity = naps * shares;
    const double equity_ratio = random_.Uniform(0.3, 0.8);
    // The balance is worked out from equity upwards, so that assets equal liabilities plus equity.
    const double assets = equity / equity_ratio;
    const double liabilities = assets - equity;
    const double current_liabilities = liabilities * random_.Uniform(0.5, 0.9);
    const double total_profit = net_profit / random_.Uniform(0.75, 0.85);
    const double non_operating = std::abs(total_profit) * random_.Uniform(-0.02, 0.04);
    const double operating_profit = total_profit - non_operating;
    const double gross_margin = loss ? random_.Uniform(2, 15) : random_.Uniform(10, 60);
    // A profit fixes gross profit at 1.2 to 1.8 times operating profit, and the margin then gives
    // revenue: 100 * 1.5 / 0.30 = 500. A loss would make that negative, so revenue is taken from
    // the assets instead.
    const double revenue =
        loss ? assets * random_.Uniform(0.2, 0.8)
             : operating_profit * random_.Uniform(1.2, 1.8) / (gross_margin / 100);
    const double ocf =
        std::abs(net_profit) * random_.Uniform(0.3, 1.8) * (random_.Chance(0.15) ? -1 : 1);
    const double icf = -assets * random_.Uniform(0.01, 0.08);
    const double fcf = assets * random_.Uniform(-0.05, 0.05);
    const double capital_reserve = equity * random_.Uniform(0.1, 0.4);
    const double undistributed = equity * random_.Uniform(0.05, 0.4);
    const double unrestricted = shares * (random_.Chance(0.7) ? 1.0 : random_.Uniform(0.6, 0.95));
    const double overseas = random_.Chance(0.04) ? unrestricted * random_.Uniform(0.1, 0.3) : 0;
    const double restricted = shares - unrestricted;
    const double state_legal = restricted * random_.Uniform(0, 0.5);
    const double domestic_legal = (restricted - state_legal) * random_.Uniform(0, 0.8);
    // The remainder, so that the three holdings add up to the restricted shares.
    const double natural = restricted - state_legal - domestic_legal;

    // The position decides which figure a value is, so entries must keep their places, zeros
    // included. The draws among them run in the order written, as a braced list guarantees.
    const std::array<double, 48> figures = {eps,
                                            naps,
                                            net_profit / equity * 100,
                                            ocf / shares,
                                            capital_reserve / shares,
                                            undistributed / shares,
                                            equity_ratio * 100,
                                            random_.Uniform(-60, 120),
                                            random_.Uniform(-30, 60),
                                            gross_margin,
                                            naps * random_.Uniform(0.97, 1.0),
                                            assets,
                                            assets * random_.Uniform(0.3, 0.6),
                                            assets * random_.Uniform(0.1, 0.3),
                                            assets * random_.Uniform(0.01, 0.08),
                                            current_liabilities,
                                            liabilities - current_liabilities,
                                            liabilities,
                                            equity,
                                            capital_reserve,
                                            ocf,
                                            icf,
                                            fcf,
                                            ocf + icf + fcf,
                                            revenue,
                                            revenue * gross_margin / 100,
                                            operating_profit,
                                            operating_profit * random_.Uniform(0, 0.1),
                                            non_operating,
                                            total_profit,
                                            net_profit,
                                            undistributed,
                                            shares,
                                            unrestricted,
                                            unrestricted - overseas,
                                            0,
                                            overseas,
                                            0,
                                            restricted,
                                            0,
                                            state_legal,
                                            domestic_legal,
                                            natural,
                                            0,
                                            0,
                                            0,
                                            0,
                                            0};
    for (size_t k = 0; k < figures.size(); ++k) {
      f.figures[k] = static_cast<float>(std::floor(figures[k] * 10000.0 + 0.5) / 10000.0);
    }
  }

  // Held by reference: the options and the trading days must outlive the generator. The worker
  // threads share both and only read them.
  const DemoOptions& o_;
  int32_t today_;
  const std::vector<int32_t>& trading_days_;
  Random random_;
  double sigma_ = 0, level_ = 0, base_volume_ = 0;
  std::vector<Day> days_;
  std::vector<ExRightsEvent> events_;
};

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::invalid_argument(what);
}

}  // namespace

std::optional<int32_t> DaysFromIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int32_t parts[3] = {0, 0, 0};
  const size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int p = 0; p < 3; ++p) {
    for (size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      parts[p] = parts[p] * 10 + (text[i] - '0');
    }
  }
  const int32_t days = DaysFromCivil(parts[0], parts[1], parts[2]);
  // Converting back exposes dates that do not exist: no day number comes back as February 30, so
  // 2023-02-30 fails the comparison.
  const Civil back = CivilFromDays(days);
  if (parts[0] < 1971 || back.y != parts[0] || back.m != parts[1] || back.d != parts[2]) {
    return std::nullopt;
  }
  return days;
}

DemoOptions FitDemoOptions(const DemoOptions& requested, std::vector<std::string>* notes) {
  const DemoOptions& r = requested;
  Check(DaysFromIsoDate(r.today).has_value(), "the date must be YYYY-MM-DD: " + r.today);
  Check(r.stocks >= 0 && r.stocks <= kMaxDemoStocks, "stocks must lie in 0 to 5999");
  Check(r.days >= 0 && r.days <= kMaxDemoDays, "days must lie in 0 to 6400");
  Check(r.ticks >= 0 && r.ticks <= kMaxDemoTicks, "ticks must lie in 0 to 5900");
  Check(r.min1_days >= 0 && r.min1_days <= kMaxDemoMin1Days, "min1 days must lie in 0 to 53");
  Check(r.min5_days >= 0 && r.min5_days <= kMaxDemoMin5Days, "min5 days must lie in 0 to 133");
  DemoOptions o = r;
  // With no stocks nothing has to fit, and room would divide by zero.
  if (o.stocks == 0) return o;
  // Records per stock that the block numbers 0 to 32767 leave room for, after the index.
  auto room = [&](int32_t block_size, int32_t per_block) {
    const int64_t index_end = kBlockFileHeaderSize + kIndexEntrySize * o.stocks;
    const int64_t first_free =
        std::max<int64_t>(0, (index_end - kDataStart + block_size - 1) / block_size);
    // Divided before multiplying, because a block belongs to one stock: 32768 / 3000 is 10 whole
    // blocks each, or 2560 daily bars at 256 to a block. first_free follows the same rule as in
    // BuildBlockFile.
    return static_cast<int32_t>((32768 - first_free) / o.stocks * per_block);
  };
  // Lowers a value instead of refusing it. For 3000 stocks, 10 blocks of 512 hold 5120 one-minute
  // bars, and 5120 / 240 leaves 21 days.
  auto fit = [&](int32_t& value, int32_t records_each, int32_t room_records, const char* what) {
    const int32_t most = room_records / records_each;
    if (value <= most) return;
    if (notes) {
      notes->push_back(std::string(what) + ": " + std::to_string(value) + " per stock do not fit " +
                       "the 32768 blocks of a file for " + std::to_string(o.stocks) + " stocks; " +
                       std::to_string(most) + " written");
    }
    value = most;
  };
  fit(o.days, 1, room(kDayBlockSize, 256), "daily bars");
  fit(o.ticks, 1, room(kReportBlockSize, 236), "ticks");
  fit(o.min1_days, 240, room(kMin1BlockSize, 512), "days of 1-minute bars");
  fit(o.min5_days, 48, room(kMinBlockSize, 256), "days of 5-minute bars");
  return o;
}

WrittenInstallation WriteDemoInstallation(const DemoOptions& requested, const std::string& prefix) {
  // Fitted here as well, so a caller that skipped it still gets sizes that fit. This also checks
  // the date, and so `today` can be dereferenced below.
  const DemoOptions o = FitDemoOptions(requested, nullptr);
  const std::optional<int32_t> today = DaysFromIsoDate(o.today);

  std::vector<int32_t> trading_days;
  // Counts back from yesterday; today has ticks and a quote but no daily bar. Only weekends are
  // skipped.
  for (int32_t d = *today - 1; static_cast<int32_t>(trading_days.size()) < o.days; --d) {
    if (IsWeekday(d)) trading_days.push_back(d);
  }
  // Before the reversal the oldest day is at the back, and a positive one keeps every bar time
  // above zero.
  Check(trading_days.empty() || trading_days.back() > 0, "the date leaves no room for the days");
  std::reverse(trading_days.begin(), trading_days.end());

  struct Market {
    const char* name;
    const std::array<CodeRange, 3>* ranges;
  };
  const std::array<Market, 2> markets = {{{"SH", &kShRanges}, {"SZ", &kSzRanges}}};

  // The registry and the folders first; then one market at a time, so that only one market's
  // records are in memory.
  Installation described;
  for (const Market& m : markets) {
    MarketData market;
    market.name = m.name;
    market.omit_files = {market.info_name, market.day_name, market.min_name, market.min1_name,
                         "Report.dat"};
    described.markets.push_back(std::move(market));
  }
  const WrittenInstallation w = WriteInstallation(described, prefix);

  // GBK is stateless, so a name's bytes are its words' bytes one after the other.
  std::array<std::string, kNameHeads.size()> heads;
  std::array<std::string, kNameTails.size()> tails;
  for (size_t i = 0; i < heads.size(); ++i) heads[i] = platform::Utf8ToCp936(kNameHeads[i]);
  for (size_t i = 0; i < tails.size(); ++i) tails[i] = platform::Utf8ToCp936(kNameTails[i]);
  Random names(Mix(o.seed, 0xC0DE));
  std::vector<size_t> order(heads.size() * tails.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A Fisher-Yates shuffle of all 1600 pairs of head and tail: each place from the end down swaps
  // with one at or before it.
  for (size_t i = order.size() - 1; i > 0; --i) {
    std::swap(order[i], order[static_cast<size_t>(names.Int(0, static_cast<int64_t>(i)))]);
  }
  // Runs on across both markets, so a name comes up again only after 1600 stocks.
  size_t next_name = 0;

  for (size_t m = 0; m < markets.size(); ++m) {
    MarketData market;
    market.name = markets[m].name;
    // 1152 and then steps of 1024: 1152 stocks give 1152, 1153 give 2176.
    market.capacity = 1152 + 1024 * ((std::max(o.stocks, 1152) - 1152 + 1023) / 1024);
    Random stamps(Mix(o.seed, 0x5747 + m));
    market.info_stamp = static_cast<int32_t>(stamps.Int(1, 1 << 30));
    market.report_stamp = static_cast<int32_t>(stamps.Int(1, 1 << 30));
    market.day_stamp = static_cast<int32_t>(stamps.Int(1, 1 << 30));
    market.min_stamp = static_cast<int32_t>(stamps.Int(1, 1 << 30));
    market.min1_stamp = static_cast<int32_t>(stamps.Int(1, 1 << 30));
    const std::vector<std::string> codes = MarketCodes(*markets[m].ranges, o.stocks);
    std::vector<std::string> stock_names(codes.size());
    for (std::string& name : stock_names) {
      const size_t combo = order[next_name++ % order.size()];
      // Pair 85 is head 2 and tail 5.
      name = heads[combo / tails.size()] + tails[combo % tails.size()];
    }

    // Every stock draws from its own generator, so that threads change nothing in the output.
    market.stocks.resize(codes.size());
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4);
    std::vector<std::thread> threads;
    // An exception leaving a thread would end the program, so each worker keeps its own here. It
    // is rethrown only after all threads are joined, since destroying a running one would also end
    // the program.
    std::vector<std::exception_ptr> errors(workers);
    for (size_t t = 0; t < workers; ++t) {
      threads.emplace_back([&, t] {
        try {
          for (size_t i = t; i < codes.size(); i += workers) {
            // The factor is far larger than the number of stocks, so no two stocks of the two
            // markets share the second number given to Mix.
            StockGenerator generator(o, *today, trading_days, Mix(o.seed, (m + 1) * 1000003 + i));
            market.stocks[i] = generator.Make(codes[i], stock_names[i]);
          }
        } catch (...) {
          errors[t] = std::current_exception();
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    for (const std::exception_ptr& error : errors) {
      if (error) std::rethrow_exception(error);
    }
    WriteMarketFiles(market, w.market_dir(market.name));
  }
  return w;
}

}  // namespace vavazav::tools::installation
