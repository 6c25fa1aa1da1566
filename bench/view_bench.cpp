// Filling the grid: presenter plus grid, without painting. Goal: 6,400 daily bars and 5,900 ticks
// each under 15 ms median in Release. Measured over in-memory readers (presenter and grid alone)
// and over the real readers of a written installation, loaded once before the timing as the
// window's second presentation finds them.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "tests/view/fakes.h"
#include "view/chart_request.h"
#include "view/live_watch.h"
#include "view/presenters.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::view {
namespace {

constexpr char kKey[] = "SZ000001";

class ByteCount : public TextMeasurer {
 public:
  int TextWidth(std::string_view utf8) override { return static_cast<int>(utf8.size()); }
};

std::shared_ptr<test::FakeTicks> MakeTicks(int n) {
  std::vector<test::TickValues> ticks;
  ticks.reserve(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    test::TickValues t;
    t.time = 1704153600 + 9 * 3600 + k;  // 2024-01-02 from 09:00:00 on, a tick a second
    t.trade_count = k * 3;
    t.price = 10.23f + 0.01f * static_cast<float>(k % 100);
    t.current_volume = static_cast<float>(k % 500);
    t.buy = k % 2 == 0;
    for (int j = 0; j < 5; ++j) {
      t.ask_price[j] = t.price + 0.01f * static_cast<float>(j + 1);
      t.bid_price[j] = t.price - 0.01f * static_cast<float>(j + 1);
      t.ask_volume[j] = static_cast<float>(100 * j + k % 77);
      t.bid_volume[j] = static_cast<float>(100 * j + k % 91);
    }
    t.volume = 150.0f * static_cast<float>(k);
    t.amount = 1534.5f * static_cast<float>(k);
    ticks.push_back(std::move(t));
  }
  auto fake = std::make_shared<test::FakeTicks>(nullptr, std::move(ticks));
  fake->SetLogIndexed(false);
  return fake;
}

std::shared_ptr<test::FakeBars> MakeBars(int n) {
  std::vector<test::BarValues> bars;
  bars.reserve(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    test::BarValues b;
    b.time_text = platform::DateTimeText(platform::EpochToDateTime(631152000 + k * 86400),
                                         platform::IsoFormats());
    b.open = 10.37f + 0.01f * static_cast<float>(k % 300);
    b.high = b.open * 1.05f;
    b.low = b.open * 0.97f;
    b.close = b.open * 1.01f;
    b.volume = 12345.0f * static_cast<float>(k % 1000);
    b.amount = b.volume * b.close;
    bars.push_back(std::move(b));
  }
  auto fake = std::make_shared<test::FakeBars>(nullptr, std::move(bars));
  fake->SetLogIndexed(false);
  return fake;
}

struct Setup {
  std::shared_ptr<test::FakeStock> stock;
  std::shared_ptr<test::FakeCatalog> catalog;
};

Setup MakeSetup() {
  Setup s;
  s.stock = std::make_shared<test::FakeStock>(nullptr, "平安银行");
  s.catalog = std::make_shared<test::FakeCatalog>(nullptr, kKey, s.stock);
  return s;
}

// The window's grid is reused from one presentation to the next.
void BM_TicksIntoGrid(benchmark::State& state) {
  Setup s = MakeSetup();
  s.stock->ticks = MakeTicks(static_cast<int>(state.range(0)));
  ByteCount measurer;
  StringGrid grid(&measurer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PresentTicks(kKey, grid, s.catalog));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TicksIntoGrid)->Arg(5900)->Unit(benchmark::kMillisecond);

void BM_DailyBarsIntoGrid(benchmark::State& state) {
  Setup s = MakeSetup();
  s.stock->bars = MakeBars(static_cast<int>(state.range(0)));
  ByteCount measurer;
  StringGrid grid(&measurer);
  for (auto _ : state) {
    benchmark::DoNotOptimize(PresentBars(kKey, grid, s.catalog, true, 1, true));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DailyBarsIntoGrid)->Arg(6400)->Unit(benchmark::kMillisecond);

// The window empties its grid before every presentation; the cells keep their storage.
void BM_DailyBarsIntoClearedGrid(benchmark::State& state) {
  Setup s = MakeSetup();
  s.stock->bars = MakeBars(static_cast<int>(state.range(0)));
  ByteCount measurer;
  StringGrid grid(&measurer);
  for (auto _ : state) {
    grid.Clear();
    benchmark::DoNotOptimize(PresentBars(kKey, grid, s.catalog, true, 1, true));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DailyBarsIntoClearedGrid)->Arg(6400)->Unit(benchmark::kMillisecond);

void BM_TicksIntoClearedGrid(benchmark::State& state) {
  Setup s = MakeSetup();
  s.stock->ticks = MakeTicks(static_cast<int>(state.range(0)));
  ByteCount measurer;
  StringGrid grid(&measurer);
  for (auto _ : state) {
    grid.Clear();
    benchmark::DoNotOptimize(PresentTicks(kKey, grid, s.catalog));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TicksIntoClearedGrid)->Arg(5900)->Unit(benchmark::kMillisecond);

// The first presentation into a fresh grid, where every row is allocated.
void BM_TicksIntoFreshGrid(benchmark::State& state) {
  Setup s = MakeSetup();
  s.stock->ticks = MakeTicks(static_cast<int>(state.range(0)));
  ByteCount measurer;
  for (auto _ : state) {
    StringGrid grid(&measurer);
    benchmark::DoNotOptimize(PresentTicks(kKey, grid, s.catalog));
  }
}
BENCHMARK(BM_TicksIntoFreshGrid)->Arg(5900)->Arg(13000)->Unit(benchmark::kMillisecond);

// One stock with the most daily bars and ticks an index entry can address.
test::Installation BigStock() {
  test::StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  constexpr int32_t kFirstDay = 631152000;  // 1990-01-01
  for (int k = 0; k < 6400; ++k) {
    test::BarData b;
    b.time = kFirstDay + k * 86400;
    b.open = 10.37f + 0.01f * static_cast<float>(k % 300);
    b.high = b.open * 1.05f;
    b.low = b.open * 0.97f;
    b.close = b.open * 1.01f;
    b.volume = 12345.0f * static_cast<float>(k % 1000);
    b.amount = b.volume * b.close;
    s.day.push_back(b);
  }
  s.quote.time = s.day.back().time + 15 * 3600;  // the last stored day: no bar of today added
  const int32_t open = s.day.back().time + 9 * 3600 + 30 * 60;
  // 240 one-minute bars a day for the 53 and a third days before the day of the ticks.
  for (int k = 0; k < 12800; ++k) {
    const int32_t day = s.day.back().time - (12800 / 240 + 1 - k / 240) * 86400;
    const int m = k % 240;
    test::BarData b;
    b.time = day + (m < 120 ? 9 * 3600 + (31 + m) * 60 : 13 * 3600 + (1 + m - 120) * 60);
    b.open = b.high = b.low = b.close = 10.0f + static_cast<float>(m) / 100;
    b.volume = 1000.0f;
    b.amount = 10000.0f;
    s.min1.push_back(b);
  }
  // The most records the count byte's area holds.
  for (int k = 0; k < 96; ++k) {
    s.ex_rights.push_back(test::ExRightsData{kFirstDay + 60 * k * 86400, 0.1f, 0.0f, 0.0f,
                                             0.01f * static_cast<float>(k % 7)});
  }
  s.finance.update_date = 20240101;
  s.finance.report_date = 20231231;
  s.finance.listing_date = 19910403;
  for (size_t k = 0; k < s.finance.figures.size(); ++k) {
    s.finance.figures[k] = 1234.5f * static_cast<float>(k + 1);
  }
  for (int k = 0; k < 5900; ++k) {
    test::TickData t;
    t.time = open + k * 3;
    t.price = 10.23f + 0.01f * static_cast<float>(k % 100);
    t.volume = 150.0f * static_cast<float>(k + 1);
    t.amount = 1534.5f * static_cast<float>(k + 1);
    t.trade_count_low = static_cast<uint16_t>(k * 3);
    t.flags = k % 2 ? 128 : 192;
    for (size_t j = 0; j < 5; ++j) {
      t.bid_volume[j] = static_cast<int16_t>(100 * j + k % 91);
      t.ask_volume[j] = static_cast<int16_t>(100 * j + k % 77);
      t.bid_offset[j] = static_cast<int8_t>(-1 - static_cast<int>(j));
      t.ask_offset[j] = static_cast<int8_t>(1 + j);
    }
    s.ticks.push_back(t);
  }
  test::MarketData sz;
  sz.stocks = {s};
  test::Installation described;
  described.markets = {sz};
  return described;
}

// Written once per run; the folder goes at exit, after the catalog that reads it.
struct Written {
  Written() { catalog = test::OpenCatalog(test::WriteInstallation(BigStock(), dir.path() + "/p")); }
  test::TempDir dir;
  std::shared_ptr<data::IZongLi> catalog;
};

Written& SampleInstallation() {
  static Written written;
  return written;
}

void BM_RealTicksIntoGrid(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  ByteCount measurer;
  StringGrid grid(&measurer);
  PresentTicks(kKey, grid, catalog);  // loads the ticks
  if (grid.RowCount() != 5901) state.SkipWithError("the ticks did not load");
  for (auto _ : state) {
    benchmark::DoNotOptimize(PresentTicks(kKey, grid, catalog));
  }
}
BENCHMARK(BM_RealTicksIntoGrid)->Unit(benchmark::kMillisecond);

void BM_RealDailyBarsIntoGrid(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  ByteCount measurer;
  StringGrid grid(&measurer);
  PresentBars(kKey, grid, catalog, true, 1, false);  // loads the bars
  if (grid.RowCount() != 6401) state.SkipWithError("the bars did not load");
  for (auto _ : state) {
    benchmark::DoNotOptimize(PresentBars(kKey, grid, catalog, true, 1, false));
  }
}
BENCHMARK(BM_RealDailyBarsIntoGrid)->Unit(benchmark::kMillisecond);

// The largest bar grid: 12,800 stored 1-minute bars and today's bars from 5,900 ticks. Every
// GetCount rebuilds today's bars from the ticks, so this includes that work.
void BM_RealMinuteBarsIntoGrid(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  ByteCount measurer;
  StringGrid grid(&measurer);
  PresentBars(kKey, grid, catalog, false, 1, false);  // loads the bars and the ticks
  if (grid.RowCount() <= 12801) state.SkipWithError("the minute bars did not load");
  for (auto _ : state) {
    benchmark::DoNotOptimize(PresentBars(kKey, grid, catalog, false, 1, false));
  }
  state.counters["rows"] = grid.RowCount();
}
BENCHMARK(BM_RealMinuteBarsIntoGrid)->Unit(benchmark::kMillisecond);

// The small grids, at their only size (quote 2 x 36, finance 2 x 52) or their largest (96
// ex-rights records). Each presentation reads its block again, as the window does.
void BM_RealQuoteIntoGrid(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  ByteCount measurer;
  StringGrid grid(&measurer);
  for (auto _ : state) benchmark::DoNotOptimize(PresentQuote(kKey, grid, catalog));
}
BENCHMARK(BM_RealQuoteIntoGrid)->Unit(benchmark::kMicrosecond);

void BM_RealFinanceIntoGrid(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  ByteCount measurer;
  StringGrid grid(&measurer);
  for (auto _ : state) benchmark::DoNotOptimize(PresentFinance(kKey, grid, catalog));
}
BENCHMARK(BM_RealFinanceIntoGrid)->Unit(benchmark::kMicrosecond);

void BM_RealExRightsIntoGrid(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  ByteCount measurer;
  StringGrid grid(&measurer);
  PresentExRights(kKey, grid, catalog);
  if (grid.RowCount() != 97) state.SkipWithError("the ex-rights records did not load");
  for (auto _ : state) benchmark::DoNotOptimize(PresentExRights(kKey, grid, catalog));
}
BENCHMARK(BM_RealExRightsIntoGrid)->Unit(benchmark::kMicrosecond);

// What the window adds to a presentation: the chart of the same request, read from the readers
// the presentation loaded (6,400 daily bars with 96 ex-rights marks; 5,900 ticks), and the round
// of 自动刷新 when nothing changed.
void BM_RealChartOf(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  const Request request{state.range(0) == 0 ? Kind::kDay : Kind::kTicks, kKey};
  ByteCount measurer;
  StringGrid grid(&measurer);
  Present(request, catalog, grid);  // loads what the chart reads
  size_t bars = 0;
  for (auto _ : state) {
    const ChartData data = ChartOf(request, catalog);
    bars = data.bars.size();
    benchmark::DoNotOptimize(bars);
  }
  if (bars != (state.range(0) == 0 ? 6400u : 5900u)) state.SkipWithError("no chart");
  state.SetLabel(state.range(0) == 0 ? "daily" : "ticks");
}
BENCHMARK(BM_RealChartOf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RealQuietLiveRound(benchmark::State& state) {
  auto& catalog = SampleInstallation().catalog;
  const Request request{state.range(0) == 0 ? Kind::kDay : Kind::kTicks, kKey};
  ByteCount measurer;
  StringGrid grid(&measurer);
  Present(request, catalog, grid);
  LiveWatch watch(catalog);
  watch.Watch(request);
  for (auto _ : state) {
    if (watch.Changed()) state.SkipWithError("changed");
  }
  state.SetLabel(state.range(0) == 0 ? "daily" : "ticks");
}
BENCHMARK(BM_RealQuietLiveRound)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vavazav::view

BENCHMARK_MAIN();
