#include "app/chart_pane.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <array>
#include <charconv>

#include "app/chart_widget.h"
#include "app/grid_view.h"
#include "view/chart_request.h"

namespace vavazav::app {

namespace {

constexpr int kMaxPeriods = 8;
constexpr int kMaxPeriod = 999;

const std::array<std::vector<int>, 4> kPresets = {{
    {5, 10, 20, 60},
    {5, 10, 30, 60},
    {5, 20, 60, 120},
    {10, 20, 60, 250},
}};

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

std::optional<QString> AskWithDialog(QWidget* parent, const QString& current) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(QString::fromUtf8("均线周期"));
  dialog.setLabelText(QString::fromUtf8("周期（如 5 10 20 60）："));
  dialog.setTextValue(current);
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ,/]*")), edit));
  }
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue();
}

}  // namespace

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
    if (i < text.size() && !IsSeparator(text[i])) return std::nullopt;
    if (value < 1 || value > kMaxPeriod) return std::nullopt;
    periods.push_back(value);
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

ChartPane::ChartPane(GridView* grid, QWidget* parent)
    : QTabWidget(parent), chart_(new ChartWidget(this)), grid_(grid), ask_text_(&AskWithDialog) {
  setObjectName(QStringLiteral("tabs"));
  chart_->setObjectName(QStringLiteral("chart"));
  setDocumentMode(true);
  addTab(chart_, QString::fromUtf8("图表"));
  addTab(grid_, QString::fromUtf8("表格"));
  setCurrentIndex(kGridTab);
  setTabEnabled(kChartTab, false);
  connect(chart_, &ChartWidget::barActivated, this,
          [this](int index) { ShowGridRow(chart_->Model().Count() - index); });
  connect(chart_, &ChartWidget::stepStock, grid_, &GridView::StepStock);
  connect(this, &QTabWidget::currentChanged, this, [this](int index) {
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

void ChartPane::Clear() { chart_->SetData({}); }

void ChartPane::Show(const view::Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                     bool again) {
  const bool has_chart = view::HasChart(request.kind);
  view::ChartData data = has_chart ? view::ChartOf(request, catalog) : view::ChartData{};
  if (again) {
    chart_->UpdateData(std::move(data));
  } else {
    chart_->SetData(std::move(data));
  }
  switching_ = true;
  setTabEnabled(kChartTab, has_chart);
  setCurrentIndex(has_chart && prefer_chart_ ? kChartTab : kGridTab);
  switching_ = false;
  if (currentIndex() == kChartTab) FocusChart();
}

void ChartPane::ShowGridRow(int row) {
  const int rows = grid_->model()->rowCount();
  if (rows == 0) return;
  const int model_row = grid_->Model()->ModelRow(std::clamp(row, 1, rows));
  if (model_row < 0) return;
  const QModelIndex index = grid_->model()->index(model_row, 0);
  grid_->setCurrentIndex(index);
  grid_->selectRow(model_row);
  setCurrentIndex(kGridTab);
  grid_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  grid_->setFocus();
}

void ChartPane::AddMenuItems(QMenu* menu) {
  QMenu* ma = menu->addMenu(QString::fromUtf8("均线(&M)"));
  ma->setObjectName(QStringLiteral("menuMa"));
  presets_ = new QActionGroup(this);
  presets_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  for (const std::vector<int>& preset : kPresets) {
    std::string caption;
    for (int p : preset) caption += (caption.empty() ? "MA" : "/") + std::to_string(p);
    QAction* action = ma->addAction(QString::fromStdString(caption));
    action->setCheckable(true);
    presets_->addAction(action);
    connect(action, &QAction::triggered, this, [this, preset] { SetMaPeriods(preset); });
  }
  QAction* none = ma->addAction(QString::fromUtf8("无均线"));
  none->setCheckable(true);
  presets_->addAction(none);
  connect(none, &QAction::triggered, this, [this] { SetMaPeriods({}); });
  custom_ = ma->addAction(QString::fromUtf8("自定义…"));
  custom_->setObjectName(QStringLiteral("actMaCustom"));
  custom_->setCheckable(true);
  presets_->addAction(custom_);
  connect(custom_, &QAction::triggered, this, &ChartPane::AskMaPeriods);

  hollow_ = menu->addAction(QString::fromUtf8("空心阳线(&H)"));
  hollow_->setObjectName(QStringLiteral("actHollow"));
  hollow_->setCheckable(true);
  hollow_->setChecked(chart_->HollowUpCandles());
  connect(hollow_, &QAction::toggled, this, &ChartPane::SetHollowUpCandles);
  CheckPreset();
}

void ChartPane::SetMaPeriods(const std::vector<int>& periods) {
  chart_->SetMaPeriods(periods);
  CheckPreset();
}

const std::vector<int>& ChartPane::MaPeriods() const { return chart_->Model().MaPeriods(); }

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
  CheckPreset();
}

// The menu shows which choice the periods in force are.
void ChartPane::CheckPreset() {
  if (!presets_) return;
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
