// The bar series over a written installation. Goals (Release, median):
//   daily, 6,400 stored bars and 20 ex-rights records, switch on: the first GetCount under 1 ms,
//   a second GetCount with nothing changed under 20 us;
//   1-minute, 12,800 stored bars plus today's bars from 5,900 ticks: GetCount under 1 ms;
//   15-minute bars from 12,800 1-minute bars and weekly bars from 6,400 daily bars: the first
//   GetCount under 1 ms, a repeated one under 20 us;
//   backward adjustment of 6,400 bars with 20 records under 1 ms.
// The counter "reads" is the number of file reads per GetCount.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "data/bars/chu_quan_adjust.h"
#include "data/bars/series.h"
#include "data/ivek.h"
#include "data/readers.h"
#include "platform/file_stream.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"

namespace vavazav::data {
namespace {

constexpr int32_t kOneDay = 86400;
constexpr int32_t kToday = 1709251200;  // 2024-03-01
constexpr int kDailyBars = 6400;        // 25 blocks of 256
constexpr int kMinuteBars = 12800;      // 25 blocks of 512
constexpr int kTicks = 5900;            // 25 blocks of 236
constexpr int kExRights = 20;

constexpr int32_t At(int32_t day, int32_t h, int32_t m, int32_t s = 0) {
  return day + h * 3600 + m * 60 + s;
}

// One market with one stock holding full series, written and opened once.
struct Opened {
  Opened() {
    test::StockData stock;
    stock.code = "000001";
    const int32_t first_day = kToday - kDailyBars * kOneDay;
    for (int i = 0; i < kDailyBars; ++i) {
      test::BarData b;
      b.time = first_day + i * kOneDay;
      b.open = 10.0f + static_cast<float>(i % 50) / 10;
      b.high = b.open + 0.3f;
      b.low = b.open - 0.2f;
      b.close = b.open + 0.1f;
      b.volume = 1e6f;
      b.amount = 1e7f;
      stock.day.push_back(b);
    }
    for (int j = 0; j < kExRights; ++j) {
      // Spread over the history: early bars see all records, late bars few.
      const int32_t date = first_day + (j + 1) * (kDailyBars / (kExRights + 1)) * kOneDay;
      stock.ex_rights.push_back(
          test::ExRightsData{date, j % 2 ? 0.1f : 0.0f, j % 3 ? 0.0f : 0.2f, 5.0f, 0.05f});
    }
    // 240 one-minute bars a day for the 53 and a third days before today.
    for (int i = 0; i < kMinuteBars; ++i) {
      const int32_t day = kToday - (kMinuteBars / 240 + 1 - i / 240) * kOneDay;
      const int m = i % 240;
      test::BarData b;
      b.time = m < 120 ? At(day, 9, 31 + m) : At(day, 13, 1 + (m - 120));
      b.open = b.high = b.low = b.close = 10.0f + static_cast<float>(m) / 100;
      b.volume = 1000.0f;
      b.amount = 10000.0f;
      stock.min1.push_back(b);
    }
    // Today's ticks every two seconds through both sessions.
    for (int i = 0; i < kTicks; ++i) {
      const int half = kTicks / 2;
      test::TickData t;
      t.time = i < half ? At(kToday, 9, 30) + 2 * i : At(kToday, 13, 0) + 2 * (i - half);
      t.price = 10.0f + static_cast<float>(i % 100) / 100;
      t.volume = 100.0f * static_cast<float>(i + 1);
      t.amount = 1000.0f * static_cast<float>(i + 1);
      stock.ticks.push_back(t);
    }
    stock.quote.time = At(kToday, 10, 0);
    stock.quote.close = 11.0f;
    // The same bars without ticks: the multi-period series over bases whose refresh is cheap.
    test::StockData quiet = stock;
    quiet.code = "000002";
    quiet.ticks.clear();
    test::MarketData market;
    market.capacity = 4;
    market.stocks = {stock, quiet};
    test::Installation described;
    described.markets = {market};
    root = test::OpenCatalog(test::WriteInstallation(described, dir.path()));
    this->stock = root->FindStock("SZ000001");
    context = root->FindMarket("SZ")->GetContext();
    this->stock->SetChuQuanEnabled(true);
  }

  test::TempDir dir;
  std::shared_ptr<IZongLi> root;
  std::shared_ptr<IGuPiao> stock;
  std::shared_ptr<IBaseZiLiao> context;
};

Opened& TheInstallation() {
  static Opened installation;
  return installation;
}

void CountReads(benchmark::State& state, uint64_t before) {
  state.counters["reads"] =
      benchmark::Counter(static_cast<double>(platform::FileStream::TotalReadCalls() - before),
                         benchmark::Counter::kAvgIterations);
}

// A fresh series each time: index entry, 6,400 records in 25 reads, the adjustment with 20
// records, the quote and today's bar. The creation (the index search) is not timed.
void BM_DailyFirstCount(benchmark::State& state) {
  Opened& in = TheInstallation();
  uint64_t reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto series = CreateDayhq(in.context, "000001", in.stock->GetHq0(), in.stock->GetChuQuan());
    const uint64_t before = platform::FileStream::TotalReadCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(series->GetCount());
    state.PauseTiming();
    reads += platform::FileStream::TotalReadCalls() - before;
    series.reset();
    state.ResumeTiming();
  }
  state.counters["reads"] =
      benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
  state.counters["bars"] = static_cast<double>(kDailyBars + 1);
}
BENCHMARK(BM_DailyFirstCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Nothing changed: the entry's count, the switch and the quote's 152 bytes.
void BM_DailySecondCount(benchmark::State& state) {
  Opened& in = TheInstallation();
  auto series = CreateDayhq(in.context, "000001", in.stock->GetHq0(), in.stock->GetChuQuan());
  if (series->GetCount() != kDailyBars + 1) state.SkipWithError("unexpected daily count");
  const uint64_t before = platform::FileStream::TotalReadCalls();
  for (auto _ : state) benchmark::DoNotOptimize(series->GetCount());
  CountReads(state, before);
}
BENCHMARK(BM_DailySecondCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Stored bars unchanged: every GetCount rebuilds today's bars from all 5,900 ticks.
void BM_Min1Count(benchmark::State& state) {
  Opened& in = TheInstallation();
  auto series = in.stock->GetMin(1);
  const int32_t count = series->GetCount();
  if (count <= kMinuteBars) state.SkipWithError("no bars of today");
  const uint64_t before = platform::FileStream::TotalReadCalls();
  for (auto _ : state) benchmark::DoNotOptimize(series->GetCount());
  CountReads(state, before);
  state.counters["bars"] = static_cast<double>(count);
}
BENCHMARK(BM_Min1Count)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A fresh 1-minute series: 12,800 records in 25 reads, their adjustment, and today's bars.
void BM_Min1FirstCount(benchmark::State& state) {
  Opened& in = TheInstallation();
  for (auto _ : state) {
    state.PauseTiming();
    auto series = CreateMin(in.context, "000001", 1, in.stock->GetFenBi(), in.stock->GetChuQuan());
    state.ResumeTiming();
    benchmark::DoNotOptimize(series->GetCount());
    state.PauseTiming();
    series.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Min1FirstCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// What a stock shown for the first time pays: a fresh tick reader too, so the 5,900 ticks are
// loaded (25 reads) before today's bars are built from them.
void BM_Min1FirstCountFreshTicks(benchmark::State& state) {
  Opened& in = TheInstallation();
  uint64_t reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto ticks = CreateFenBi(in.context, "000001");
    auto series = CreateMin(in.context, "000001", 1, ticks, in.stock->GetChuQuan());
    const uint64_t before = platform::FileStream::TotalReadCalls();
    state.ResumeTiming();
    benchmark::DoNotOptimize(series->GetCount());
    state.PauseTiming();
    reads += platform::FileStream::TotalReadCalls() - before;
    series.reset();
    ticks.reset();
    state.ResumeTiming();
  }
  state.counters["reads"] =
      benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Min1FirstCountFreshTicks)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A fresh 15-minute series over a fresh 1-minute series: 12,800 records read and adjusted, then
// combined into 15-minute bars.
void BM_Min15FirstCount(benchmark::State& state) {
  Opened& in = TheInstallation();
  const auto quiet = in.root->FindStock("SZ000002");
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto base = CreateMin(in.context, "000002", 1, quiet->GetFenBi(), quiet->GetChuQuan());
    auto series = CreateDuoMin(15, base, in.context);
    state.ResumeTiming();
    benchmark::DoNotOptimize(count = series->GetCount());
    state.PauseTiming();
    series.reset();
    base.reset();
    state.ResumeTiming();
  }
  if (count < kMinuteBars / 15) state.SkipWithError("unexpected 15-minute count");
  state.counters["bars"] = static_cast<double>(count);
}
BENCHMARK(BM_Min15FirstCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Nothing changed: the base's refresh, then only the last group is combined again.
void BM_Min15RepeatCount(benchmark::State& state) {
  Opened& in = TheInstallation();
  const auto quiet = in.root->FindStock("SZ000002");
  auto series = CreateDuoMin(15, quiet->GetMin(1), in.context);
  if (series->GetCount() < kMinuteBars / 15) state.SkipWithError("unexpected 15-minute count");
  const uint64_t before = platform::FileStream::TotalReadCalls();
  for (auto _ : state) benchmark::DoNotOptimize(series->GetCount());
  CountReads(state, before);
}
BENCHMARK(BM_Min15RepeatCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A fresh weekly series over a fresh daily series: 6,400 records read and adjusted, today's bar,
// then combined by ISO week.
void BM_WeekFirstCount(benchmark::State& state) {
  Opened& in = TheInstallation();
  const auto quiet = in.root->FindStock("SZ000002");
  int32_t count = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto base = CreateDayhq(in.context, "000002", quiet->GetHq0(), quiet->GetChuQuan());
    auto series = CreateCalendarDay(CalendarPeriod::kWeek, base);
    state.ResumeTiming();
    benchmark::DoNotOptimize(count = series->GetCount());
    state.PauseTiming();
    series.reset();
    base.reset();
    state.ResumeTiming();
  }
  state.counters["bars"] = static_cast<double>(count);
}
BENCHMARK(BM_WeekFirstCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// Nothing changed: the daily series' refresh (entry, switch, quote), then today's week again.
void BM_WeekRepeatCount(benchmark::State& state) {
  Opened& in = TheInstallation();
  const auto quiet = in.root->FindStock("SZ000002");
  auto series = quiet->GetCalendarSeries(CalendarPeriod::kWeek);
  if (series->GetCount() < kDailyBars / 7) state.SkipWithError("unexpected weekly count");
  const uint64_t before = platform::FileStream::TotalReadCalls();
  for (auto _ : state) benchmark::DoNotOptimize(series->GetCount());
  CountReads(state, before);
}
BENCHMARK(BM_WeekRepeatCount)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The backward step alone: 6,400 daily bars, 20 records.
void BM_BackwardAdjust(benchmark::State& state) {
  Opened& in = TheInstallation();
  in.stock->SetChuQuanMode(AdjustMode::kNone);
  auto day = CreateDayhq(in.context, "000001", in.stock->GetHq0(), in.stock->GetChuQuan());
  std::vector<bars::Bar> raw;
  const int32_t n = day->GetCount();
  for (int32_t i = 1; i <= n && i <= kDailyBars; ++i) {
    bars::Bar b;
    b.Time = day->GetTime(i);
    b.Open = day->GetOpen(i);
    b.High = day->GetHigh(i);
    b.Low = day->GetLow(i);
    b.Close = day->GetClose(i);
    raw.push_back(b);
  }
  const std::vector<bars::ExRightsRecord> records =
      bars::TakeExRightsRecords(in.stock->GetChuQuan().get());
  in.stock->SetChuQuanEnabled(true);
  if (raw.size() != kDailyBars || records.size() != kExRights) state.SkipWithError("bad fixture");
  std::vector<bars::Bar> bars = raw;
  for (auto _ : state) {
    state.PauseTiming();
    bars = raw;
    state.ResumeTiming();
    bars::AdjustBarsBackward(bars, records);
    benchmark::DoNotOptimize(bars.data());
  }
}
BENCHMARK(BM_BackwardAdjust)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A fresh daily series in backward mode: read, adjusted backward, today's bar adjusted too.
void BM_DailyFirstCountBackward(benchmark::State& state) {
  Opened& in = TheInstallation();
  in.stock->SetChuQuanMode(AdjustMode::kBackward);
  for (auto _ : state) {
    state.PauseTiming();
    auto series = CreateDayhq(in.context, "000001", in.stock->GetHq0(), in.stock->GetChuQuan());
    state.ResumeTiming();
    benchmark::DoNotOptimize(series->GetCount());
    state.PauseTiming();
    series.reset();
    state.ResumeTiming();
  }
  in.stock->SetChuQuanMode(AdjustMode::kForward);
}
BENCHMARK(BM_DailyFirstCountBackward)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace
}  // namespace vavazav::data

BENCHMARK_MAIN();
