// The window beside its panel and grid: the period and direction choice,
// the number style, 自动刷新, and the chart as a second view of the grid's request.

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <exception>
#include <string>
#include <utility>

#include "app/chart_pane.h"
#include "app/chart_widget.h"
#include "app/elided_label.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/period_controls.h"
#include "app/watch_list.h"
#include "view/live_watch.h"
#include "view/vocabulary.h"

namespace vavazav::app {

namespace {

// The readers' own change tests (view::LiveWatch): a round when nothing changed reads no more
// than those tests read. A first look that fails is tried again at the next round.
LiveRefresh::ChangeTest WatchChanges(const std::shared_ptr<data::IZongLi>& catalog,
                                     const view::Request& request) {
  // Shared, so that copies of the returned test keep one common state.
  auto watch = std::make_shared<view::LiveWatch>(catalog);
  // A failure must not stop the caller, which has just presented its rows or is handling the check
  // box; watching() then tells the test below to try again.
  try {
    watch->Watch(request);
  } catch (const std::exception&) {
  }
  return [watch, request] {
    // The late first look only gives later rounds something to compare with, so it reports no
    // change. If it succeeds in round 3, round 4 is the first to call Changed(). An exception here
    // goes on to whoever runs the test.
    if (!watch->watching()) {
      watch->Watch(request);
      return false;
    }
    return watch->Changed();
  };
}

}  // namespace

// The order matters: chk2_ and the splitter must exist before BuildWatchList, which connects to
// the one and keeps the address of the other. The handlers connected here use live_, made near the
// end, so none of them may run before that.
void TForm1::BuildViews(QBoxLayout& layout) {
  periods_ = new PeriodControls(pnl1_, rb1_, rb2_, lbledt2_);

  chk2_ = new QCheckBox(QString::fromUtf8("自动刷新"), pnl1_);
  chk2_->setObjectName(QStringLiteral("chk2"));

  views_ = new ChartPane(strngrd1_, this);
  connect(views_, &ChartPane::intradayDaysChanged, this, [this] {
    // The number of days matters to a tick request alone; other kinds are not read again for it.
    if (shown_ && shown_->kind == view::Kind::kTicks) Guarded([this] { Represent(); });
  });
  // The views and, beside them, 自选股.
  auto* beside = new QSplitter(Qt::Horizontal, this);
  beside->setObjectName(QStringLiteral("viewsSplitter"));
  beside->setChildrenCollapsible(false);
  beside->addWidget(views_);
  layout.addWidget(beside, 1);

  menu_bar_ = new QMenuBar(this);
  menu_bar_->setObjectName(QStringLiteral("menuBar"));
  QMenu* view_menu = menu_bar_->addMenu(QString::fromUtf8("视图(&V)"));
  view_menu->setObjectName(QStringLiteral("menuView"));
  views_->AddMenuItems(view_menu);
  BuildWatchList(*beside, *view_menu);
  view_menu->addSeparator();
  exact_numbers_ = view_menu->addAction(QString::fromUtf8("精确数字(&E)"));
  exact_numbers_->setObjectName(QStringLiteral("actExact"));
  exact_numbers_->setCheckable(true);
  // Set before the connection below, so the initial state does not call SetNumberStyle.
  exact_numbers_->setChecked(number_style_ == platform::NumberStyle::kExact);
  connect(exact_numbers_, &QAction::toggled, this, [this](bool exact) {
    SetNumberStyle(exact ? platform::NumberStyle::kExact : platform::NumberStyle::kShort);
  });
  system_formats_action_ = view_menu->addAction(QString::fromUtf8("系统日期格式(&D)"));
  system_formats_action_->setObjectName(QStringLiteral("actSystemFormats"));
  system_formats_action_->setCheckable(true);
  connect(system_formats_action_, &QAction::toggled, this, &TForm1::SetSystemFormats);
  layout.setMenuBar(menu_bar_);

  // A change test that cannot read, and a re-presentation that fails, are said where the rows
  // are told, at once and without a box; the refresh goes on, and presents the request again
  // at every round until it reads (so the rows come back when the file does).
  live_ = new LiveRefresh([this] { Represent(); }, this,
                          [this](const std::string& error) {
                            const QString text = QString::fromStdString("读取失败：" + error);
                            lbl1_->SetText(text);
                            status_->showMessage(text);
                          });
  // Watched only while 自动刷新 is on: otherwise a presentation costs no read for it.
  connect(chk2_, &QCheckBox::toggled, this, [this](bool on) {
    // The old test goes first, so none made for an earlier request stays. With nothing shown yet,
    // PresentationDone starts the watch when rows arrive.
    live_->Forget();
    if (on && shown_ && change_test_) live_->Watch(change_test_(*shown_));
    live_->SetEnabled(on);
  });
  // catalog_.root is read at each call, so a new test uses the catalog that is open at that time.
  change_test_ = [this](const view::Request& request) {
    return WatchChanges(catalog_.root, request);
  };
}

void TForm1::SetNumberStyle(platform::NumberStyle style) {
  if (style == number_style_) return;
  // Stored before the menu entry is set: setChecked emits toggled, which calls this method again,
  // and that inner call must find the styles equal and return. In the other order it would present
  // the request a second time.
  number_style_ = style;
  if (exact_numbers_) exact_numbers_->setChecked(style == platform::NumberStyle::kExact);
  Guarded([this] { Represent(); });
}

void TForm1::SetSystemFormats(bool system) {
  if (system == system_formats_) return;
  // Same order as in SetNumberStyle, for the same reason: the call that comes back through toggled
  // ends at the comparison.
  system_formats_ = system;
  if (system_formats_action_) system_formats_action_->setChecked(system);
  Guarded([this] { Represent(); });
}

platform::TextStyle TForm1::TextStyleOfWindow() const {
  platform::TextStyle style;
  style.numbers = number_style_;
  style.formats = system_formats_ ? platform::SystemFormats() : platform::IsoFormats();
  // Short numbers bring price formatting and digit grouping with them; exact ones switch both off.
  // With kExact and system_formats_ false, the result is ISO formats, prices and group_digits
  // false, and digit_dates true.
  const bool short_numbers = number_style_ == platform::NumberStyle::kShort;
  style.prices = short_numbers;
  style.group_digits = short_numbers;
  style.digit_dates = true;
  return style;
}

// An empty factory ends the watching, as each use tests change_test_ first. The test made by the
// former factory is dropped even when no new one follows.
void TForm1::SetChangeTestFactory(LiveRefresh::ChangeTestFactory factory) {
  change_test_ = std::move(factory);
  live_->Forget();
  if (shown_ && change_test_ && live_->Enabled()) live_->Watch(change_test_(*shown_));
}

void TForm1::Represent() {
  if (!shown_) return;
  // A copy, because PresentationBegins resets shown_ while Present is still using the request.
  const view::Request request = *shown_;
  // The place in the grid and its sort survive; the chart keeps its zoom.
  const std::optional<int> sort_section = strngrd1_->SortedSection();
  const Qt::SortOrder sort_order = strngrd1_->SortedOrder();
  const ViewPosition position = SaveViewPosition(*strngrd1_);
  // Tells PresentationBegins not to clear the views and PresentationDone to show the request as a
  // repeat.
  representing_ = true;
  try {
    Present(request);
  } catch (...) {
    // Reset on failure too; a flag left on would make the next ordinary presentation keep the old
    // views.
    representing_ = false;
    throw;
  }
  representing_ = false;
  // The new rows may have fewer columns: a sort on section 5 is dropped when only sections 0 to 4
  // remain.
  if (sort_section && *sort_section < strngrd1_->model()->columnCount()) {
    strngrd1_->Sort(*sort_section, sort_order);
  }
  // Comes after the sort, which moves the rows that the position refers to.
  RestoreViewPosition(*strngrd1_, position);
}

// From here to PresentationDone nothing counts as shown, so a changed style or a toggled check box
// in between presents and watches nothing.
void TForm1::PresentationBegins() {
  shown_.reset();
  live_->Forget();
  if (!representing_) views_->Clear();
}

// The counterpart of PresentationBegins: only here does the request become the one that Represent
// repeats and a change test watches.
void TForm1::PresentationDone(const view::Request& request) {
  shown_ = request;
  views_->Show(request, catalog_.root, representing_);
  if (change_test_ && live_->Enabled()) live_->Watch(change_test_(request));
}

// Runs after BuildViews, since it uses the controls and menu entries made there.
void TForm1::RestoreViewSettings(QSettings& s) {
  periods_->RestorePeriod(s.value(QStringLiteral("request/period")).toString());
  // Only the backward direction is applied; a missing or different name leaves the direction as it
  // is.
  if (view::DirectionFromName(
          s.value(QStringLiteral("request/direction")).toString().toStdString()) ==
      data::AdjustMode::kBackward) {
    periods_->SetDirection(data::AdjustMode::kBackward);
  }
  const std::optional<platform::NumberStyle> style = platform::NumberStyleFromName(
      s.value(QStringLiteral("view/numbers")).toString().toStdString());
  if (style) {
    // Set before the menu entry, so the toggled handler finds nothing to change and presents
    // nothing.
    number_style_ = *style;
    exact_numbers_->setChecked(*style == platform::NumberStyle::kExact);
  }
  // A missing key reads as empty text and so gives ISO dates.
  system_formats_ = s.value(QStringLiteral("view/dates")).toString() == QStringLiteral("system");
  system_formats_action_->setChecked(system_formats_);
  // Without the key the pane keeps its own periods. Stored text, even when empty, goes to the
  // parser, and text it refuses changes nothing.
  if (s.contains(QStringLiteral("chart/ma"))) {
    if (const std::optional<std::vector<int>> periods =
            ParseMaPeriods(s.value(QStringLiteral("chart/ma")).toString().toStdString())) {
      views_->SetMaPeriods(*periods);
    }
  }
  views_->SetHollowUpCandles(s.value(QStringLiteral("chart/hollow"), false).toBool());
  views_->SetPrefersChart(s.value(QStringLiteral("view/tab")).toString() ==
                          QStringLiteral("chart"));
  // Must come before ShowWatchList, which may create the list and fill it from these keys.
  watch_keys_ = s.value(QStringLiteral("watchlist/keys")).toStringList();
  ShowWatchList(s.value(QStringLiteral("watchlist/shown"), false).toBool());
  RestoreIndicatorSettings(s);
}

void TForm1::RestoreIndicatorSettings(QSettings& s) {
  if (const std::optional<analysis::Params> params = ParseIndicatorParams(
          s.value(QStringLiteral("chart/params")).toString().toStdString(), {})) {
    views_->SetIndicatorParams(*params);
  }
  views_->SetIndicatorPanes(
      PanesFromText(s.value(QStringLiteral("chart/panes")).toString().toStdString()));
  // Without stored values the bands are off and one day is shown.
  views_->SetBoll(s.value(QStringLiteral("chart/boll"), false).toBool());
  views_->SetIntradayDays(s.value(QStringLiteral("chart/days"), 1).toInt());
}

// Writes the keys that the two restoring methods read; a key or word changed here must be changed
// there too.
void TForm1::SaveViewSettings(QSettings& s) const {
  s.setValue(QStringLiteral("request/period"), periods_->PeriodBox()->currentText());
  // Any direction but backward is stored as forward.
  s.setValue(
      QStringLiteral("request/direction"),
      QString::fromStdString(std::string(view::DirectionName(
          periods_->Direction() == data::AdjustMode::kBackward ? data::AdjustMode::kBackward
                                                               : data::AdjustMode::kForward))));
  const std::string_view numbers = platform::NumberStyleName(number_style_);
  // A string_view need not end in a zero, so its length is passed along.
  s.setValue(QStringLiteral("view/numbers"),
             QString::fromLatin1(numbers.data(), static_cast<qsizetype>(numbers.size())));
  s.setValue(QStringLiteral("view/dates"),
             system_formats_ ? QStringLiteral("system") : QStringLiteral("iso"));
  s.setValue(QStringLiteral("chart/ma"),
             QString::fromStdString(MaPeriodsText(views_->MaPeriods())));
  s.setValue(QStringLiteral("chart/hollow"), views_->Chart()->HollowUpCandles());
  const view::ChartIndicators& indicators = views_->Chart()->Model().Indicators();
  s.setValue(QStringLiteral("chart/panes"),
             QString::fromStdString(PanesText(indicators.PaneChoice())));
  s.setValue(QStringLiteral("chart/boll"), indicators.Boll());
  s.setValue(QStringLiteral("chart/days"), views_->IntradayDays());
  s.setValue(QStringLiteral("chart/params"),
             QString::fromStdString(IndicatorParamsText(indicators.Params())));
  // Takes the rows of the list if it was made, otherwise the keys read at the start, so a list
  // never opened is kept.
  s.setValue(QStringLiteral("watchlist/keys"), WatchKeys());
  // isHidden tells the list's own state; isVisible would also be false when just the window around
  // it is hidden.
  s.setValue(QStringLiteral("watchlist/shown"), watch_ != nullptr && !watch_->isHidden());
  // Stores the preference rather than the current tab, since the chart tab can be disabled.
  s.setValue(QStringLiteral("view/tab"),
             views_->PrefersChart() ? QStringLiteral("chart") : QStringLiteral("grid"));
}

}  // namespace vavazav::app
