/*
 * Drives a ChartModel without a window and checks the numbers it offers for drawing: pane
 * rectangles, scales, bar positions, labels and the info box. The tests build bars with Walk or
 * ticks with Tick, wrap them with Daily or Intraday into a ChartData, pass that to SetData, and
 * then zoom, scroll or place the crosshair before reading results. Daily charts count positions in
 * bars, intraday ones in minutes of the sessions, so the same crosshair and hit-test calls work in
 * different units. The last test checks ChartFromSeries, which fills a ChartData from fake series.
 */
#include "view/chart_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/view/fakes.h"
#include "view/chart_source.h"

namespace vavazav::view {
namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kDay0 = 20440 * kDay;  // 2025-12-18, 00:00
// 1997-05-19: 6,400 daily bars from here still end before the 32-bit seconds run out in 2038.
constexpr int32_t kLongDay0 = 10000 * kDay;

// Eight pixels a byte: enough to make labels collide on a narrow chart.
int EightPerByte(std::string_view s) { return static_cast<int>(s.size()) * 8; }

// Gives a slow wave with a slight rise; even bars close above their open, odd ones below. Bar i
// depends only on i, so a longer walk from the same start repeats the shorter one and adds bars at
// its end, which the update test relies on.
std::vector<ChartBar> Walk(int n, int32_t start = kDay0, int32_t step = kDay) {
  std::vector<ChartBar> bars;
  for (int i = 0; i < n; ++i) {
    const double c = 10 + std::sin(i * 0.3) + i * 0.01;
    const double o = c + (i % 2 ? 0.2 : -0.2);
    bars.push_back({start + i * step, o, std::max(o, c) + 0.1, std::min(o, c) - 0.1, c, 1000.0 + i,
                    10000.0 + i});
  }
  return bars;
}

// Equal value for value, none where the other has none.
bool SameValues(const std::vector<double>& a, const std::vector<double>& b) {
  // NaN is unequal to itself, so the places where a line has no value yet need the second test.
  // The four-iterator form also fails on different lengths.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); });
}

ChartData Daily(std::vector<ChartBar> bars) {
  ChartData d;
  d.bars = std::move(bars);
  return d;
}

TEST(ChartScaleTest, NiceStepsAndTicks) {
  struct Case {
    double lo, hi;
    int target;
    double step;
    std::vector<double> ticks;
  };
  // The step is span / target rounded up to 1, 2 or 5 times a power of ten: 0.18 / 5 = 0.036 gives
  // 0.05, and 1 / 4 = 0.25 gives 0.5. Ticks are the multiples of the step inside the span, so 6.95
  // to 7.13 by 0.02 starts at 6.96.
  const std::vector<Case> cases = {
      {6.95, 7.13, 5, 0.05, {6.95, 7.0, 7.05, 7.1}},
      {6.95, 7.13, 10, 0.02, {6.96, 6.98, 7.0, 7.02, 7.04, 7.06, 7.08, 7.1, 7.12}},
      {1024, 98765, 5, 20000, {20000, 40000, 60000, 80000}},
      {1024, 98765, 10, 10000, {10000, 20000, 30000, 40000, 50000, 60000, 70000, 80000, 90000}},
      {0, 1, 4, 0.5, {0, 0.5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lo) + ".." + std::to_string(c.hi) + " / " +
                 std::to_string(c.target));
    const ChartScale s = MakeScale(c.lo, c.hi, c.target, false);
    EXPECT_DOUBLE_EQ(s.step, c.step);
    ASSERT_EQ(s.ticks.size(), c.ticks.size());
    for (size_t i = 0; i < c.ticks.size(); ++i) EXPECT_NEAR(s.ticks[i], c.ticks[i], 1e-9);
  }
  EXPECT_EQ(MakeScale(6.95, 7.13, 5, false).decimals, 2);
  // Bad spans never divide by zero: a flat or broken range still has max > min.
  for (double v : {0.0, 7.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(v);
    const ChartScale s = MakeScale(v, v, 5, true);
    EXPECT_GT(s.max, s.min);
    EXPECT_TRUE(std::isfinite(s.step));
    EXPECT_LT(s.ticks.size(), 100u);
  }
  // With no span or no target there is nothing to divide, and the step falls back to 1.
  EXPECT_EQ(NiceStep(0, 5), 1);
  EXPECT_EQ(NiceStep(10, 0), 1);
}

TEST(ChartIndicatorsTest, PanesAreChosenOnceEachAtMostThreeAndComputedByTheLibrary) {
  ChartModel m(EightPerByte);
  m.SetSize(800, 600);
  const ChartData data = Daily(Walk(200));
  m.SetData(data);
  using analysis::Indicator;
  // MA is drawn over the candles and gets no pane, and the second RSI is dropped, which leaves RSI
  // and MACD in the order asked for.
  m.SetIndicatorPanes({Indicator::kRsi, Indicator::kMa, Indicator::kRsi, Indicator::kMacd});
  EXPECT_EQ(m.Indicators().PaneChoice(), (std::vector{Indicator::kRsi, Indicator::kMacd}));
  m.ToggleIndicatorPane(Indicator::kKdj);
  m.ToggleIndicatorPane(Indicator::kRsi);
  EXPECT_EQ(m.Indicators().PaneChoice(), (std::vector{Indicator::kMacd, Indicator::kKdj}));
  // RSI was switched off just above and now returns behind the others, so MACD stays pane 0, the
  // one that the checks below read by index.
  m.ToggleIndicatorPane(Indicator::kRsi);
  ASSERT_EQ(m.IndicatorPanes().size(), 3u);
  // The panes stack below the volume pane, inside the widget, the price pane the largest.
  double y = m.VolumePane().Bottom();
  for (const ChartRect& r : m.IndicatorPanes()) {
    EXPECT_GT(r.y, y);
    EXPECT_GT(r.h, 40);
    EXPECT_EQ(r.x, m.PricePane().x);
    y = r.Bottom();
  }
  EXPECT_LE(y, m.TimeStrip().y);
  // The price pane must keep over 40% of the height from its own top to the bottom of the lowest
  // indicator pane, even with three of those open.
  EXPECT_GT(m.PricePane().h, 0.4 * (y - m.PricePane().y));

  // The lines are the library's over the chart's bars, MAs and BOLL over the candles.
  m.SetBoll(true);
  std::vector<double> high, low, close;
  for (const ChartBar& b : data.bars) {
    high.push_back(b.high);
    low.push_back(b.low);
    close.push_back(b.close);
  }
  const analysis::Prices prices{high, low, close};
  const auto macd = analysis::Compute(Indicator::kMacd, prices);
  const IndicatorPane& pane = m.Indicators().Panes()[0];
  ASSERT_EQ(pane.lines.size(), 3u);
  EXPECT_TRUE(pane.histogram);
  for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(SameValues(pane.lines[k].values, macd[k].values));
  std::vector<std::string> overlays;
  for (const analysis::Line& l : m.Indicators().Overlays()) overlays.push_back(l.name);
  EXPECT_EQ(overlays,
            (std::vector<std::string>{"MA5", "MA10", "MA20", "MA60", "BOLL", "UB", "LB"}));
  // Four moving averages come first, so index 4 is the middle line of BOLL, which the library
  // returns as its first line.
  EXPECT_TRUE(SameValues(m.Indicators().Overlays()[4].values,
                         analysis::Compute(Indicator::kBoll, prices)[0].values));

  // Titles and the info box name the values of the crosshair's bar.
  m.SetCrosshair(150);
  const std::vector<LineValue> values = m.Indicators().PaneValues(0, 150);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].name, "DIF");
  EXPECT_EQ(values[0].value, FixedText(macd[0].values[150], 3));
  EXPECT_EQ(m.Indicators().Caption(Indicator::kMacd), "MACD(12,26,9)");
  // New parameters must reach the captions and the line names alike: a single RSI period of 14
  // gives the caption RSI(14) and the info box row RSI14.
  analysis::Params p;
  p.boll_width = 2.5;
  p.rsi = {14};
  m.SetIndicatorParams(p);
  EXPECT_EQ(m.Indicators().Caption(Indicator::kBoll), "BOLL(20,2.5)");
  EXPECT_EQ(m.Indicators().Caption(Indicator::kRsi), "RSI(14)");
  std::vector<std::string> labels;
  for (const InfoRow& r : m.InfoBox()) labels.push_back(r.label);
  for (const char* want : {"MA60", "UB", "DIF", "MACD", "J", "RSI14"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), want), labels.end()) << want;
}

// Until the first zoom the width of a slot is held at 6 to 8 pixels and a resize changes the
// number of bars shown. After a zoom the number of slots is held instead, and a resize changes
// their width. SetData returns to the first rule.
TEST(ChartModelTest, TheDefaultBarWidthFollowsTheWindowUntilZoomed) {
  ChartModel m(EightPerByte);
  m.SetSize(800, 600);
  m.SetData(Daily(Walk(6400, kLongDay0)));
  EXPECT_GE(m.SlotWidth(), 6);
  EXPECT_LE(m.SlotWidth(), 8);
  EXPECT_EQ(m.LastVisible(), 6400);
  m.SetSize(1920, 1080);
  EXPECT_GE(m.SlotWidth(), 6);
  EXPECT_LE(m.SlotWidth(), 8);
  EXPECT_GT(m.Slots(), 230);
  EXPECT_EQ(m.LastVisible(), 6400);
  m.Zoom(1);
  const int zoomed = m.Slots();
  m.SetSize(1000, 700);
  EXPECT_EQ(m.Slots(), zoomed);
  // New data starts at the default width again.
  m.SetData(Daily(Walk(6400, kLongDay0)));
  EXPECT_GE(m.SlotWidth(), 6);
  EXPECT_LE(m.SlotWidth(), 8);
}

TEST(ChartModelTest, StartsWithTheNewestBarsAndFitsTheirPrices) {
  ChartModel m(EightPerByte);
  m.SetSize(800, 600);
  m.SetData(Daily(Walk(500)));
  EXPECT_EQ(m.First(), 500 - m.Slots());
  EXPECT_EQ(m.LastVisible(), 500);
  for (int i = m.First(); i < m.LastVisible(); ++i) {
    const ChartBar& b = m.Data().bars[static_cast<size_t>(i)];
    // Y grows downwards, so a high is checked against the top of the pane and a low against its
    // bottom.
    EXPECT_GE(m.PriceScale().Y(b.high, m.PricePane()), m.PricePane().y);
    EXPECT_LE(m.PriceScale().Y(b.low, m.PricePane()), m.PricePane().Bottom());
  }
  // Bars sit left to right in their slots, and the hit test finds each under its x.
  for (int i = m.First(); i < m.LastVisible(); ++i) {
    EXPECT_GT(m.BarX(i), m.PricePane().x);
    EXPECT_LT(m.BarX(i), m.PricePane().Right());
    EXPECT_EQ(m.HitTest(m.BarX(i)), i);
  }
  EXPECT_EQ(m.HitTest(m.PricePane().x - 1), -1);
}

TEST(ChartModelTest, ZoomKeepsTheCrosshairBarInPlace) {
  ChartModel m(EightPerByte);
  m.SetSize(1000, 600);
  m.SetData(Daily(Walk(2000)));
  // Moving 500 bars back leaves room on both sides; at an end of the data the range would be
  // clamped and the crosshair's bar could not hold its place.
  m.ScrollBy(-500);
  const int bar = m.First() + 30;
  m.SetCrosshair(bar);
  for (int steps : {1, 1, 2, -1, -3, -2}) {
    SCOPED_TRACE(steps);
    const double before = m.BarX(bar);
    const int slots = m.Slots();
    m.Zoom(steps);
    EXPECT_NE(m.Slots(), slots);
    // The range starts at a whole bar, so the crosshair's bar may shift by up to one slot. The old
    // x must still hit that same bar.
    EXPECT_NEAR(m.BarX(bar), before, m.SlotWidth());
    EXPECT_EQ(m.HitTest(before), bar);
    EXPECT_EQ(m.Crosshair(), bar);
  }
  // Zooming in far stops at the fewest bars, out at all of them; never past an end.
  m.Zoom(50);
  EXPECT_EQ(m.Slots(), ChartModel::kMinVisible);
  m.Zoom(-50);
  EXPECT_EQ(m.Slots(), 2000);
  m.Zoom(std::numeric_limits<int>::max());  // answers at once
  EXPECT_EQ(m.Slots(), ChartModel::kMinVisible);
  m.Zoom(std::numeric_limits<int>::min());
  EXPECT_EQ(m.Slots(), 2000);
  EXPECT_EQ(m.First(), 0);
}

TEST(ChartModelTest, ScrollingAndCrosshairKeysStayInsideTheData) {
  ChartModel m(EightPerByte);
  m.SetSize(800, 600);
  m.SetData(Daily(Walk(300)));
  m.ScrollToStart();
  EXPECT_EQ(m.First(), 0);
  m.ScrollBy(-10);
  EXPECT_EQ(m.First(), 0);
  m.ScrollToEnd();
  EXPECT_EQ(m.LastVisible(), 300);
  m.MoveCrosshair(1);  // the first key press puts it on the newest visible bar
  EXPECT_EQ(m.Crosshair(), 299);
  m.MoveCrosshair(1);
  EXPECT_EQ(m.Crosshair(), 299);
  // 130 steps left from bar 299 end at 169. Once the crosshair passes the left edge, the range
  // moves with it and starts at its bar.
  for (int i = 0; i < 130; ++i) m.MoveCrosshair(-1);
  EXPECT_EQ(m.Crosshair(), 169);
  EXPECT_EQ(m.First(), 169);  // scrolled along to keep it in view
}

// The same series read anew (a live view): the zoom and the crosshair's bar stay; a range at the
// newest bar follows new bars, one scrolled back stays where it was; a shorter series clamps.
TEST(ChartModelTest, UpdatedDataKeepsTheZoomAndFollowsNewBarsOnlyFromTheEnd) {
  struct Case {
    const char* name;
    int scroll;     // ScrollBy before the update (0: at the newest bar)
    int new_count;  // bars after the update (from 300)
    bool follows;   // the range then ends at the newest bar
  };
  const Case cases[] = {
      {"at the end, two new bars", 0, 302, true},
      {"at the end, a rewritten bar", 0, 300, true},
      {"scrolled back, two new bars", -100, 302, false},
      {"scrolled back, a shorter series", -100, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartModel m(EightPerByte);
    m.SetSize(800, 600);
    m.SetData(Daily(Walk(300)));
    m.Zoom(2);
    const int visible = m.Slots();
    // The shorter-series case needs this. With v slots the range starts at 300 - v - 100 = 200 -
    // v, so for v below 100 the crosshair at 205 - v lies past the 100 bars that remain and must
    // be cleared to -1.
    ASSERT_LT(visible, 100);
    m.ScrollBy(c.scroll);
    const int first = m.First();
    m.SetCrosshair(first + 5);
    m.UpdateData(Daily(Walk(c.new_count)));
    EXPECT_EQ(m.Slots(), visible);
    // A range that follows ends at the new count: with 302 bars it starts at 302 - visible, two
    // bars further on. One scrolled back keeps its first bar.
    EXPECT_EQ(m.First(), c.follows ? c.new_count - visible : first);
    EXPECT_EQ(m.Crosshair(), first + 5 < c.new_count ? first + 5 : -1);
    // The indicator lines must be computed again for the new bars, or their values would no longer
    // match the bars by index.
    EXPECT_EQ(m.Indicators().Overlays().front().values.size(), static_cast<size_t>(c.new_count));
  }
}

TEST(ChartModelTest, InfoBoxShowsTheBarAndItsChange) {
  ChartModel m(EightPerByte);
  std::vector<ChartBar> bars = Walk(10);
  // The change is taken from the previous close: 11 - 10 = 1.00, or 10.00%. Ten bars are enough
  // for MA5 but not for MA20, which shows a dash.
  bars[8].close = 10;
  bars[9] = {kDay0 + 9 * kDay, 10.1, 11.2, 9.9, 11, 123456, 987654321};
  m.SetData(Daily(bars));
  m.SetMaPeriods({5, 20});
  m.SetCrosshair(9);
  const std::vector<InfoRow> rows = m.InfoBox();
  // A label without a row gives a text of its own, so an equality check fails readably and is not
  // mistaken for a dash.
  auto value = [&](const std::string& label) {
    for (const InfoRow& r : rows)
      if (r.label == label) return r.value;
    return std::string("(missing)");
  };
  EXPECT_EQ(value("时间"), "2025-12-27");
  EXPECT_EQ(value("开盘"), "10.10");
  EXPECT_EQ(value("收盘"), "11.00");
  EXPECT_EQ(value("涨跌"), "1.00");
  EXPECT_EQ(value("涨幅"), "10.00%");
  EXPECT_EQ(value("成交量"), "12.35万");
  EXPECT_EQ(value("成交额"), "9.88亿");
  EXPECT_NE(value("MA5"), "—");
  EXPECT_EQ(value("MA20"), "—");
  m.SetCrosshair(0);
  EXPECT_EQ(m.InfoBox()[5].value, "—");  // no change for the first bar
}

TEST(ChartModelTest, ExRightsMarksSitOnTheFirstBarOnOrAfterTheirDate) {
  ChartData d = Daily(Walk(200));
  // The first mark lies an hour after bar 150 begins, so bar 151 is the first not before it. The
  // second matches its bar's time exactly, and the third belongs to bar 10, left of the visible
  // range.
  d.marks = {{kDay0 + 150 * kDay + 3600, "late"},
             {kDay0 + 190 * kDay, "visible"},
             {kDay0 + 10 * kDay, "scrolled away"}};
  ChartModel m(EightPerByte);
  m.SetData(d);
  const std::vector<MarkerPos> marks = m.VisibleMarkers();
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].bar, 151);
  EXPECT_EQ(marks[1].bar, 190);
  EXPECT_DOUBLE_EQ(marks[1].x, m.BarX(190));
}

TEST(ChartModelTest, TimeLabelsNeverOverlapAtAnyWidth) {
  for (bool daily : {true, false}) {
    ChartData d = Daily(Walk(3000, kDay0, daily ? kDay : 300));
    d.daily = daily;
    d.period_minutes = 5;
    for (int width : {200, 333, 640, 800, 1280, 1920, 3840}) {
      ChartModel m(EightPerByte);
      m.SetSize(width, 400);
      m.SetData(d);
      // The zooms add up on one model, so the labels are checked at 0, -3, -13 and -8 steps from
      // the default, apart from clamping.
      for (int zoom : {0, -3, -10, 5}) {
        SCOPED_TRACE(std::to_string(daily) + " " + std::to_string(width) + " " +
                     std::to_string(zoom));
        m.Zoom(zoom);
        const std::vector<AxisLabel> labels = m.TimeLabels();
        EXPECT_GE(labels.size(), 2u);
        for (size_t i = 0; i < labels.size(); ++i) {
          EXPECT_GE(labels[i].x, m.PricePane().x);
          EXPECT_LE(labels[i].x + EightPerByte(labels[i].text), m.PricePane().Right() + 0.5);
          if (i > 0) {
            EXPECT_GT(labels[i].x, labels[i - 1].x + EightPerByte(labels[i - 1].text));
          }
        }
      }
    }
  }
}

ChartData Intraday(std::vector<ChartBar> ticks) {
  ChartData d;
  d.kind = ChartKind::kIntraday;
  // Sessions are minutes of the day: 9:30 to 11:30 and 13:00 to 15:00, 240 minutes in all. The
  // previous close of 10 makes 0.1 in price one percent.
  d.sessions = {{570, 690}, {780, 900}};
  d.bars = std::move(ticks);
  d.prev_close = 10;
  return d;
}

int32_t At(int h, int m, int s = 0) { return kDay0 + h * 3600 + m * 60 + s; }

// A tick is a bar whose four prices are the same.
ChartBar Tick(int32_t time, double price, double volume) {
  // The amount in yuan for a volume in lots of 100 shares.
  return {time, price, price, price, price, volume, volume * price * 100};
}

TEST(ChartIntradayTest, SessionsLieEndToEndWithoutTheBreak) {
  ChartModel m(EightPerByte);
  m.SetSize(900, 500);
  m.SetData(Intraday({Tick(At(9, 25), 10, 5), Tick(At(10, 0), 10.2, 1), Tick(At(14, 0), 9.9, 1)}));
  ASSERT_EQ(m.SessionMinutes(), 240);
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(11, 30)), 120);
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(13, 0)), 120);
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(12, 15)), 120);  // the break takes no room
  EXPECT_DOUBLE_EQ(m.TimeX(At(11, 30)), m.TimeX(At(13, 0)));
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(9, 25)), 0);  // the call auction sits at the open
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(13, 1)), 121);
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(15, 5)), 240);
  EXPECT_DOUBLE_EQ(m.TimeX(At(9, 30)), m.PricePane().x);
  EXPECT_DOUBLE_EQ(m.TimeX(At(15, 0)), m.PricePane().Right());

  // A night session past midnight follows the day's sessions.
  ChartData night = Intraday({Tick(At(21, 30), 10, 1)});
  // An end smaller than its start means the next day: 21:00 to 2:30 is 330 minutes. 21:30 is then
  // 240 + 30 = 270, and 1:00 of the following day is 240 + 240.
  night.sessions = {{570, 690}, {780, 900}, {1260, 150}};
  m.SetData(night);
  EXPECT_EQ(m.SessionMinutes(), 240 + 330);
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(21, 30)), 270);
  EXPECT_DOUBLE_EQ(m.MinuteOffset(At(1, 0) + kDay), 240 + 240);
}

TEST(ChartIntradayTest, AverageIsInPriceUnitsAndTheScaleCentresOnThePreviousClose) {
  // The amount may count shares or lots of 100, yet the average must come out as a price. For the
  // second tick it is (1000 + 3150) / 400 = 10.375 both times, and the third tick, without volume,
  // leaves it unchanged.
  for (double shares_per_unit : {1.0, 100.0}) {
    SCOPED_TRACE(shares_per_unit);
    std::vector<ChartBar> ticks;
    for (auto [t, p, v] :
         {std::tuple{At(9, 25), 10.0, 100.0}, {At(9, 31), 10.5, 300.0}, {At(13, 5), 11.0, 0.0}}) {
      ticks.push_back({t, p, p, p, p, v, v * p * shares_per_unit});
    }
    ChartModel m(EightPerByte);
    m.SetData(Intraday(ticks));
    EXPECT_NEAR(m.AveragePrice()[0], 10.0, 1e-9);
    EXPECT_NEAR(m.AveragePrice()[1], (1000.0 + 3150.0) / 400.0, 1e-9);
    EXPECT_NEAR(m.AveragePrice()[2], m.AveragePrice()[1], 1e-9);
    // Both ends lie equally far from the previous close of 10, so a tick at 11 forces the scale
    // down to 9 or lower as well.
    EXPECT_NEAR(m.PriceScale().max - 10, 10 - m.PriceScale().min, 1e-9);
    EXPECT_GE(m.PriceScale().max, 11);
    EXPECT_NEAR(m.PercentOf(11), 10, 1e-9);
  }
}

TEST(ChartIntradayTest, CrosshairMinutesShowTheLastTickUpToThem) {
  ChartModel m(EightPerByte);
  m.SetSize(900, 500);
  m.SetData(Intraday(
      {Tick(At(9, 25), 10, 5), Tick(At(9, 30, 30), 10.1, 1), Tick(At(9, 33, 10), 10.3, 1)}));
  // Minute k runs from k to k + 1 minutes after the open. The tick at 9:33:10 falls in minute 3,
  // so minute 2, which has no tick of its own, still shows tick 1.
  EXPECT_EQ(m.TickAtMinute(0), 1);  // the minute to 09:31 holds the auction and 09:30:30
  EXPECT_EQ(m.TickAtMinute(2), 1);
  EXPECT_EQ(m.TickAtMinute(3), 2);
  EXPECT_EQ(m.TickAtMinute(4), -1);  // nothing after the last tick
  EXPECT_DOUBLE_EQ(m.MinuteVolume()[0], 6);
  // In an intraday chart the crosshair is a minute, not a tick index. The info box names the end
  // of that minute, hence 09:34 for a tick at 9:33:10.
  m.SetCrosshair(3);
  EXPECT_EQ(m.InfoBox()[0].value, "09:34");
  EXPECT_EQ(m.InfoBox()[1].value, "10.30");
  EXPECT_EQ(m.InfoBox()[4].value, "3.00%");
  // The volume in 万 as everywhere else, also below 10万.
  EXPECT_EQ(m.InfoBox()[5].label, "成交量");
  EXPECT_EQ(m.InfoBox()[5].value, "1");
  EXPECT_EQ(WanNumber(12345), "1.23万");
  EXPECT_EQ(WanNumber(800), "0.08万");
  EXPECT_EQ(WanNumber(4.56e8), "4.56亿");
  // HitTest also answers in minutes here, and DataIndexAt turns minute 3 into tick 2.
  EXPECT_EQ(m.DataIndexAt(m.HitTest(m.MinuteX(3))), 2);
}

TEST(ChartVolumeTest, ColumnsOfSeveralBarsTakeTheMajorityColourAndTheHighestVolume) {
  // Two down bars for each up bar, the up bar last in each triple and the loudest.
  std::vector<ChartBar> bars = Walk(6400, kLongDay0);
  // Fully zoomed out, 6400 bars share fewer than 800 pixel columns, about eight or more to each.
  // Eight neighbouring bars hold two or three up bars, so down has the majority while the highest
  // volume, 3000, comes from an up bar: colour and height have different sources.
  for (size_t i = 0; i < bars.size(); ++i) {
    const bool up = i % 3 == 2;
    bars[i].open = up ? 9 : 11;
    bars[i].close = 10;
    bars[i].high = 11.5;
    bars[i].low = 8.5;
    bars[i].volume = up ? 3000 : 1000;
  }
  ChartModel m(EightPerByte);
  m.SetSize(800, 600);
  m.SetData(Daily(bars));
  EXPECT_TRUE(m.VolumeColumns().empty());  // a bar per column at the default width
  m.Zoom(-50);
  ASSERT_LT(m.SlotWidth(), 0.5);
  const std::vector<VolumeColumn> columns = m.VolumeColumns();
  ASSERT_GT(columns.size(), 100u);
  EXPECT_LE(columns.size(), static_cast<size_t>(m.PricePane().w) + 1);
  // The first and last columns are left out, since they may hold too few bars for that majority.
  for (size_t c = 1; c + 1 < columns.size(); ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(columns[c].direction, -1);
    EXPECT_EQ(columns[c].volume, 3000);
    EXPECT_EQ(columns[c].x, columns[c - 1].x + 1);
  }
}

TEST(ChartVolumeTest, TheAxisHasTwoLabelsAboveZeroAtAnyHeight) {
  for (double top : {1.0, 7.0, 99.0, 41000.0, 1.1e6, 1.9e6, 5.5e7, 3e9}) {
    for (int target : {1, 2, 3, 8}) {
      SCOPED_TRACE(std::to_string(top) + " / " + std::to_string(target));
      const ChartScale s = VolumeScale(top, target);
      EXPECT_EQ(s.min, 0);
      // Ticks in the top 15% of the scale do not count, so two labels must sit clear of the upper
      // edge.
      EXPECT_GE(std::count_if(s.ticks.begin(), s.ticks.end(),
                              [&](double t) { return t > 0 && t <= 0.85 * s.max; }),
                2);
    }
  }
  // A low pane of a real chart: still two labels.
  ChartModel m(EightPerByte);
  m.SetSize(800, 260);
  m.SetData(Daily(Walk(300)));
  EXPECT_LT(m.VolumePane().h, 60);
  EXPECT_GE(std::count_if(m.VolumeScale().ticks.begin(), m.VolumeScale().ticks.end(),
                          [](double t) { return t > 0; }),
            2);
}

TEST(ChartBadInputTest, DrawsWhatItCanAndNeverDividesByZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    ChartData data;
    bool empty;
  };
  std::vector<ChartBar> equal(50, ChartBar{kDay0, 7, 7, 7, 7, 100, 700});
  // The copies share one time; spreading them a day apart leaves only the prices and volumes
  // equal.
  for (size_t i = 0; i < equal.size(); ++i) equal[i].time += static_cast<int32_t>(i) * kDay;
  std::vector<ChartBar> no_volume = Walk(30);
  for (ChartBar& b : no_volume) b.volume = b.amount = 0;
  std::vector<ChartBar> holes = Walk(30);
  // One bad field, one NaN and one bar of zeros among good bars must not make the chart empty, nor
  // let a zero or NaN into the scale's limits.
  holes[3].close = 0;
  holes[4].high = nan;
  holes[5] = {holes[5].time, 0, 0, 0, 0, 0, 0};
  std::vector<ChartBar> all_bad(5, ChartBar{kDay0, 0, 0, 0, 0, 0, 0});
  all_bad[2].close = nan;
  // Both ticks precede the open, and the first has no volume, so its average price cannot be
  // amount / volume. The next case also takes away the previous close, the base of the
  // percentages.
  ChartData auction = Intraday({Tick(At(9, 15), 10, 0), Tick(At(9, 25), 10.1, 50)});
  ChartData auction_no_prev = auction;
  auction_no_prev.prev_close = 0;
  ChartData no_sessions = Intraday({Tick(At(10, 0), 10, 1)});
  no_sessions.sessions.clear();
  ChartData nan_ticks = Intraday({Tick(At(10, 0), nan, nan), Tick(At(10, 1), 0, 0)});
  const std::vector<Case> cases = {
      {"no bars", Daily({}), true},
      {"one bar", Daily(Walk(1)), false},
      {"all equal", Daily(equal), false},
      {"zero volume", Daily(no_volume), false},
      {"0 and NaN prices", Daily(holes), false},
      {"nothing valid", Daily(all_bad), true},
      {"auction only", auction, false},
      {"auction, no previous close", auction_no_prev, false},
      {"no sessions", no_sessions, true},
      {"bad ticks", nan_ticks, true},
      {"no ticks", Intraday({}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A size of 0 by 0 and one of 30 by 20 check that panes with little or no room still give
    // finite scales.
    for (auto [w, h] : {std::pair{800, 600}, {0, 0}, {30, 20}}) {
      ChartModel m(EightPerByte);
      m.SetSize(w, h);
      m.SetData(c.data);
      EXPECT_EQ(m.Empty(), c.empty);
      for (const ChartScale* s : {&m.PriceScale(), &m.VolumeScale()}) {
        EXPECT_GT(s->max, s->min);
        EXPECT_TRUE(std::isfinite(s->max) && std::isfinite(s->min));
      }
      // Every interaction answers without a fault on any of these.
      m.Zoom(3);
      m.Zoom(-7);
      m.ScrollBy(-5);
      m.ScrollToEnd();
      // The first move places the crosshair on the newest visible bar and the second steps it
      // left, so both paths run, also when there is nothing to point at.
      m.MoveCrosshair(-1);
      m.MoveCrosshair(-1);
      (void)m.InfoBox();
      (void)m.TimeLabels();
      (void)m.VisibleMarkers();
      (void)m.HitTest(400);
      if (!m.Intraday() && m.Count() > 0 && w > 100) {
        EXPECT_TRUE(std::isfinite(m.BarX(m.Count() - 1)));
      }
    }
  }
  ChartModel one(EightPerByte);
  one.SetData(Daily(Walk(1)));
  one.SetCrosshair(0);
  EXPECT_EQ(one.HitTest(one.BarX(0)), 0);
  EXPECT_GE(one.PriceScale().Y(Walk(1)[0].low, one.PricePane()), one.PricePane().y);
}

TEST(ChartSourceTest, FillsBarsAndExRightsFromTheSeries) {
  test::CallLog log;
  test::FakeBars series(&log, {{"a", 1, 2, 0.5, 1.5, 100, 150}, {"b", 1.5, 3, 1, 2, 200, 400}});
  // The record is per share: 0.3 and 0.12 times 10 give the 3 shares and 1.2 yuan of the text. The
  // parts that are 0 are left out, and the float error of 0.12f must not show.
  test::FakeExRights records(&log, {{"d", 0.3f, 0, 0, 0.12f}});
  const ChartData d = ChartFromSeries(series, &records, true);
  ASSERT_EQ(d.bars.size(), 2u);
  EXPECT_DOUBLE_EQ(d.bars[1].high, 3);
  EXPECT_DOUBLE_EQ(d.bars[1].amount, 400);
  ASSERT_EQ(d.marks.size(), 1u);
  // Per 10 shares, as 分红送配 writes the event.
  EXPECT_EQ(d.marks[0].text, "除权 " + DateText(d.marks[0].time) + " 10送3股派1.2元");
}

}  // namespace
}  // namespace vavazav::view
