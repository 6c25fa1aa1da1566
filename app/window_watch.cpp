// 自选股 beside the views: shown and hidden with F6 or the 视图 menu, filled by Ins, kept in the
// settings, refreshed with 自动刷新.

#include <QAction>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>

#include "app/main_window.h"
#include "app/watch_list.h"
#include "data/catalog/stock_key.h"

namespace vavazav::app {

namespace {

constexpr int kWatchRefreshMs = 3000;

}  // namespace

void TForm1::BuildWatchList(QSplitter& beside, QMenu& view_menu) {
  // The list itself is made when it is first shown or asked for (Watch()): most starts do not
  // show it.
  beside_ = &beside;
  beside.setStretchFactor(0, 1);
  watch_action_ = view_menu.addAction(QString::fromUtf8("自选股(&W)"));
  watch_action_->setObjectName(QStringLiteral("actWatchList"));
  watch_action_->setCheckable(true);
  watch_action_->setShortcut(QKeySequence(Qt::Key_F6));
  watch_action_->setShortcutContext(Qt::WindowShortcut);
  connect(watch_action_, &QAction::triggered, this, [this](bool on) {
    ShowWatchList(on);
    if (on) watch_->setFocus(Qt::ShortcutFocusReason);
  });
  auto* add = view_menu.addAction(QString::fromUtf8("加入自选股(&I)"));
  add->setObjectName(QStringLiteral("actWatchAdd"));
  add->setShortcut(QKeySequence(Qt::Key_Insert));
  add->setShortcutContext(Qt::WindowShortcut);
  connect(add, &QAction::triggered, this, &TForm1::AddShownToWatchList);
  // The rows' quotes are read again with 自动刷新, while the list is shown.
  auto* timer = new QTimer(this);
  timer->setInterval(kWatchRefreshMs);
  connect(timer, &QTimer::timeout, this, [this] {
    if (watch_ != nullptr && !watch_->isHidden()) watch_->Refresh(catalog_.root);
  });
  connect(chk2_, &QCheckBox::toggled, timer, [timer](bool on) {
    if (on) {
      timer->start();
    } else {
      timer->stop();
    }
  });
}

WatchList* TForm1::Watch() {
  if (watch_ != nullptr) return watch_;
  watch_ = new WatchList(beside_);
  watch_->hide();
  beside_->addWidget(watch_);
  watch_->SetKeys(watch_keys_, catalog_.root);
  connect(watch_, &WatchList::addShown, this, &TForm1::AddShownToWatchList);
  connect(watch_, &WatchList::activated, this,
          [this](const QString& key) { Guarded([this, key] { PresentKey(key.toStdString()); }); });
  return watch_;
}

QStringList TForm1::WatchKeys() const { return watch_ != nullptr ? watch_->Keys() : watch_keys_; }

void TForm1::ShowWatchList(bool shown) {
  watch_action_->setChecked(shown);
  if (!shown && watch_ == nullptr) return;
  Watch()->setVisible(shown);
  if (shown) watch_->Refresh(catalog_.root);
}

void TForm1::AddShownToWatchList() {
  if (!shown_) return;
  ShowWatchList(true);
  watch_->Add(QString::fromStdString(shown_->key), catalog_.root);
}

void TForm1::PresentKey(const std::string& key) {
  const data::catalog::StockKey split = data::catalog::SplitStockKey(key);
  if (split.market != "SZ" && split.market != "SH") return;
  (split.market == "SH" ? rb10_ : rb9_)->setChecked(true);
  lbledt1_->setText(QString::fromStdString(split.code));
  btn1Click();
}

}  // namespace vavazav::app
