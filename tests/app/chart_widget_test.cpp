#include "app/chart_widget.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <vector>

namespace vavazav::app {
namespace {

constexpr int32_t kDay = 86400;

// Thirty quiet bars, then a tall up candle (bar 30) and a tall down candle (bar 31).
view::ChartData Fixture() {
  view::ChartData d;
  for (int i = 0; i < 32; ++i) {
    d.bars.push_back({(20000 + i) * kDay, 10, 10.2, 9.8, 10.05, 1000, 10000});
  }
  d.bars[30] = {(20000 + 30) * kDay, 10, 12.1, 9.9, 12, 5000, 55000};
  d.bars[31] = {(20000 + 31) * kDay, 12, 12.1, 9.9, 10, 5000, 55000};
  return d;
}

bool Reddish(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
bool Greenish(QColor c) { return c.green() > 110 && c.red() < 60 && c.blue() < 120; }

TEST(ChartWidgetTest, UpCandlesPaintRedAndDownCandlesGreenWhereTheModelPutsThem) {
  for (bool hollow : {false, true}) {
    SCOPED_TRACE(hollow);
    ChartWidget w;
    w.resize(800, 600);
    w.SetData(Fixture());
    w.SetHollowUpCandles(hollow);
    const QImage image = w.Render(QSize(800, 600));
    const view::ChartModel& m = w.Model();  // laid out again for the widget's own size
    ASSERT_EQ(m.PricePane().w + m.PricePane().x + 10, 800);
    const view::ChartScale& ps = m.PriceScale();
    const view::ChartScale& vs = m.VolumeScale();
    const int y_body = static_cast<int>(ps.Y(11, m.PricePane()));
    const int x_up = static_cast<int>(m.BarX(30));
    const int x_down = static_cast<int>(m.BarX(31));
    const int x_edge = static_cast<int>(m.BodyLeft(30));
    // A hollow up candle has a red outline and a white inside (where a grid line may run).
    EXPECT_TRUE(Reddish(image.pixelColor(hollow ? x_edge : x_up - 2, y_body)))
        << image.pixelColor(x_up, y_body).name().toStdString();
    if (hollow) {
      EXPECT_THAT(image.pixelColor(x_up - 2, y_body),
                  ::testing::AnyOf(QColor(Qt::white), QColor(232, 232, 232)));
    }
    EXPECT_TRUE(Greenish(image.pixelColor(x_down - 2, y_body)))
        << image.pixelColor(x_down, y_body).name().toStdString();
    const int y_volume = static_cast<int>(vs.Y(2500, m.VolumePane()));
    EXPECT_TRUE(Reddish(image.pixelColor(x_up - 1, y_volume)));
    EXPECT_TRUE(Greenish(image.pixelColor(x_down - 1, y_volume)));
    // Above the high nothing of the candle.
    EXPECT_EQ(image.pixelColor(x_up, static_cast<int>(ps.Y(12.1, m.PricePane())) - 3),
              QColor(Qt::white));
  }
}

TEST(ChartWidgetTest, NoDataPaintsTheMessageAndIntradayPaintsItsLines) {
  ChartWidget w;
  w.resize(400, 300);
  w.SetData({});
  const QImage empty = w.Render(QSize(400, 300));
  int dark = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) dark += empty.pixelColor(x, y).lightness() < 128;
  EXPECT_GT(dark, 10);  // the text "无数据"
  EXPECT_LT(dark, 2000);

  view::ChartData day;
  day.kind = view::ChartKind::kIntraday;
  day.sessions = {{570, 690}, {780, 900}};
  day.prev_close = 10;
  const int32_t base = 20000 * kDay;
  for (int minute = 0; minute < 240; ++minute) {
    const int32_t t = base + (minute < 120 ? 570 + minute : 660 + minute) * 60 + 30;
    const double p = 10 + minute * 0.001;
    day.bars.push_back({t, p, p, p, p, 100, 100 * p});
  }
  w.resize(800, 600);
  w.SetData(day);
  const QImage image = w.Render(QSize(800, 600));
  const view::ChartModel& m = w.Model();
  int blue = 0;
  const int x = static_cast<int>(m.TimeX(base + 14 * 3600));
  for (int y = static_cast<int>(m.PricePane().y); y < m.PricePane().Bottom(); ++y) {
    const QColor c = image.pixelColor(x, y);
    blue += c.blue() > 150 && c.red() < 120;
  }
  EXPECT_GT(blue, 0);  // the price line crosses 14:00
}

TEST(ChartWidgetTest, KeysMoveTheCrosshairAndDoubleClickNamesTheBar) {
  ChartWidget w;
  w.resize(800, 600);
  w.SetData(Fixture());
  w.show();
  QSignalSpy activated(&w, &ChartWidget::barActivated);
  QSignalSpy moved(&w, &ChartWidget::crosshairMoved);
  QTest::keyClick(&w, Qt::Key_Left);  // first press: the newest bar
  QTest::keyClick(&w, Qt::Key_Left);
  EXPECT_EQ(w.Model().Crosshair(), 30);
  ASSERT_EQ(moved.count(), 2);
  EXPECT_EQ(moved.last().at(0).toInt(), 30);
  const int visible = w.Model().Slots();
  QTest::keyClick(&w, Qt::Key_Up);
  EXPECT_LT(w.Model().Slots(), visible);
  QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(static_cast<int>(w.Model().BarX(12)), 200));
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.at(0).at(0).toInt(), 12);

  // The mouse takes the crosshair to the bar under it; the painted crosshair line lies there.
  const int x = static_cast<int>(w.Model().BarX(20));
  QTest::mouseMove(&w, QPoint(x, 100));
  EXPECT_EQ(w.Model().Crosshair(), 20);
  const QImage image = w.grab().toImage();
  const int column = static_cast<int>(std::lround(w.Model().CrosshairX()));
  int dashes = 0;
  // Above the quiet bars' prices and MAs: nothing but the crosshair in that column.
  const view::ChartModel& m = w.Model();
  for (int y = static_cast<int>(m.PricePane().y) + 2;
       y < static_cast<int>(m.PriceScale().Y(10.6, m.PricePane())); ++y)
    dashes += image.pixelColor(column, y).lightness() < 200;
  EXPECT_GT(dashes, 20);
  QTest::keyClick(&w, Qt::Key_Escape);
  EXPECT_EQ(w.Model().Crosshair(), -1);
}

// The crosshair's date sits on the time axis under it: the strip changes in one span centred
// on the crosshair, whatever the font makes the label's width.
TEST(ChartWidgetTest, TheCrosshairShowsItsDateOnTheTimeAxis) {
  ChartWidget w;
  w.resize(800, 600);
  w.SetData(Fixture());
  w.show();
  const QImage plain = w.grab().toImage();
  w.Model().SetCrosshair(20);
  const QImage marked = w.grab().toImage();
  const view::ChartRect& strip = w.Model().TimeStrip();
  const double x = w.Model().CrosshairX();
  int changed = 0, left = plain.width(), right = -1;
  for (int py = static_cast<int>(strip.y); py < static_cast<int>(strip.Bottom()); ++py) {
    for (int px = 0; px < plain.width(); ++px) {
      if (plain.pixel(px, py) == marked.pixel(px, py)) continue;
      ++changed;
      left = std::min(left, px);
      right = std::max(right, px);
    }
  }
  EXPECT_GT(changed, 100);
  EXPECT_NEAR((left + right) / 2.0, x, 2.0);
  EXPECT_LT(right - left, plain.width() / 4);
}

}  // namespace
}  // namespace vavazav::app
