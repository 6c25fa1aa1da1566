// The window's chart tab, period and direction choice, number style and 自动刷新.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/chart_pane.h"
#include "app/chart_widget.h"
#include "app/grid_view.h"
#include "app/live_refresh.h"
#include "app/main_window.h"
#include "app/period_controls.h"
#include "app/quote_board_widget.h"
#include "platform/bytes.h"
#include "platform/text.h"
#include "tests/support/installation.h"
#include "tests/support/read_calls.h"
#include "tests/support/window.h"
#include "view/chart_request.h"
#include "view/live_watch.h"
#include "view/presenters.h"

namespace vavazav::app {
namespace {

namespace support = vavazav::test;

using data::AdjustMode;
using data::CalendarPeriod;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::StartsWith;

// 2023-11-15 00:00:00.
constexpr int32_t kDay = 1700006400;
constexpr int kDays = 40;
constexpr int kTicks = 60;

// SZ000001: 40 daily bars going up and down, two ex-rights events among them, a day of ticks
// and of minute bars; SH600000: a quote only.
support::Installation SampleInstallation(int ticks = kTicks) {
  support::StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  s.quote.time = kDay + 10 * 3600;
  s.quote.open = 10.0f;
  s.quote.close = 10.23f;
  s.quote.high = 10.5f;
  s.quote.low = 9.9f;
  s.quote.prev_close = 10.1f;
  for (int i = 0; i < kDays; ++i) {
    support::BarData bar;
    bar.time = kDay - (kDays - i) * 86400;
    const float base = 8.0f + 0.05f * static_cast<float>(i);
    const bool up = i % 3 != 0;
    bar.open = up ? base : base + 0.3f;
    bar.close = up ? base + 0.3f : base;
    bar.high = base + 0.4f;
    bar.low = base - 0.1f;
    bar.volume = 1000.0f + 10.0f * static_cast<float>(i);
    bar.amount = bar.volume * base;
    s.day.push_back(bar);
  }
  s.ex_rights = {{kDay - 30 * 86400, 0.3f, 0, 0, 0.1f}, {kDay - 10 * 86400, 0, 0.1f, 5.0f, 0.2f}};
  float cumulative = 0;
  for (int i = 0; i < ticks; ++i) {
    support::TickData tick;
    tick.time = kDay + 9 * 3600 + 30 * 60 + 60 * i;
    tick.price = 10.0f + 0.01f * static_cast<float>(i % 7);
    cumulative += 100.0f;
    tick.volume = cumulative;
    tick.amount = cumulative * 10.0f;
    s.ticks.push_back(tick);
  }
  for (int i = 0; i < 60; ++i) {
    support::BarData bar;
    bar.time = kDay - 86400 + 9 * 3600 + 31 * 60 + 60 * i;
    bar.open = bar.high = bar.low = bar.close = 9.5f + 0.01f * static_cast<float>(i % 5);
    bar.volume = 100;
    s.min1.push_back(bar);
    if (i % 5 == 4) s.min5.push_back(bar);
  }
  support::MarketData sz;
  sz.name = "SZ";
  sz.stocks = {s};
  support::StockData sh;
  sh.code = "600000";
  sh.name_gbk = platform::Utf8ToCp936("浦发银行");
  sh.quote = s.quote;
  support::MarketData shm;
  shm.name = "SH";
  shm.stocks = {sh};
  support::Installation described;
  described.markets = {sz, shm};
  return described;
}

class WindowViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { Reopen(nullptr); }

  // Ends the window (which saves to its settings) and opens a new one over `settings`.
  void Reopen(QSettings* settings) {
    window_.reset();
    UiHooks hooks;
    hooks.show_message = [this](QWidget*, const std::string& text) { errors_.push_back(text); };
    hooks.show_error = [this](QWidget*, const std::string& text) {
      errors_.push_back(text);
      live_at_error_.push_back(window_ && window_->Live()->Enabled());
    };
    window_ = std::make_unique<TForm1>(installed_.catalog, hooks, settings);
  }

  template <typename T>
  T* Find(const char* name) const {
    T* child = window_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Fills in the panel and presses 确定; `period` is a caption of the period combo, chosen
  // after the kind and the count.
  void Request(const char* kind, const char* count = "1", bool adjust = false,
               const char* period = nullptr, AdjustMode direction = AdjustMode::kForward,
               const char* code = "000001", const char* market = "rb9") {
    Find<QRadioButton>(kind)->setChecked(true);
    Find<QRadioButton>(market)->setChecked(true);
    Find<QLineEdit>("lbledt1")->setText(QString::fromUtf8(code));
    Find<QLineEdit>("lbledt2")->setText(QString::fromUtf8(count));
    if (period) ChoosePeriod(period);
    Find<QCheckBox>("chk1")->setChecked(adjust);
    QComboBox* mode = Find<QComboBox>("cbb2");
    mode->setCurrentIndex(mode->findData(static_cast<int>(direction)));
    Find<QPushButton>("btn1")->click();
  }

  // As a user picks an item: the combo's activation.
  void ChoosePeriod(const char* caption) {
    QComboBox* box = Find<QComboBox>("cbb1");
    const int index = box->findText(QString::fromUtf8(caption));
    ASSERT_GE(index, 0) << caption;
    box->setCurrentIndex(index);
    emit box->activated(index);
  }

  std::string PeriodShown() const { return Find<QComboBox>("cbb1")->currentText().toStdString(); }
  std::string Label() const { return Find<QLabel>("lbl1")->text().toStdString(); }
  std::string Status() const {
    return window_->findChild<QStatusBar*>()->currentMessage().toStdString();
  }
  view::StringGrid& Grid() const { return window_->Grid()->Grid(); }
  ChartWidget* Chart() const { return window_->Views()->Chart(); }
  QAction* Action(const char* name) const { return Find<QAction>(name); }

  // The grid the dispatch fills for a request, on its own.
  // The grid of the request in the window's style.
  view::StringGrid Expected(view::Request request) const {
    request.style = window_->TextStyleOfWindow();
    view::StringGrid grid;
    view::Present(request, installed_.catalog.root, grid);
    return grid;
  }

  support::InstalledCatalog installed_{SampleInstallation()};
  std::vector<std::string> errors_;
  std::vector<bool> live_at_error_;  // per error box: whether 自动刷新 still ran while it showed
  std::unique_ptr<TForm1> window_;
};

int Column(const view::StringGrid& grid, const char* header) {
  for (int c = 0; c < grid.ColCount(); ++c) {
    if (grid.Cell(c, 0) == header) return c;
  }
  return -1;
}

// For every kind with a chart, the chart holds the grid's bars: bar b (oldest first) is grid row
// count - b, with the same prices, in every adjustment and period.
TEST_F(WindowViewsTest, TheChartShowsTheGridsBarsInEveryPeriodAndAdjustment) {
  struct Case {
    const char* name;
    const char* kind;
    const char* count;
    bool adjust;
    const char* period;
    AdjustMode direction;
  };
  const Case cases[] = {
      {"daily", "rb1", "1", false, nullptr, AdjustMode::kForward},
      {"forward", "rb1", "1", true, nullptr, AdjustMode::kForward},
      {"backward", "rb1", "1", true, nullptr, AdjustMode::kBackward},
      {"3 days backward", "rb1", "3", true, nullptr, AdjustMode::kBackward},
      {"weeks", "rb1", "1", true, "周", AdjustMode::kForward},
      {"months", "rb1", "1", false, "月", AdjustMode::kForward},
      {"1 minute", "rb2", "1", false, nullptr, AdjustMode::kForward},
      {"15 minutes", "rb2", "1", false, "15分", AdjustMode::kForward},
      {"15 minutes backward", "rb2", "1", true, "15分", AdjustMode::kBackward},
      {"months backward", "rb1", "1", true, "月", AdjustMode::kBackward},
      {"ticks", "rb5", "1", false, nullptr, AdjustMode::kForward},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request(c.kind, c.count, c.adjust, c.period, c.direction);
    ASSERT_THAT(errors_, IsEmpty());
    EXPECT_TRUE(window_->Views()->isTabEnabled(ChartPane::kChartTab));
    const view::ChartData& data = Chart()->Model().Data();
    const int rows = Grid().RowCount() - 1;
    ASSERT_GT(rows, 1);
    ASSERT_EQ(static_cast<int>(data.bars.size()), rows);
    EXPECT_EQ(data.kind,
              std::string(c.kind) == "rb5" ? view::ChartKind::kIntraday : view::ChartKind::kBars);
    // The ticks' chart takes the price of each tick; bars take every field of their row.
    using Field = double view::ChartBar::*;
    const std::vector<std::pair<const char*, Field>> fields =
        std::string(c.kind) == "rb5"
            ? std::vector<std::pair<const char*, Field>>{{"最新价", &view::ChartBar::close}}
            : std::vector<std::pair<const char*, Field>>{
                  {"开盘", &view::ChartBar::open},     {"最高", &view::ChartBar::high},
                  {"最低", &view::ChartBar::low},      {"收盘", &view::ChartBar::close},
                  {"成交量", &view::ChartBar::volume}, {"成交额", &view::ChartBar::amount}};
    // The grid's typed values, which its texts are written from.
    const view::Table& table = window_->Grid()->Model()->Table();
    for (const auto& [header, field] : fields) {
      const int col = Column(Grid(), header);
      ASSERT_GT(col, 0) << header;
      const view::TableColumn& values = table.columns[static_cast<size_t>(col)];
      for (int b = 0; b < rows; ++b) {
        const auto row = static_cast<size_t>(table.TableRow(rows - b));
        // Grouped bars' volume and amount are double sums; the chart draws their float32.
        const float value = values.type == view::ColumnType::kDouble
                                ? static_cast<float>(values.doubles[row])
                                : values.floats[row];
        EXPECT_EQ(static_cast<float>(data.bars[static_cast<size_t>(b)].*field), value)
            << header << " of bar " << b << ", row " << rows - b;
      }
    }
  }
  // The periods differ from each other, so the cases above compared different series.
  Request("rb1", "1", false, "周");
  const int weeks = Grid().RowCount();
  Request("rb1", "1", false, "日");
  EXPECT_LT(weeks, Grid().RowCount());
}

// The kinds without a chart show the grid; the user's choice of tab outlasts them.
TEST_F(WindowViewsTest, KindsWithoutAChartDisableItsTabAndShowTheGrid) {
  Request("rb1");
  window_->Views()->setCurrentIndex(ChartPane::kChartTab);
  for (const char* kind : {"rb4", "rb8", "rb6", "rb7"}) {
    SCOPED_TRACE(kind);
    Request(kind);
    EXPECT_FALSE(window_->Views()->isTabEnabled(ChartPane::kChartTab));
    EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kGridTab);
    EXPECT_TRUE(Chart()->Model().Empty());
  }
  // The chart the user had chosen comes back with the next kind that has one.
  Request("rb1");
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kChartTab);
  window_->Views()->setCurrentIndex(ChartPane::kGridTab);
  Request("rb5");
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kGridTab);
  // A key that names no stock leaves an empty chart behind, not the last stock's.
  Request("rb1");
  ASSERT_FALSE(Chart()->Model().Empty());
  Request("rb1", "1", false, nullptr, AdjustMode::kForward, "999999");
  EXPECT_EQ(Label(), view::NoStockText("SZ999999"));
  EXPECT_TRUE(Chart()->Model().Empty());
  EXPECT_THAT(errors_, IsEmpty());
}

// Also while the grid is sorted: the row shown is the bar's, wherever sorting put it.
TEST_F(WindowViewsTest, DoubleClickOnABarSelectsItsRowAndShowsTheGrid) {
  window_->resize(800, 600);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  for (const char* kind : {"rb1", "rb5"}) {
    for (const bool sorted : {false, true}) {
      SCOPED_TRACE(::testing::Message() << kind << (sorted ? " sorted" : ""));
      Request(kind);
      GridView* grid = window_->Grid();
      const int price = Column(Grid(), std::string(kind) == "rb5" ? "最新价" : "收盘");
      if (sorted) grid->Sort(price - 1, Qt::AscendingOrder);
      window_->Views()->setCurrentIndex(ChartPane::kChartTab);
      ChartWidget* chart = Chart();
      const view::ChartModel& model = chart->Model();
      ASSERT_FALSE(model.Empty());
      // A bar in the middle of the visible range, or for the ticks a minute of the session.
      const int position = model.Intraday() ? 20 : (model.First() + model.LastVisible()) / 2;
      const double x = model.Intraday() ? model.MinuteX(position) : model.BarX(position);
      const int index = model.DataIndexAt(model.HitTest(x));
      ASSERT_GE(index, 0);
      const QPoint at(static_cast<int>(std::lround(x)),
                      static_cast<int>(model.PricePane().y + model.PricePane().h / 2));
      QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, at);
      EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kGridTab);
      // Bar `index` is grid row count - index in the presenter's order.
      const int grid_row = Grid().RowCount() - 1 - index;
      const QModelIndexList selected = grid->selectionModel()->selectedRows();
      ASSERT_EQ(selected.size(), 1);
      EXPECT_EQ(grid->currentIndex().row(), selected[0].row());
      EXPECT_EQ(grid->model()->headerData(selected[0].row(), Qt::Vertical).toString().toStdString(),
                Grid().Cell(0, grid_row));
      if (!sorted) {
        EXPECT_EQ(selected[0].row(), grid_row - 1);
      }
    }
  }
}

// With two intraday days, a double-click on today's minutes shows the tick's row; the day before
// has no rows in the grid and leaves the chart shown.
TEST_F(WindowViewsTest, DoubleClickOnAnEarlierIntradayDayKeepsTheChart) {
  window_->resize(800, 600);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  window_->Views()->SetIntradayDays(2);
  Request("rb5");
  window_->Views()->setCurrentIndex(ChartPane::kChartTab);
  const view::ChartModel& model = Chart()->Model();
  ASSERT_EQ(model.IntradayAxis().Days(), 2);
  const double y = model.PricePane().y + model.PricePane().h / 2;
  // A minute may be narrower than a pixel: the tick is the one under the pixel clicked.
  const auto pixel = [&](int minute) {
    return static_cast<int>(std::lround(model.MinuteX(minute)));
  };
  const auto click = [&](int minute) {
    QTest::mouseDClick(Chart(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(pixel(minute), static_cast<int>(y)));
  };
  click(20);  // the day before: its 1-minute bars
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kChartTab);
  const int index = model.DataIndexAt(model.HitTest(pixel(240 + 20)));
  ASSERT_GE(index, 0);
  click(240 + 20);
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kGridTab);
  const int grid_row = model.Count() - index;
  EXPECT_EQ(window_->Grid()->selectionModel()->selectedRows()[0].row(), grid_row - 1);
  EXPECT_THAT(errors_, IsEmpty());
}

// When 图表 is shown, by a click on its tab or by a presentation on it, the chart has the
// keys: no click into it first.
TEST_F(WindowViewsTest, TheChartHasTheKeysWhenItsTabIsShown) {
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  Request("rb1");
  Find<QWidget>("strngrd1")->setFocus();
  QTabBar* tabs = window_->Views()->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ChartPane::kChartTab).center());
  ASSERT_EQ(window_->Views()->currentIndex(), ChartPane::kChartTab);
  ASSERT_EQ(QApplication::focusWidget(), Chart());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(Chart()->Model().Crosshair(), Chart()->Model().Count() - 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
  EXPECT_EQ(Chart()->Model().Crosshair(), Chart()->Model().Count() - 2);

  // A kind clicked on the panel presents on the chart, which takes the keys again.
  QTest::mouseClick(Find<QWidget>("rb4"), Qt::LeftButton);
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kGridTab);
  QTest::mouseClick(Find<QWidget>("rb1"), Qt::LeftButton);
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kChartTab);
  EXPECT_EQ(QApplication::focusWidget(), Chart());
  // Typing in the code edit keeps its focus.
  QLineEdit* code = Find<QLineEdit>("lbledt1");
  code->setFocus();
  QTest::keyClick(code, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), code);
}

// The period combo writes 日线/分钟 and 多日线数 and follows them; the calendar periods are the
// combo's own.
TEST_F(WindowViewsTest, ThePeriodComboAndTheCountFollowEachOther) {
  PeriodControls* periods = window_->Periods();
  QLineEdit* count = Find<QLineEdit>("lbledt2");
  EXPECT_EQ(PeriodShown(), "1分");  // 分钟 with 1 at start

  ChoosePeriod("15分");
  EXPECT_TRUE(Find<QRadioButton>("rb2")->isChecked());
  EXPECT_EQ(count->text().toStdString(), "15");
  EXPECT_EQ(periods->Period(), std::nullopt);

  ChoosePeriod("周");
  EXPECT_TRUE(Find<QRadioButton>("rb1")->isChecked());
  EXPECT_EQ(count->text().toStdString(), "1");
  EXPECT_EQ(periods->Period(), CalendarPeriod::kWeek);

  // Another kind and back to 日线 keep the calendar period.
  Find<QRadioButton>("rb4")->click();
  EXPECT_EQ(periods->Period(), std::nullopt);
  Find<QRadioButton>("rb1")->click();
  EXPECT_EQ(PeriodShown(), "周");
  EXPECT_EQ(periods->Period(), CalendarPeriod::kWeek);

  // A count typed gives way: n days; no item names 3 days.
  count->setText("3");
  EXPECT_EQ(periods->PeriodBox()->currentIndex(), -1);
  EXPECT_EQ(periods->Period(), std::nullopt);
  count->setText("1");
  EXPECT_EQ(PeriodShown(), "日");
  Find<QRadioButton>("rb2")->click();
  EXPECT_EQ(PeriodShown(), "1分");
  count->setText("60");
  EXPECT_EQ(PeriodShown(), "60分");
  count->setText("abc");
  EXPECT_EQ(periods->PeriodBox()->currentIndex(), -1);

  // From another kind, a choice checks the bar kind it names.
  Find<QRadioButton>("rb6")->click();
  ChoosePeriod("30分");
  EXPECT_TRUE(Find<QRadioButton>("rb2")->isChecked());
  EXPECT_EQ(count->text().toStdString(), "30");
  ChoosePeriod("年");
  EXPECT_TRUE(Find<QRadioButton>("rb1")->isChecked());
  EXPECT_EQ(periods->Period(), CalendarPeriod::kYear);
}

// What the panel says reaches the grid: the request carries the period and the direction, and
// the switch step sets the direction (off when 除权 is not checked).
TEST_F(WindowViewsTest, TheRequestCarriesPeriodAndDirectionAndTheSwitchGetsTheDirection) {
  std::shared_ptr<data::ISetChuQuan> sw = installed_.catalog.root->GetChuQuanSwitch();
  struct Case {
    const char* name;
    const char* kind;
    const char* count;
    bool adjust;
    const char* period;
    AdjustMode direction;
    view::Request expected;
    const char* title;  // after "vavazav — 平安银行 SZ000001 "
  };
  const Case cases[] = {
      {"weeks",
       "rb1",
       "1",
       false,
       "周",
       AdjustMode::kForward,
       {view::Kind::kDay, "SZ000001", 1, false, AdjustMode::kForward, CalendarPeriod::kWeek},
       "周线"},
      {"quarters backward",
       "rb1",
       "1",
       true,
       "季",
       AdjustMode::kBackward,
       {view::Kind::kDay, "SZ000001", 1, true, AdjustMode::kBackward, CalendarPeriod::kQuarter},
       "季线 (后复权)"},
      {"daily backward",
       "rb1",
       "1",
       true,
       "日",
       AdjustMode::kBackward,
       {view::Kind::kDay, "SZ000001", 1, true, AdjustMode::kBackward, std::nullopt},
       "日线 (后复权)"},
      {"daily forward",
       "rb1",
       "1",
       true,
       "日",
       AdjustMode::kForward,
       {view::Kind::kDay, "SZ000001", 1, true, AdjustMode::kForward, std::nullopt},
       "日线 (前复权)"},
      {"5 minutes",
       "rb2",
       "5",
       false,
       nullptr,
       AdjustMode::kBackward,
       {view::Kind::kMinute, "SZ000001", 5, false, AdjustMode::kBackward, std::nullopt},
       "5分钟"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request(c.kind, c.count, c.adjust, c.period, c.direction);
    EXPECT_EQ(sw->GetMode(), c.adjust ? c.direction : AdjustMode::kNone);
    const view::StringGrid expected = Expected(c.expected);
    EXPECT_TRUE(SameShownTexts(Grid(), expected));
    EXPECT_EQ(Grid().RowCount(), expected.RowCount());
    EXPECT_EQ(window_->windowTitle().toStdString(),
              std::string("vavazav — 平安银行 SZ000001 ") + c.title);
  }
  // Backward and forward daily bars differ, so the direction was not lost on the way.
  const view::StringGrid forward =
      Expected({view::Kind::kDay, "SZ000001", 1, true, AdjustMode::kForward, std::nullopt});
  const view::StringGrid backward =
      Expected({view::Kind::kDay, "SZ000001", 1, true, AdjustMode::kBackward, std::nullopt});
  EXPECT_FALSE(SameShownTexts(forward, backward));

  // The step sets it also for the kinds without bars, after their presenter.
  Request("rb4", "1", true, nullptr, AdjustMode::kBackward);
  EXPECT_EQ(sw->GetEnabled(), 1);
  EXPECT_EQ(sw->GetMode(), AdjustMode::kBackward);
  Request("rb4", "1", false);
  EXPECT_EQ(sw->GetEnabled(), 0);
  EXPECT_THAT(errors_, IsEmpty());
}

// Prices with the stock's decimals (2 without 精度), volumes grouped and ISO dates until the 视图
// menu asks for exact numbers (the stored values widened) or the system's date formats.
TEST_F(WindowViewsTest, PricesVolumesAndDatesUntilTheViewMenuAsksOtherwise) {
  EXPECT_EQ(window_->GetNumberStyle(), platform::NumberStyle::kShort);
  EXPECT_FALSE(Action("actExact")->isChecked());
  EXPECT_FALSE(Action("actSystemFormats")->isChecked());
  Request("rb4");
  const int close = Column(Grid(), "收盘价");
  ASSERT_GT(close, 0);
  EXPECT_EQ(Grid().Cell(close, 1), "10.23");
  Request("rb1");
  const int open = Column(Grid(), "开盘");
  const int volume = Column(Grid(), "成交量");
  const int time = Column(Grid(), "时间");
  const std::string first_day = platform::DateTimeText(
      platform::EpochToDateTime(kDay - kDays * 86400), platform::IsoFormats());
  const int oldest = Grid().RowCount() - 1;
  EXPECT_EQ(Grid().Cell(open, oldest), "8.30");  // 8f + 0.3f: 8.30000019…
  EXPECT_EQ(Grid().Cell(volume, oldest), "1,000");
  EXPECT_EQ(Grid().Cell(time, oldest), first_day);
  // std::regex: GoogleTest's own engine on Windows has no [...] or {n}.
  EXPECT_TRUE(std::regex_match(first_day, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << first_day;

  // Checking an item re-presents at once.
  Action("actExact")->trigger();
  EXPECT_EQ(window_->GetNumberStyle(), platform::NumberStyle::kExact);
  EXPECT_EQ(Grid().Cell(open, oldest), "8.30000019073486");
  EXPECT_EQ(Grid().Cell(volume, oldest), "1000");
  Action("actSystemFormats")->trigger();
  EXPECT_TRUE(window_->SystemFormats());
  EXPECT_EQ(Grid().Cell(time, oldest),
            platform::DateTimeText(platform::EpochToDateTime(kDay - kDays * 86400),
                                   platform::SystemFormats()));
  window_->SetNumberStyle(platform::NumberStyle::kShort);
  window_->SetSystemFormats(false);
  EXPECT_FALSE(Action("actExact")->isChecked());
  EXPECT_FALSE(Action("actSystemFormats")->isChecked());
  EXPECT_EQ(Grid().Cell(open, oldest), "8.30");
  EXPECT_EQ(Grid().Cell(time, oldest), first_day);
  Request("rb4");
  EXPECT_EQ(Grid().Cell(close, 1), "10.23");
  EXPECT_THAT(errors_, IsEmpty());
}

TEST_F(WindowViewsTest, TheViewMenuSetsMovingAveragesAndHollowCandles) {
  Request("rb1");
  ChartPane* pane = window_->Views();
  EXPECT_THAT(pane->MaPeriods(), ElementsAre(5, 10, 20, 60));
  QMenu* ma = Find<QMenu>("menuMa");
  auto preset = [&](const char* caption) -> QAction* {
    for (QAction* action : ma->actions()) {
      if (action->text() == QString::fromUtf8(caption)) return action;
    }
    ADD_FAILURE() << caption;
    return nullptr;
  };
  EXPECT_TRUE(preset("MA5/10/20/60")->isChecked());
  preset("MA5/20/60/120")->trigger();
  EXPECT_THAT(Chart()->Model().MaPeriods(), ElementsAre(5, 20, 60, 120));
  EXPECT_EQ(Chart()->Model().Indicators().Overlays().size(), 4u);

  // 自定义…: the text the user typed; a period out of range keeps the periods in force.
  std::optional<QString> answer = QStringLiteral("7, 14 30");
  pane->SetAskText([&](QWidget*, const QString&) { return answer; });
  Action("actMaCustom")->trigger();
  EXPECT_THAT(pane->MaPeriods(), ElementsAre(7, 14, 30));
  EXPECT_TRUE(Action("actMaCustom")->isChecked());
  answer = QStringLiteral("0 5");
  Action("actMaCustom")->trigger();
  EXPECT_THAT(pane->MaPeriods(), ElementsAre(7, 14, 30));
  answer = std::nullopt;  // cancelled
  Action("actMaCustom")->trigger();
  EXPECT_THAT(pane->MaPeriods(), ElementsAre(7, 14, 30));
  // Periods kept across presentations.
  Request("rb2");
  EXPECT_THAT(Chart()->Model().MaPeriods(), ElementsAre(7, 14, 30));
  preset("无均线")->trigger();
  EXPECT_THAT(pane->MaPeriods(), IsEmpty());

  EXPECT_FALSE(Chart()->HollowUpCandles());
  Action("actHollow")->trigger();
  EXPECT_TRUE(Chart()->HollowUpCandles());
  Action("actHollow")->trigger();
  EXPECT_FALSE(Chart()->HollowUpCandles());
}

// What the window adds survives a restart: the period item, the direction, the number style,
// the moving averages and hollow candles.
TEST_F(WindowViewsTest, RemembersPeriodDirectionNumberStyleAndChartSettings) {
  QSettings settings(QString::fromStdString(installed_.dir.path() + "/settings/vavazav.ini"),
                     QSettings::IniFormat);
  Reopen(&settings);
  EXPECT_EQ(window_->GetNumberStyle(), platform::NumberStyle::kShort);  // nothing saved yet
  Request("rb1", "1", true, "月", AdjustMode::kBackward);
  Action("actExact")->trigger();
  Action("actSystemFormats")->trigger();
  window_->Views()->SetMaPeriods({7, 14});
  window_->Views()->SetHollowUpCandles(true);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTabBar* tabs = window_->Views()->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ChartPane::kChartTab).center());
  ASSERT_EQ(window_->Views()->currentIndex(), ChartPane::kChartTab);
  Reopen(&settings);
  // Shown at once, on the tab the user had chosen.
  EXPECT_EQ(window_->windowTitle().toStdString(), "vavazav — 平安银行 SZ000001 月线 (后复权)");
  EXPECT_EQ(window_->Views()->currentIndex(), ChartPane::kChartTab);
  EXPECT_GT(Chart()->Model().Count(), 0);
  EXPECT_EQ(PeriodShown(), "月");
  EXPECT_EQ(window_->Periods()->Period(), CalendarPeriod::kMonth);
  EXPECT_EQ(window_->Periods()->Direction(), AdjustMode::kBackward);
  EXPECT_TRUE(Find<QCheckBox>("chk1")->isChecked());
  EXPECT_EQ(window_->GetNumberStyle(), platform::NumberStyle::kExact);
  EXPECT_TRUE(Action("actExact")->isChecked());
  EXPECT_TRUE(window_->SystemFormats());
  EXPECT_TRUE(Action("actSystemFormats")->isChecked());
  EXPECT_THAT(window_->Views()->MaPeriods(), ElementsAre(7, 14));
  EXPECT_TRUE(Chart()->HollowUpCandles());

  // A calendar item that no longer fits the remembered kind and count is not forced on them.
  Request("rb2", "15");
  Reopen(&settings);
  EXPECT_EQ(PeriodShown(), "15分");
  EXPECT_EQ(window_->Periods()->Period(), std::nullopt);
  EXPECT_EQ(window_->windowTitle().toStdString(), "vavazav — 平安银行 SZ000001 15分钟");
  window_.reset();
  EXPECT_THAT(errors_, IsEmpty());
}

TEST(MaPeriodsText, ParsesWhatAUserTypes) {
  struct Case {
    const char* text;
    std::optional<std::vector<int>> periods;
  };
  const Case cases[] = {
      {"5 10 20 60", std::vector<int>{5, 10, 20, 60}},
      {" 5,10/ 20 ", std::vector<int>{5, 10, 20}},
      {"", std::vector<int>{}},
      {"999", std::vector<int>{999}},
      {"1 2 3 4 5 6 7 8", std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}},
      {"1 2 3 4 5 6 7 8 9", std::nullopt},
      {"0", std::nullopt},
      {"1000", std::nullopt},
      {"-5", std::nullopt},
      {"5a", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseMaPeriods(c.text), c.periods);
  }
  EXPECT_EQ(MaPeriodsText({5, 10}), "5 10");
}

// Ctrl+1 .. Ctrl+4 (as the 视图 > 指标 items say) show and hide MACD, KDJ, RSI and BOLL; their
// parameters, the intraday days and the choice survive a restart.
TEST_F(WindowViewsTest, IndicatorKeysAndParametersAreRemembered) {
  QSettings settings(QString::fromStdString(installed_.dir.path() + "/settings/vavazav.ini"),
                     QSettings::IniFormat);
  Reopen(&settings);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Request("rb1");
  QTabBar* tabs = window_->Views()->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(ChartPane::kChartTab).center());
  Chart()->setFocus();
  using analysis::Indicator;
  const auto& list = Chart()->Model().Indicators();
  EXPECT_TRUE(list.PaneChoice().empty());
  QTest::keyClick(Chart(), Qt::Key_3, Qt::ControlModifier);
  QTest::keyClick(Chart(), Qt::Key_1, Qt::ControlModifier);
  QTest::keyClick(Chart(), Qt::Key_4, Qt::ControlModifier);
  EXPECT_EQ(list.PaneChoice(), (std::vector{Indicator::kRsi, Indicator::kMacd}));
  EXPECT_TRUE(list.Boll());
  EXPECT_EQ(Chart()->Model().IndicatorPanes().size(), 2u);
  EXPECT_TRUE(Action("actIndicatorRSI")->isChecked());
  EXPECT_FALSE(Action("actIndicatorKDJ")->isChecked());
  QTest::keyClick(Chart(), Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(list.PaneChoice(), (std::vector{Indicator::kMacd}));
  QTest::keyClick(Chart(), Qt::Key_2, Qt::ControlModifier);

  // 指标参数…: what the user typed; a text that does not read keeps the parameters.
  std::optional<QString> answer = QStringLiteral("rsi 14 macd 6,13,5");
  window_->Views()->SetAskParams([&](QWidget*, const QString&) { return answer; });
  Action("actIndicatorParams")->trigger();
  EXPECT_EQ(list.Params().rsi, std::vector<int>{14});
  EXPECT_EQ(list.Params().macd_fast, 6);
  EXPECT_EQ(list.Caption(Indicator::kMacd), "MACD(6,13,5)");
  EXPECT_EQ(list.MaPeriods(), (std::vector<int>{5, 10, 20, 60}));
  answer = QStringLiteral("KDJ 9 3");
  Action("actIndicatorParams")->trigger();
  EXPECT_EQ(list.Params().kdj_m2, 3);
  Action("actIntradayDays3")->trigger();
  EXPECT_EQ(window_->Views()->IntradayDays(), 3);

  Reopen(&settings);
  const auto& again = Chart()->Model().Indicators();
  EXPECT_EQ(again.PaneChoice(), (std::vector{Indicator::kMacd, Indicator::kKdj}));
  EXPECT_TRUE(again.Boll());
  EXPECT_EQ(again.Params().rsi, std::vector<int>{14});
  EXPECT_EQ(again.Params().macd_slow, 13);
  EXPECT_EQ(window_->Views()->IntradayDays(), 3);
  EXPECT_TRUE(Action("actIntradayDays3")->isChecked());
  EXPECT_TRUE(Action("actIndicatorKDJ")->isChecked());
  window_.reset();
  EXPECT_THAT(errors_, IsEmpty());
}

// The 五档 board stands beside the intraday chart only, and shows the quote.
TEST_F(WindowViewsTest, TheBoardStandsBesideTheIntradayChart) {
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  Request("rb5");
  QuoteBoardWidget* board = window_->Views()->Board();
  EXPECT_TRUE(board->isVisibleTo(board->parentWidget()));
  ASSERT_EQ(board->Rows().size(), 22u);
  EXPECT_EQ(board->Rows()[0].label, "卖五");
  EXPECT_EQ(board->Rows()[10].label, "最新");
  EXPECT_EQ(board->Rows()[10].price, "10.23");
  EXPECT_EQ(board->Rows()[11].price, "0.13");  // 10.23 - 10.1
  EXPECT_EQ(board->Rows()[11].sign, 1);
  Request("rb1");
  EXPECT_FALSE(board->isVisibleTo(board->parentWidget()));
  EXPECT_THAT(errors_, IsEmpty());
}

TEST(IndicatorParamsText, ParsesWhatAUserTypes) {
  const analysis::Params base;
  struct Case {
    const char* text;
    bool ok;
    std::string written;  // IndicatorParamsText of the result
  };
  const Case cases[] = {
      {"", true, "MACD 12 26 9 KDJ 9 3 3 RSI 6 12 24 BOLL 20 2"},
      {"boll 26 2.5", true, "MACD 12 26 9 KDJ 9 3 3 RSI 6 12 24 BOLL 26 2.5"},
      {"RSI 6, KDJ 5 2 2", true, "MACD 12 26 9 KDJ 5 2 2 RSI 6 BOLL 20 2"},
      {"MACD 12 26", false, ""},
      {"RSI 1 2 3 4", false, ""},
      {"BOLL 20 0", false, ""},
      {"BOLL 20 11", false, ""},
      {"KDJ 0 3 3", false, ""},
      {"VOL 5", false, ""},
      {"12 26 9", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<analysis::Params> p = ParseIndicatorParams(c.text, base);
    ASSERT_EQ(p.has_value(), c.ok);
    if (p) {
      EXPECT_EQ(IndicatorParamsText(*p), c.written);
    }
  }
  EXPECT_EQ(PanesText({analysis::Indicator::kRsi, analysis::Indicator::kKdj}), "rsi,kdj");
  EXPECT_EQ(PanesFromText("kdj,,nope,macd"),
            (std::vector{analysis::Indicator::kKdj, analysis::Indicator::kMacd}));
}

// 自动刷新 follows a tick file that grows, keeps the view's place, and re-presents nothing when
// nothing changed.
TEST_F(WindowViewsTest, LiveRefreshFollowsAGrowingFileAndKeepsThePlace) {
  window_->resize(746, 480);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QCheckBox* live = Find<QCheckBox>("chk2");
  EXPECT_EQ(live->text().toStdString(), "自动刷新");
  EXPECT_FALSE(window_->Live()->Enabled());
  live->setChecked(true);
  EXPECT_TRUE(window_->Live()->Enabled());
  EXPECT_EQ(window_->Live()->Timer()->interval(), 3000);

  Request("rb5");
  ASSERT_EQ(Grid().RowCount(), kTicks + 1);
  GridView* view = window_->Grid();
  const auto label = [&](int row) {
    return view->model()->headerData(row, Qt::Vertical).toString().toStdString();
  };
  view->selectRow(30);
  view->verticalScrollBar()->setValue(20);
  ASSERT_GT(view->rowAt(0), 0);
  const std::string selected_tick = label(30);

  // Nothing changed: nothing is presented again, and a round reads only what the readers' own
  // change test reads.
  view::LiveWatch alone(installed_.catalog.root);
  alone.Watch({view::Kind::kTicks, "SZ000001"});
  const uint64_t own = support::ReadsOf([&] { EXPECT_FALSE(alone.Changed()); });
  const auto revision = Grid().Revision();
  EXPECT_EQ(support::ReadsOf([&] { EXPECT_FALSE(window_->Live()->Check()); }), own);
  EXPECT_EQ(Grid().Revision(), revision);

  // The other program appends ticks (and bumps the report's change stamp). The newest tick comes
  // in above: the selection stays on its tick, and the rows in view stay in view; a view at the
  // top stays at the top, showing the new tick.
  for (const bool at_top : {false, true}) {
    SCOPED_TRACE(at_top ? "at the top" : "scrolled");
    if (at_top) view->verticalScrollBar()->setValue(0);
    const int rows = Grid().RowCount();
    const int selected_row = view->selectionModel()->selectedRows()[0].row();
    const int first_shown = view->rowAt(0);
    support::Installation grown = SampleInstallation(rows);  // rows: the header and the ticks
    grown.markets[0].report_stamp = rows;
    grown.markets[0].stocks[0].quote.close = at_top ? 10.5f : 10.4f;
    support::WriteInstallation(grown, installed_.written.prefix_dir);
    EXPECT_TRUE(window_->Live()->Check());
    EXPECT_EQ(Grid().RowCount(), rows + 1);
    // The 五档 board beside the chart follows the quote.
    EXPECT_EQ(window_->Views()->Board()->Rows()[10].price, at_top ? "10.50" : "10.40");
    EXPECT_EQ(Chart()->Model().Count(), rows);
    const QModelIndexList selected = view->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), selected_row + 1);
    EXPECT_EQ(label(selected[0].row()), selected_tick);
    EXPECT_EQ(view->currentIndex().row(), selected_row + 1);
    EXPECT_EQ(view->rowAt(0), at_top ? 0 : first_shown + 1);
    EXPECT_LE(support::ReadsOf([&] { EXPECT_FALSE(window_->Live()->Check()); }), own);
  }

  // Unchecked, the timer stops.
  live->setChecked(false);
  EXPECT_FALSE(window_->Live()->Enabled());
  EXPECT_THAT(errors_, IsEmpty());
}

// Presenting the shown request again (自动刷新, another number style) keeps the chart's zoom
// and the grid's sort; a new presentation starts afresh.
TEST_F(WindowViewsTest, ARepresentationKeepsTheChartsZoomAndTheGridsSort) {
  Request("rb1");
  const int fresh = Chart()->Model().Slots();
  Chart()->Model().Zoom(1);
  const int visible = Chart()->Model().Slots();
  ASSERT_LT(visible, fresh);
  GridView* view = window_->Grid();
  const int close = Column(Grid(), "收盘") - 1;
  view->Sort(close, Qt::AscendingOrder);
  const auto lowest = [&] {
    return std::stof(view->model()->index(0, close).data().toString().toStdString());
  };
  const float before = lowest();
  window_->SetNumberStyle(platform::NumberStyle::kExact);
  EXPECT_EQ(Chart()->Model().Slots(), visible);
  EXPECT_TRUE(view->horizontalHeader()->isSortIndicatorShown());
  EXPECT_EQ(lowest(), before);
  Request("rb1");
  EXPECT_EQ(Chart()->Model().Slots(), fresh);
  EXPECT_FALSE(view->horizontalHeader()->isSortIndicatorShown());
  EXPECT_THAT(errors_, IsEmpty());
}

// The change test is the window's hook: one that says "unchanged" costs no read at all, one that
// says "changed" re-presents once per round.
TEST_F(WindowViewsTest, LiveRefreshAsksOnlyTheChangeTestItIsGiven) {
  Find<QCheckBox>("chk2")->setChecked(true);
  int asked = 0;
  bool changed = false;
  std::vector<view::Kind> watched;
  window_->SetChangeTestFactory([&](const view::Request& request) {
    watched.push_back(request.kind);
    return [&] {
      ++asked;
      return changed;
    };
  });
  Request("rb1");
  Request("rb6");
  // The request shown at start is watched as soon as the factory is given.
  EXPECT_THAT(watched, ElementsAre(view::Kind::kMinute, view::Kind::kDay, view::Kind::kFinance));
  const auto revision = Grid().Revision();
  EXPECT_EQ(support::ReadsOf([&] { EXPECT_FALSE(window_->Live()->Check()); }), 0u);
  EXPECT_EQ(Grid().Revision(), revision);
  changed = true;
  EXPECT_TRUE(window_->Live()->Check());
  EXPECT_NE(Grid().Revision(), revision);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Column(Grid(), "报告期"), 1);  // still the finance grid
}

// A change test that keeps failing (the entry claims a whole block of ticks, the file holds
// fewer) is said at once in the status bar and the label, over the rows shown before; the rounds
// go on without a box, and the first that reads again presents the file anew.
TEST_F(WindowViewsTest, LiveRefreshSaysAPersistentReadFailureAndRecovers) {
  Find<QCheckBox>("chk2")->setChecked(true);
  Request("rb5");
  ASSERT_EQ(Grid().RowCount(), kTicks + 1);
  const std::string report = installed_.written.market_dir("SZ") + "/Report.dat";
  const std::string whole = support::ReadFileBytes(report);
  const int64_t entry = support::EntryOffset(0);
  ASSERT_EQ(whole.substr(static_cast<size_t>(entry), 6), "000001");
  const int16_t block = static_cast<int16_t>(platform::LoadI16(
      reinterpret_cast<const uint8_t*>(whole.data()) + entry + support::kCodeSize + 4));
  uint8_t claim[2];
  platform::StoreU16(claim, 236);
  support::PatchFile(report, entry + support::kCodeSize, claim, sizeof claim);
  support::TruncateFile(
      report, support::BlockOffset(support::kReportBlockSize, block) + 200 * support::kTickSize);
  for (int round = 0; round < 2; ++round) {
    EXPECT_FALSE(window_->Live()->Check());
    EXPECT_THAT(Status(), StartsWith("读取失败：Stream read error"));
    EXPECT_EQ(Label(), Status());
    EXPECT_EQ(Grid().RowCount(), kTicks + 1);
    EXPECT_TRUE(window_->Live()->Enabled());
  }
  EXPECT_THAT(errors_, IsEmpty());

  support::WriteFileBytes(report, whole);
  EXPECT_TRUE(window_->Live()->Check());
  EXPECT_EQ(Grid().RowCount(), kTicks + 1);
  EXPECT_THAT(Status(), Not(StartsWith("读取失败")));
  EXPECT_THAT(Label(), Not(StartsWith("读取失败")));
  EXPECT_FALSE(window_->Live()->Check());
  EXPECT_THAT(errors_, IsEmpty());
}

// A re-presentation under 自动刷新 that fails (the stock list cut inside a slot, as in the
// middle of a write) is said at once in the status bar and the label, without a box; 自动刷新
// stays on, presents again at every round and shows the rows once the file is whole again. A
// presentation the user asks for with 确定 still tells its failure in a box.
TEST_F(WindowViewsTest, LiveRefreshSaysAFailedRepresentationAndRecovers) {
  window_->resize(746, 480);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QCheckBox* live = Find<QCheckBox>("chk2");
  QTest::mouseClick(live, Qt::LeftButton);
  ASSERT_TRUE(window_->Live()->Enabled());
  QTest::mouseClick(Find<QRadioButton>("rb4"), Qt::LeftButton);  // 最新行情 presents at once
  ASSERT_EQ(Grid().RowCount(), 2);
  const std::string quote = Grid().Cell(1, 1);
  window_->SetChangeTestFactory([](const view::Request&) { return [] { return true; }; });
  const std::string info = installed_.written.market_dir("SZ") + "/stkInfo60.dat";
  const std::string whole = support::ReadFileBytes(info);
  support::TruncateFile(info, support::QuoteOffset(1152, 0) + 10);
  window_->Live()->Timer()->setInterval(20);
  for (int round = 0; round < 2; ++round) {
    QTest::qWait(400);  // rounds of the timer, each presenting (three reads, two pauses) again
    EXPECT_THAT(Status(), StartsWith("读取失败：data changed while reading"));
    EXPECT_EQ(Label(), Status());
    EXPECT_EQ(Grid().RowCount(), 0);
    EXPECT_TRUE(live->isChecked());
    EXPECT_TRUE(window_->Live()->Enabled());
  }
  EXPECT_THAT(errors_, IsEmpty());

  support::WriteFileBytes(info, whole);
  QTest::qWait(400);
  ASSERT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Cell(1, 1), quote);
  EXPECT_THAT(Status(), Not(StartsWith("读取失败")));
  EXPECT_THAT(Label(), Not(StartsWith("读取失败")));
  EXPECT_THAT(errors_, IsEmpty());

  // 确定 over the damaged file: the user's own request keeps its box.
  window_->Live()->Timer()->setInterval(LiveRefresh::kIntervalMs);
  support::TruncateFile(info, support::QuoteOffset(1152, 0) + 10);
  QTest::mouseClick(Find<QPushButton>("btn1"), Qt::LeftButton);
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_THAT(errors_[0], StartsWith("data changed while reading"));
  EXPECT_THAT(Status(), StartsWith("读取失败：data changed while reading"));
  support::WriteFileBytes(info, whole);
}

// A round of 自动刷新 that finds the stock missing (a stock list caught between two writes) says
// so and keeps watching: the rows come back at the round that finds the stock again.
TEST_F(WindowViewsTest, LiveRefreshKeepsWatchingAStockThatWentMissing) {
  window_->resize(746, 480);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTest::mouseClick(Find<QCheckBox>("chk2"), Qt::LeftButton);
  QTest::mouseClick(Find<QRadioButton>("rb6"), Qt::LeftButton);  // 财务 presents at once
  ASSERT_EQ(Grid().RowCount(), 2);
  const std::string figure = Grid().Cell(4, 1);
  const std::string info = installed_.written.market_dir("SZ") + "/stkInfo60.dat";
  const std::string whole = support::ReadFileBytes(info);
  std::string blank = whole;
  const size_t code = blank.find("000001");
  ASSERT_NE(code, std::string::npos);
  blank.replace(code, 6, std::string(6, '\0'));
  blank[8] = static_cast<char>(blank[8] + 1);  // a new info stamp: the list is loaded again
  support::WriteFileBytes(info, blank);
  window_->Live()->Timer()->setInterval(20);
  QTest::qWait(200);
  EXPECT_EQ(Grid().RowCount(), 0);
  EXPECT_THAT(Status(), ::testing::HasSubstr("SZ000001"));
  std::string back = whole;
  back[8] = static_cast<char>(back[8] + 2);
  support::WriteFileBytes(info, back);
  QTest::qWait(200);
  ASSERT_EQ(Grid().RowCount(), 2);
  EXPECT_EQ(Grid().Cell(4, 1), figure);
  EXPECT_THAT(errors_, IsEmpty());
}

}  // namespace
}  // namespace vavazav::app
