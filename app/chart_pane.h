#pragma once

#include <QString>
#include <QTabWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/indicators.h"
#include "data/ivek.h"
#include "view/request.h"

class QAction;
class QActionGroup;
class QMenu;

namespace vavazav::app {

class ChartWidget;
class GridView;
class QuoteBoardWidget;

// Reads a list of moving-average periods as a user types it: whole numbers from 1 to 999
// separated by blanks, commas or slashes, at most eight; an empty text means none. No value for
// anything else.
std::optional<std::vector<int>> ParseMaPeriods(const std::string& text);
std::string MaPeriodsText(const std::vector<int>& periods);

// The indicator parameters as the user edits them: "MACD 12 26 9 KDJ 9 3 3 RSI 6 12 24 BOLL 20 2"
// (names in any case and order, numbers separated by blanks or commas; a name left out keeps
// its parameters). Whole numbers 1 to 999 (RSI one to three of them), BOLL's width above 0 up to
// 10. No value for anything else.
std::optional<analysis::Params> ParseIndicatorParams(const std::string& text,
                                                     const analysis::Params& base);
std::string IndicatorParamsText(const analysis::Params& params);
// "macd,kdj" for the settings, and back (unknown names are skipped).
std::string PanesText(const std::vector<analysis::Indicator>& panes);
std::vector<analysis::Indicator> PanesFromText(const std::string& text);

// The two views of one request: 图表 (the chart) and 表格 (the window's grid). The chart is read
// after the grid's presentation from the same stock and series; kinds without a chart disable
// its tab and show the grid, and the chart comes back with the next kind that has one when the
// user had chosen it. A double-click on a bar selects that bar's row in the grid and shows the
// grid.
class ChartPane : public QTabWidget {
  Q_OBJECT

 public:
  static constexpr int kChartTab = 0;
  static constexpr int kGridTab = 1;

  // Asks the user for MA periods or indicator parameters, given the current ones as text; no
  // value when cancelled.
  using AskText = std::function<std::optional<QString>(QWidget* parent, const QString& current)>;
  void SetAskParams(AskText ask) { ask_params_ = std::move(ask); }

  // Takes `grid` as the page of 表格, which is shown at start.
  explicit ChartPane(GridView* grid, QWidget* parent = nullptr);

  // Empties the chart (a presentation begins, or failed).
  void Clear();
  // Shows the chart of a request whose grid was just presented; the chart's tab is enabled for
  // the kinds that have one, else the grid is shown. `again`: the request shown before, read
  // anew (自动刷新, another number style): the chart keeps its zoom and crosshair.
  void Show(const view::Request& request, const std::shared_ptr<data::IZongLi>& catalog,
            bool again = false);

  // The View menu's chart items: the MA periods (presets and 自定义…), the indicators (MACD
  // Ctrl+1, KDJ Ctrl+2, RSI Ctrl+3 in panes, BOLL Ctrl+4 over the candles, 指标参数…) and
  // 空心阳线.
  void AddMenuItems(QMenu* menu);
  void SetIndicatorPanes(const std::vector<analysis::Indicator>& panes);
  void SetBoll(bool on);
  void SetIndicatorParams(const analysis::Params& params);
  // Days of the intraday chart side by side, 1 to 5 (视图 > 指标 > 分时天数).
  void SetIntradayDays(int days);
  int IntradayDays() const { return intraday_days_; }
  void SetMaPeriods(const std::vector<int>& periods);
  const std::vector<int>& MaPeriods() const;
  void SetHollowUpCandles(bool hollow);
  void SetAskText(AskText ask) { ask_text_ = std::move(ask); }

  ChartWidget* Chart() const { return chart_; }
  // The 五档 board, shown beside the intraday chart.
  QuoteBoardWidget* Board() const { return board_; }
  // The user's last choice of tab, which the next kind with a chart shows.
  bool PrefersChart() const { return prefer_chart_; }
  void SetPrefersChart(bool chart) { prefer_chart_ = chart; }
  // Selects grid row `row` (1 = the first row below the headers, in the presenter's order, also
  // while the grid is sorted) and shows the grid.
  void ShowGridRow(int row);

 signals:
  // The user chose another number of intraday days: the shown ticks' chart is read again.
  void intradayDaysChanged(int days);

 private:
  void AskMaPeriods();
  void FocusChart();
  void AskIndicatorParams();
  void CheckPreset();
  void CheckIndicators();

  QWidget* page_;
  ChartWidget* chart_;
  QuoteBoardWidget* board_;
  GridView* grid_;
  QActionGroup* presets_ = nullptr;
  QAction* hollow_ = nullptr;
  QAction* custom_ = nullptr;
  std::vector<std::pair<analysis::Indicator, QAction*>> indicator_actions_;
  std::vector<QAction*> day_actions_;
  int intraday_days_ = 1;
  AskText ask_text_;
  AskText ask_params_;
  bool prefer_chart_ = false;  // the user's last choice of tab
  bool switching_ = false;     // while the pane itself changes the tab
};

}  // namespace vavazav::app
