/*
 * Joins a chart page and the grid as two tabs and ties the menu to the chart. Show reads the data
 * of a request, fills chart and board, and picks the tab from the kind and the user's last choice;
 * a double-clicked bar leads back to its grid row. Choices of averages, panes and BOLL go to the
 * chart's model first, and the menu's check marks are then read back from it, so the model holds
 * the truth. Until AddMenuItems has run there are no actions, and the code that ticks them does
 * nothing. The text helpers turn the choices into text for dialogs and settings, and back.
 */
#include "app/chart_pane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "app/chart_widget.h"
#include "app/grid_view.h"
#include "app/quote_board_widget.h"
#include "view/chart_request.h"

namespace vavazav::app {

namespace {

// Limits for typed input: ParseMaPeriods applies both, the indicator parameters only the second.
// SetMaPeriods itself checks neither.
constexpr int kMaxPeriods = 8;
constexpr int kMaxPeriod = 999;

// The order matters: AddMenuItems adds one action per preset in this order, and CheckPreset finds
// the action by the same index.
const std::array<std::vector<int>, 4> kPresets = {{
    {5, 10, 20, 60},
    {5, 10, 30, 60},
    {5, 20, 60, 120},
    {10, 20, 60, 250},
}};

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

// Runs a modal dialog. Cancelling gives no value, while an accepted empty text comes back as an
// empty string, which for the MA periods means none. The pattern limits the characters only;
// ranges and counts are left to the parsers.
std::optional<QString> AskInDialog(QWidget* parent, const QString& current, const char* title,
                                   const char* label, const QString& pattern) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(QString::fromUtf8(title));
  dialog.setLabelText(QString::fromUtf8(label));
  dialog.setTextValue(current);
  // QInputDialog has no accessor for its line edit, so it is looked up among the children. The
  // validator below gets the edit as its parent and is deleted with it.
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(current) + 40);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

std::optional<QString> AskWithDialog(QWidget* parent, const QString& current) {
  return AskInDialog(parent, current, "均线周期", "周期（如 5 10 20 60）：",
                     QStringLiteral("[0-9 ,/]*"));
}

std::optional<QString> AskParamsWithDialog(QWidget* parent, const QString& current) {
  return AskInDialog(parent, current, "指标参数",
                     "参数（如 MACD 12 26 9 KDJ 9 3 3 RSI 6 12 24 BOLL 20 2）：",
                     QStringLiteral("[0-9A-Za-z .,]*"));
}

using analysis::Indicator;

// One word of the parameter text: a name or a number.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    // Runs of separators yield no empty words: "MACD 12,, 26" gives three. A slash does not
    // separate here, unlike in the MA periods.
    if (c == ' ' || c == ',' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The whole word has to be a number in range: "12x" and "2.5" leave `end` short of the word's end,
// 0 and 1000 fail the range, and a number too large for int sets `error`.
std::optional<int> Period(const std::string& word) {
  int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  if (value < 1 || value > kMaxPeriod) return std::nullopt;
  return value;
}

std::string WidthText(double width) {
  std::string text = std::to_string(width);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// Reads the words in groups, a name and the numbers after it. It changes a copy of `base`, so a
// group that fails leaves nothing half applied. An empty text returns `base` as it is, and of two
// groups with the same name the later one wins.
std::optional<analysis::Params> ParseIndicatorParams(const std::string& text,
                                                     const analysis::Params& base) {
  analysis::Params params = base;
  const std::vector<std::string> words = Words(text);
  size_t i = 0;
  while (i < words.size()) {
    const QString name = QString::fromStdString(words[i]).toUpper();
    ++i;
    std::vector<std::string> numbers;
    // A word that starts with neither a digit nor a point ends the group and is read as the next
    // name, so "-3" fails as an unknown name. isdigit is undefined for negative char values, hence
    // the cast.
    while (i < words.size() && !words[i].empty() &&
           (std::isdigit(static_cast<unsigned char>(words[i][0])) || words[i][0] == '.')) {
      numbers.push_back(words[i++]);
    }
    std::vector<int> periods;
    const bool boll = name == QStringLiteral("BOLL");
    for (size_t k = 0; k < numbers.size(); ++k) {
      if (boll && k == 1) continue;  // the width is not a period
      const std::optional<int> p = Period(numbers[k]);
      if (!p) return std::nullopt;
      periods.push_back(*p);
    }
    if (name == QStringLiteral("MACD") && periods.size() == 3) {
      params.macd_fast = periods[0];
      params.macd_slow = periods[1];
      params.macd_signal = periods[2];
    } else if (name == QStringLiteral("KDJ") && periods.size() == 3) {
      params.kdj_n = periods[0];
      params.kdj_m1 = periods[1];
      params.kdj_m2 = periods[2];
    } else if (name == QStringLiteral("RSI") && !periods.empty() && periods.size() <= 3) {
      params.rsi = periods;
    } else if (boll && numbers.size() == 2) {
      bool ok = false;
      const double width = QString::fromStdString(numbers[1]).toDouble(&ok);
      if (!ok || !(width > 0) || width > 10) return std::nullopt;
      // With two numbers, `periods` holds just the first, since the loop above passed over the
      // width.
      params.boll_n = periods[0];
      params.boll_width = width;
    } else {
      return std::nullopt;
    }
  }
  return params;
}

// Writes what ParseIndicatorParams reads, so the dialog can start from it. The MA periods are not
// part of the text.
std::string IndicatorParamsText(const analysis::Params& p) {
  std::string rsi;
  for (int n : p.rsi) rsi.append(" ").append(std::to_string(n));
  return "MACD " + std::to_string(p.macd_fast) + " " + std::to_string(p.macd_slow) + " " +
         std::to_string(p.macd_signal) + " KDJ " + std::to_string(p.kdj_n) + " " +
         std::to_string(p.kdj_m1) + " " + std::to_string(p.kdj_m2) + " RSI" + rsi + " BOLL " +
         std::to_string(p.boll_n) + " " + WidthText(p.boll_width);
}

std::string PanesText(const std::vector<Indicator>& panes) {
  std::string text;
  for (Indicator i : panes) {
    if (!text.empty()) text.push_back(',');
    text.append(analysis::IndicatorName(i));
  }
  return text;
}

std::vector<Indicator> PanesFromText(const std::string& text) {
  std::vector<Indicator> panes;
  size_t from = 0;
  while (from <= text.size()) {
    // Without a further comma the name runs to the end of the text, and `from` then becomes size +
    // 1, which ends the loop. Empty names, as in "macd,,kdj", match no indicator and drop out.
    const size_t comma = std::min(text.find(',', from), text.size());
    Indicator i{};
    if (analysis::IndicatorFromName(text.substr(from, comma - from), i)) panes.push_back(i);
    from = comma + 1;
  }
  return panes;
}

namespace {}  // namespace

std::optional<std::vector<int>> ParseMaPeriods(const std::string& text) {
  std::vector<int> periods;
  size_t i = 0;
  while (i < text.size()) {
    if (IsSeparator(text[i])) {
      ++i;
      continue;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
    if (error != std::errc() || end == text.data() + i) return std::nullopt;
    i = static_cast<size_t>(end - text.data());
    // from_chars stops at the first character that is no digit, so "5x" would otherwise pass as 5.
    if (i < text.size() && !IsSeparator(text[i])) return std::nullopt;
    if (value < 1 || value > kMaxPeriod) return std::nullopt;
    periods.push_back(value);
    // Tested after the push: the eighth period passes, the ninth refuses the whole text.
    if (periods.size() > static_cast<size_t>(kMaxPeriods)) return std::nullopt;
  }
  return periods;
}

std::string MaPeriodsText(const std::vector<int>& periods) {
  std::string text;
  for (int p : periods) {
    if (!text.empty()) text += ' ';
    text += std::to_string(p);
  }
  return text;
}

// `chart_` and `board_` take `page_` as parent, so `page_` has to stay declared before them;
// members are initialised in the order of declaration.
ChartPane::ChartPane(GridView* grid, QWidget* parent)
    : QTabWidget(parent),
      page_(new QWidget(this)),
      chart_(new ChartWidget(page_)),
      board_(new QuoteBoardWidget(page_)),
      grid_(grid),
      ask_text_(&AskWithDialog),
      ask_params_(&AskParamsWithDialog) {
  setObjectName(QStringLiteral("tabs"));
  chart_->setObjectName(QStringLiteral("chart"));
  setDocumentMode(true);
  // The chart, and beside the intraday chart the 五档 board.
  auto* row = new QHBoxLayout(page_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(chart_, 1);
  row->addWidget(board_);
  board_->hide();
  // The order of the two addTab calls is what makes kChartTab 0 and kGridTab 1.
  addTab(page_, QString::fromUtf8("图表"));
  addTab(grid_, QString::fromUtf8("表格"));
  setCurrentIndex(kGridTab);
  setTabEnabled(kChartTab, false);
  connect(chart_, &ChartWidget::barActivated, this, [this](int index) {
    // The grid holds today's ticks only: an earlier day of the intraday chart has no row.
    const view::ChartModel& model = chart_->Model();
    if (model.Intraday() &&
        model.IntradayAxis().BarDay(static_cast<size_t>(index)) < model.IntradayAxis().Days() - 1)
      return;
    // Bars count up from the oldest, grid rows from the newest, starting at 1: of 100 bars, index
    // 99 is row 1 and index 0 is row 100.
    ShowGridRow(model.Count() - index);
  });
  connect(chart_, &ChartWidget::stepStock, grid_, &GridView::StepStock);
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
    // Show raises `switching_` around its own tab changes, so they do not count as the user's
    // choice. ShowGridRow does not raise it: going to a bar's row makes the grid the preferred
    // tab.
    if (!switching_) prefer_chart_ = index == kChartTab;
    if (index == kChartTab) FocusChart();
  });
}

void ChartPane::FocusChart() {
  // The chart's keys work as soon as it is shown; only typing in an edit or a combo keeps its
  // focus there.
  const QWidget* focus = QApplication::focusWidget();
  if (qobject_cast<const QLineEdit*>(focus) != nullptr ||
      qobject_cast<const QComboBox*>(focus) != nullptr) {
    return;
  }
  chart_->setFocus(Qt::OtherFocusReason);
}

// The tabs stay as they are, enabled or not, until the next Show.
void ChartPane::Clear() {
  chart_->SetData({});
  board_->SetRows({});
  board_->hide();
}

void ChartPane::Show(const view::Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                     bool again) {
  const bool has_chart = view::HasChart(request.kind);
  view::ChartData data =
      has_chart ? view::ChartOf(request, catalog, intraday_days_) : view::ChartData{};
  // The board reads the quote afresh, so 自动刷新 refreshes it with the chart.
  std::shared_ptr<data::Ihq0> quote;
  // `quote` stays null for other kinds, without a catalog or when the stock is not found; the
  // board is then emptied and hidden.
  if (request.kind == view::Kind::kTicks && catalog) {
    if (const std::shared_ptr<data::IGuPiao> stock = catalog->FindStock(request.key))
      quote = stock->GetHq0();
  }
  board_->SetRows(quote ? view::QuoteBoardRows(*quote) : std::vector<view::BoardRow>{});
  board_->setVisible(quote != nullptr);
  if (again) {
    chart_->UpdateData(std::move(data));
  } else {
    chart_->SetData(std::move(data));
  }
  // The guard covers setTabEnabled too: disabling the current tab makes QTabWidget move to another
  // one, and that would overwrite the user's choice. The chart's tab has to be enabled before it
  // can be chosen.
  switching_ = true;
  setTabEnabled(kChartTab, has_chart);
  setCurrentIndex(has_chart && prefer_chart_ ? kChartTab : kGridTab);
  switching_ = false;
  // currentChanged is not emitted when the tab stays the same, so the focus is asked for here as
  // well.
  if (currentIndex() == kChartTab) FocusChart();
}

void ChartPane::ShowGridRow(int row) {
  const int rows = grid_->model()->rowCount();
  // std::clamp needs its lower bound not above the upper one, which 1 and 0 rows would break. With
  // rows present, a number outside 1 to `rows` goes to the nearest end.
  if (rows == 0) return;
  const int model_row = grid_->Model()->ModelRow(std::clamp(row, 1, rows));
  if (model_row < 0) return;
  const QModelIndex index = grid_->model()->index(model_row, 0);
  grid_->setCurrentIndex(index);
  grid_->selectRow(model_row);
  // The tab comes to the front before scrolling and focus, so both act on a visible grid.
  setCurrentIndex(kGridTab);
  grid_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  grid_->setFocus();
}

void ChartPane::AddMenuItems(QMenu* menu) {
  QMenu* ma = menu->addMenu(QString::fromUtf8("均线(&M)"));
  ma->setObjectName(QStringLiteral("menuMa"));
  presets_ = new QActionGroup(this);
  // The presets, the entry for no averages and the custom entry share one exclusive group, so
  // checking one of them unchecks the others.
  presets_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (const std::vector<int>& preset : kPresets) {
    std::string caption;
    for (int p : preset) caption += (caption.empty() ? "MA" : "/") + std::to_string(p);
    QAction* action = ma->addAction(QString::fromStdString(caption));
    action->setCheckable(true);
    presets_->addAction(action);
    // `triggered` fires on the user's action, not on setChecked, so the ticks CheckPreset sets do
    // not come back as new choices.
    connect(action, &QAction::triggered, this, [this, preset] { SetMaPeriods(preset); });
  }
  QAction* none = ma->addAction(QString::fromUtf8("无均线"));
  none->setCheckable(true);
  presets_->addAction(none);
  connect(none, &QAction::triggered, this, [this] { SetMaPeriods({}); });
  custom_ = ma->addAction(QString::fromUtf8("自定义…"));
  custom_->setObjectName(QStringLiteral("actMaCustom"));
  // A click checks this entry before the dialog is answered; each way out of AskMaPeriods
  // therefore runs CheckPreset.
  custom_->setCheckable(true);
  presets_->addAction(custom_);
  connect(custom_, &QAction::triggered, this, &ChartPane::AskMaPeriods);

  QMenu* indicators = menu->addMenu(QString::fromUtf8("指标(&I)"));
  indicators->setObjectName(QStringLiteral("menuIndicators"));
  const std::pair<Indicator, const char*> items[] = {{Indicator::kMacd, "Ctrl+1"},
                                                     {Indicator::kKdj, "Ctrl+2"},
                                                     {Indicator::kRsi, "Ctrl+3"},
                                                     {Indicator::kBoll, "Ctrl+4"}};
  for (const auto& [indicator, key] : items) {
    if (indicator == Indicator::kBoll) indicators->addSeparator();
    const std::string caption = view::IndicatorCaption(indicator);
    QAction* action = indicators->addAction(
        QString::fromStdString(indicator == Indicator::kBoll ? caption + " (主图)" : caption));
    action->setObjectName(QStringLiteral("actIndicator") + QString::fromStdString(caption));
    action->setCheckable(true);
    action->setShortcut(QKeySequence(QString::fromLatin1(key)));
    indicator_actions_.emplace_back(indicator, action);
    // The init capture copies the value, as the structured binding ends with the loop step. For
    // panes `on` is not used: the model toggles, and CheckIndicators then ticks what the model
    // holds.
    connect(action, &QAction::triggered, this, [this, indicator = indicator](bool on) {
      if (indicator == Indicator::kBoll) {
        SetBoll(on);
        return;
      }
      view::ChartModel& model = chart_->Model();
      model.ToggleIndicatorPane(indicator);
      chart_->update();
      CheckIndicators();
    });
  }
  indicators->addSeparator();
  QMenu* days = indicators->addMenu(QString::fromUtf8("分时天数"));
  days->setObjectName(QStringLiteral("menuIntradayDays"));
  auto* day_group = new QActionGroup(this);
  for (int n = 1; n <= view::IntradayModel::kMaxDays; ++n) {
    QAction* action = days->addAction(QString::fromUtf8("%1 日").arg(n));
    action->setObjectName(QStringLiteral("actIntradayDays%1").arg(n));
    action->setCheckable(true);
    action->setChecked(n == intraday_days_);
    day_group->addAction(action);
    // The action at index i stands for i + 1 days; SetIntradayDays counts on that.
    day_actions_.push_back(action);
    connect(action, &QAction::triggered, this, [this, n] { SetIntradayDays(n); });
  }
  QAction* params = indicators->addAction(QString::fromUtf8("指标参数…"));
  params->setObjectName(QStringLiteral("actIndicatorParams"));
  connect(params, &QAction::triggered, this, &ChartPane::AskIndicatorParams);

  hollow_ = menu->addAction(QString::fromUtf8("空心阳线(&H)"));
  hollow_->setObjectName(QStringLiteral("actHollow"));
  hollow_->setCheckable(true);
  // Set before the connection, so the starting state does not call SetHollowUpCandles.
  hollow_->setChecked(chart_->HollowUpCandles());
  connect(hollow_, &QAction::toggled, this, &ChartPane::SetHollowUpCandles);
  CheckPreset();
  CheckIndicators();
}

void ChartPane::SetIntradayDays(int days) {
  days = std::clamp(days, 1, view::IntradayModel::kMaxDays);
  for (size_t i = 0; i < day_actions_.size(); ++i)
    day_actions_[i]->setChecked(static_cast<int>(i) + 1 == days);
  // No signal for an unchanged number. The field is set before the signal goes out, because a Show
  // called in answer reads it.
  if (days == intraday_days_) return;
  intraday_days_ = days;
  emit intradayDaysChanged(days);
}

void ChartPane::SetIndicatorPanes(const std::vector<Indicator>& panes) {
  chart_->Model().SetIndicatorPanes(panes);
  // The model was changed behind the widget's back, so the repaint has to be asked for.
  chart_->update();
  CheckIndicators();
}

void ChartPane::SetBoll(bool on) {
  chart_->Model().SetBoll(on);
  chart_->update();
  CheckIndicators();
}

void ChartPane::SetIndicatorParams(const analysis::Params& params) {
  analysis::Params p = params;
  p.ma = MaPeriods();  // the MA periods have their own menu
  chart_->Model().SetIndicatorParams(p);
  chart_->update();
}

void ChartPane::AskIndicatorParams() {
  const analysis::Params& current = chart_->Model().Indicators().Params();
  const std::optional<QString> text =
      ask_params_(this, QString::fromStdString(IndicatorParamsText(current)));
  if (!text) return;
  // A text that does not read keeps the parameters in force.
  if (std::optional<analysis::Params> params = ParseIndicatorParams(text->toStdString(), current))
    SetIndicatorParams(*params);
}

void ChartPane::CheckIndicators() {
  const view::ChartIndicators& list = chart_->Model().Indicators();
  for (const auto& [indicator, action] : indicator_actions_) {
    const auto& panes = list.PaneChoice();
    action->setChecked(indicator == Indicator::kBoll
                           ? list.Boll()
                           : std::find(panes.begin(), panes.end(), indicator) != panes.end());
  }
}

void ChartPane::SetMaPeriods(const std::vector<int>& periods) {
  chart_->SetMaPeriods(periods);
  CheckPreset();
}

const std::vector<int>& ChartPane::MaPeriods() const { return chart_->Model().MaPeriods(); }

// Called from outside, it checks the action, whose `toggled` signal calls it once more; that
// second call finds both states equal and stops.
void ChartPane::SetHollowUpCandles(bool hollow) {
  chart_->SetHollowUpCandles(hollow);
  if (hollow_ && hollow_->isChecked() != hollow) hollow_->setChecked(hollow);
}

void ChartPane::AskMaPeriods() {
  const std::optional<QString> text =
      ask_text_(this, QString::fromStdString(MaPeriodsText(MaPeriods())));
  if (text) {
    // The dialog admits digits and separators only; periods out of range keep the old ones.
    if (std::optional<std::vector<int>> periods = ParseMaPeriods(text->toStdString())) {
      SetMaPeriods(*periods);
      return;
    }
  }
  // Reached when the dialog was cancelled or the text did not read: the tick moves from the custom
  // entry back to the periods in force.
  CheckPreset();
}

// The menu shows which choice the periods in force are.
void ChartPane::CheckPreset() {
  if (!presets_) return;
  // In the order they were added: the presets, the entry for no averages, the custom one. Periods
  // are compared in order too, so 10 5 20 60 counts as custom.
  const QList<QAction*> actions = presets_->actions();
  const std::vector<int>& current = MaPeriods();
  for (size_t i = 0; i < kPresets.size(); ++i) {
    if (kPresets[i] == current) {
      actions[static_cast<qsizetype>(i)]->setChecked(true);
      return;
    }
  }
  (current.empty() ? actions[static_cast<qsizetype>(kPresets.size())] : custom_)->setChecked(true);
}

}  // namespace vavazav::app
