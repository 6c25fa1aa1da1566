// The window's additions beside its original panel and grid: the period and direction choice,
// the number style, 自动刷新, and the chart as a second view of the grid's request.

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <utility>

#include "app/chart_pane.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/period_controls.h"

namespace vavazav::app {

void TForm1::BuildViews(QBoxLayout& layout) {
  periods_ = new PeriodControls(pnl1_, rb1_, rb2_, lbledt2_, chk1_);

  chk2_ = new QCheckBox(QString::fromUtf8("自动刷新"), pnl1_);
  chk2_->setObjectName(QStringLiteral("chk2"));
  chk2_->setGeometry(592, 56, chk2_->sizeHint().width(), 17);

  views_ = new ChartPane(strngrd1_, this);
  layout.addWidget(views_, 1);

  setTabOrder(lbledt2_, periods_->PeriodBox());
  setTabOrder(periods_->PeriodBox(), periods_->ModeBox());
  setTabOrder(periods_->ModeBox(), chk2_);

  menu_bar_ = new QMenuBar(this);
  menu_bar_->setObjectName(QStringLiteral("menuBar"));
  QMenu* view_menu = menu_bar_->addMenu(QString::fromUtf8("视图(&V)"));
  view_menu->setObjectName(QStringLiteral("menuView"));
  views_->AddMenuItems(view_menu);
  view_menu->addSeparator();
  exact_numbers_ = view_menu->addAction(QString::fromUtf8("精确数字(&E)"));
  exact_numbers_->setObjectName(QStringLiteral("actExact"));
  exact_numbers_->setCheckable(true);
  exact_numbers_->setChecked(number_style_ == platform::NumberStyle::kExact);
  connect(exact_numbers_, &QAction::toggled, this, [this](bool exact) {
    SetNumberStyle(exact ? platform::NumberStyle::kExact : platform::NumberStyle::kShort);
  });
  layout.setMenuBar(menu_bar_);

  // A failed re-presentation is shown once and stops the refresh, so that a file the other
  // program broke does not raise a box every few seconds.
  live_ = new LiveRefresh(
      [this] {
        bool done = false;
        Guarded([&] {
          Represent();
          done = true;
        });
        if (!done) chk2_->setChecked(false);
      },
      this);
  connect(chk2_, &QCheckBox::toggled, live_, &LiveRefresh::SetEnabled);
  change_test_ = [this](const view::Request& request) {
    return GridTextChangeTest(
        request, [this] { return catalog_.root; }, strngrd1_->Grid());
  };
}

void TForm1::SetNumberStyle(platform::NumberStyle style) {
  if (style == number_style_) return;
  number_style_ = style;
  if (exact_numbers_) exact_numbers_->setChecked(style == platform::NumberStyle::kExact);
  Guarded([this] { Represent(); });
}

void TForm1::SetChangeTestFactory(LiveRefresh::ChangeTestFactory factory) {
  change_test_ = std::move(factory);
  if (shown_ && change_test_) live_->Watch(change_test_(*shown_));
}

void TForm1::Represent() {
  if (!shown_) return;
  const view::Request request = *shown_;
  const ViewPosition position = SaveViewPosition(*strngrd1_);
  Present(request);
  RestoreViewPosition(*strngrd1_, position);
}

void TForm1::PresentationBegins() {
  // Process-wide, and the window's texts follow the window's choice.
  platform::SetNumberStyle(number_style_);
  shown_.reset();
  live_->Forget();
  views_->Clear();
}

void TForm1::PresentationDone(const view::Request& request) {
  shown_ = request;
  views_->Show(request, catalog_.root);
  if (change_test_) live_->Watch(change_test_(request));
}

}  // namespace vavazav::app
