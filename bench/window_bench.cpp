// What a user of the window waits for after a click: a real click on a kind button of the panel
// (which presents at once) until the window has painted again, over a stock of 6,400 daily bars
// and a day of ticks; on the grid tab and on the chart tab.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/chart_pane.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "bench/qt_bench_main.h"
#include "platform/text.h"
#include "tests/support/installation.h"
#include "tests/support/window.h"

namespace {

namespace support = vavazav::test;
using vavazav::app::ChartPane;
using vavazav::app::TForm1;

constexpr int kBars = 6400;
constexpr int kTicks = 4800;
constexpr int32_t kToday = 1766016000;  // 2025-12-18 00:00:00

support::Installation LongHistory() {
  support::StockData s;
  s.code = "000001";
  s.name_gbk = vavazav::platform::Utf8ToCp936("平安银行");
  s.quote.time = kToday + 15 * 3600;
  s.quote.close = s.quote.open = s.quote.high = s.quote.low = 10;
  s.quote.prev_close = 9.9f;
  float close = 10;
  for (int i = 0; i < kBars; ++i) {
    support::BarData bar;
    bar.time = kToday - (kBars - i) * 86400;
    const float open = close;
    close = std::max(0.5f, close * (1 + 0.02f * std::sin(static_cast<float>(i) * 1.7f)));
    bar.open = open;
    bar.close = close;
    bar.high = std::max(open, close) * 1.01f;
    bar.low = std::min(open, close) * 0.99f;
    bar.volume = 1e6f;
    bar.amount = 1e7f;
    s.day.push_back(bar);
  }
  float volume = 0;
  for (int i = 0; i < kTicks; ++i) {
    support::TickData tick;
    tick.time = kToday + 9 * 3600 + 30 * 60 + 3 * i;
    tick.price = 10 + 0.01f * static_cast<float>(i % 17);
    volume += 100;
    tick.volume = volume;
    tick.amount = volume * 10;
    s.ticks.push_back(tick);
  }
  support::MarketData sz;
  sz.name = "SZ";
  sz.stocks = {s};
  support::Installation described;
  described.markets = {sz};
  return described;
}

struct Window {
  Window() {
    vavazav::app::UiHooks quiet;
    quiet.show_message = [](QWidget*, const std::string&) {};
    quiet.show_error = [](QWidget*, const std::string&) {};
    form = std::make_unique<TForm1>(installed.catalog, quiet);
    form->resize(1280, 800);
    form->show();
    QApplication::processEvents();
  }
  QRadioButton* Button(const char* name) const {
    return form->findChild<QRadioButton*>(QString::fromLatin1(name));
  }

  support::InstalledCatalog installed{LongHistory()};
  std::unique_ptr<TForm1> form;
};

// Arg 0: the grid tab, 1: the chart tab. Each round clicks 分笔 (not timed), then 日线 (timed,
// with the repaint of the whole window).
void BM_ClickToRepaint(benchmark::State& state) {
  Window w;
  w.form->Views()->setCurrentIndex(state.range(0) == 1 ? ChartPane::kChartTab
                                                       : ChartPane::kGridTab);
  QTest::mouseClick(w.Button("rb1"), Qt::LeftButton);
  w.form->Views()->setCurrentIndex(state.range(0) == 1 ? ChartPane::kChartTab
                                                       : ChartPane::kGridTab);
  QPixmap shot(w.form->size());
  for (auto _ : state) {
    state.PauseTiming();
    QTest::mouseClick(w.Button("rb5"), Qt::LeftButton);
    QApplication::processEvents();
    state.ResumeTiming();
    QTest::mouseClick(w.Button("rb1"), Qt::LeftButton);
    w.form->render(&shot);
    benchmark::DoNotOptimize(shot.cacheKey());
  }
  state.counters["rows"] = w.form->Grid()->model()->rowCount();
}
BENCHMARK(BM_ClickToRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The ticks the other way: a click on 分笔 after 日线.
void BM_ClickTicksToRepaint(benchmark::State& state) {
  Window w;
  QPixmap shot(w.form->size());
  for (auto _ : state) {
    state.PauseTiming();
    QTest::mouseClick(w.Button("rb1"), Qt::LeftButton);
    QApplication::processEvents();
    state.ResumeTiming();
    QTest::mouseClick(w.Button("rb5"), Qt::LeftButton);
    w.form->render(&shot);
    benchmark::DoNotOptimize(shot.cacheKey());
  }
  state.counters["rows"] = w.form->Grid()->model()->rowCount();
}
BENCHMARK(BM_ClickTicksToRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vavazav::bench::RunWithQt(argc, argv); }
