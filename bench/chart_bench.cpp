// Painting the chart: 6,400 daily bars at full width, one zoom step, and the intraday chart of
// 5,900 ticks, each into a full-HD image as the widget paints its window.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "app/chart_widget.h"
#include "bench/qt_bench_main.h"

namespace {

constexpr int32_t kDay = 86400;
constexpr int kWidth = 1920, kHeight = 1080;

vavazav::view::ChartData DailyBars(int n) {
  vavazav::view::ChartData d;
  double c = 10;
  for (int i = 0; i < n; ++i) {
    const double o = c;
    c = std::max(0.5, c * (1 + 0.02 * std::sin(i * 1.7) + 0.001 * std::cos(i * 0.05)));
    d.bars.push_back({(12000 + i) * kDay, o, std::max(o, c) * 1.01, std::min(o, c) * 0.99, c,
                      1e6 + 5e5 * std::sin(i * 0.3), 1e7});
  }
  for (int i = 100; i < n; i += 250) d.marks.push_back({(12000 + i) * kDay, "除权"});
  d.title = "示例 SZ000001";
  return d;
}

vavazav::view::ChartData Ticks(int n) {
  vavazav::view::ChartData d;
  d.kind = vavazav::view::ChartKind::kIntraday;
  d.sessions = {{570, 690}, {780, 900}};
  d.prev_close = 10;
  d.limit_up = 11;
  d.limit_down = 9;
  const int32_t day = 20000 * kDay;
  for (int i = 0; i < n; ++i) {
    const int second = i * (4 * 3600) / n;  // spread over the four trading hours
    const int32_t t = day + (second < 7200 ? 34200 + second : 46800 + second - 7200);
    const double p = 10 + 0.3 * std::sin(i * 0.01) + 0.02 * std::sin(i * 0.7);
    d.bars.push_back({t, p, p, p, p, 100, 100 * p * 100});
  }
  return d;
}

void Paint(vavazav::app::ChartWidget& w, QImage& image) {
  QPainter p(&image);
  p.setFont(w.font());
  w.PaintChart(p);
}

void BM_PaintDailyFullWidth(benchmark::State& state) {
  vavazav::app::ChartWidget w;
  w.resize(kWidth, kHeight);
  w.SetData(DailyBars(static_cast<int>(state.range(0))));
  w.Model().Zoom(-100);  // every bar in view
  w.Model().SetCrosshair(w.Model().Count() / 2);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    Paint(w, image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["visible"] = w.Model().Slots();
}
BENCHMARK(BM_PaintDailyFullWidth)->Arg(6400)->Unit(benchmark::kMillisecond);

// The view a chart opens with: the newest ~250 bars at 7 pixels, lines drawn smooth.
void BM_PaintDailyDefault(benchmark::State& state) {
  vavazav::app::ChartWidget w;
  w.resize(kWidth, kHeight);
  w.SetData(DailyBars(6400));
  w.Model().SetCrosshair(6390);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    Paint(w, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintDailyDefault)->Unit(benchmark::kMillisecond);

// One step of the wheel (alternately in and out, so the range stays wide) and the repaint.
void BM_ZoomStep(benchmark::State& state) {
  vavazav::app::ChartWidget w;
  w.resize(kWidth, kHeight);
  w.SetData(DailyBars(6400));
  w.Model().Zoom(-100);
  w.Model().SetCrosshair(3200);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  int direction = 1;
  for (auto _ : state) {
    w.Model().Zoom(direction);
    direction = -direction;
    Paint(w, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

// New data: the moving averages and the first layout of 6,400 bars.
void BM_SetDataDaily(benchmark::State& state) {
  vavazav::app::ChartWidget w;
  w.resize(kWidth, kHeight);
  const vavazav::view::ChartData data = DailyBars(6400);
  for (auto _ : state) w.SetData(data);
}
BENCHMARK(BM_SetDataDaily)->Unit(benchmark::kMillisecond);

// Three indicator panes and BOLL at 1920x1080, painted through the widget's own paint event
// (QWidget::render), every bar in view (range 0) or the default view of ~250 bars (range 1).
void BM_PaintThreePanes(benchmark::State& state) {
  using vavazav::analysis::Indicator;
  vavazav::app::ChartWidget w;
  w.resize(kWidth, kHeight);
  w.Model().SetIndicatorPanes({Indicator::kMacd, Indicator::kKdj, Indicator::kRsi});
  w.Model().SetBoll(true);
  w.SetData(DailyBars(6400));
  if (state.range(0) == 0) w.Model().Zoom(-100);
  w.Model().SetCrosshair(w.Model().LastVisible() - 10);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    w.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["visible"] = w.Model().Slots();
  state.counters["panes"] = static_cast<double>(w.Model().IndicatorPanes().size());
}
BENCHMARK(BM_PaintThreePanes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PaintIntraday(benchmark::State& state) {
  vavazav::app::ChartWidget w;
  w.resize(kWidth, kHeight);
  const vavazav::view::ChartData data = Ticks(static_cast<int>(state.range(0)));
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    w.SetData(data);  // a refresh of the ticks brings new data each time
    w.Model().SetCrosshair(100);
    Paint(w, image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_PaintIntraday)->Arg(5900)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return vavazav::bench::RunWithQt(argc, argv); }
