// The window's keyboard: typing anywhere opens the stock search, F-keys choose a kind, F5 and
// Enter on an empty search switch between 图表 and 表格.

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QRadioButton>
#include <utility>

#include "app/chart_pane.h"
#include "app/chart_widget.h"
#include "app/grid_view.h"
#include "app/main_window.h"
#include "app/search_popup.h"

namespace vavazav::app {

namespace {

// A letter or digit typed in a view opens the search with it, "/" opens it empty; other keys
// stay with the view.
class TypeToSearch : public QObject {
 public:
  // The parent owns the filter, so it lives as long as the window that its callback reaches into.
  TypeToSearch(QObject* parent, std::function<void(const QString&)> open)
      : QObject(parent), open_(std::move(open)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift is left out, so a capital letter still counts as typing, while Ctrl+C or Alt+V passes
    // on to the view or its menus.
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = key->text();
    // Arrows and F-keys carry no text, so the length test leaves them to the view.
    if ((key->modifiers() & chords) != 0 || text.size() != 1) {
      return QObject::eventFilter(watched, event);
    }
    const QChar ch = text[0];
    if (ch == u'/') {
      open_(QString());
      // Returning true consumes the key; otherwise the view would act on it as well.
      return true;
    }
    // isLetterOrNumber also accepts characters beyond ASCII, such as Chinese ones, so the bound
    // keeps those with the view. Enter has one character of text too, but it is no letter or digit
    // and passes on.
    if (ch.unicode() < 0x80 && ch.isLetterOrNumber()) {
      open_(text);
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(const QString&)> open_;
};

}  // namespace

// Needs the grid, the views and the kind buttons to exist already, since their pointers are used
// here.
void TForm1::BuildKeys() {
  auto* typing = new TypeToSearch(this, [this](const QString& typed) { OpenSearch(typed); });
  strngrd1_->installEventFilter(typing);
  views_->Chart()->installEventFilter(typing);

  // addAction is what makes the shortcut live; the window context lets it work whichever child has
  // the focus.
  const auto shortcut = [this](const QKeySequence& keys, const char* name) {
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
  };
  // The kinds' keys, as README lists them.
  const std::pair<Qt::Key, QRadioButton*> kinds[] = {
      {Qt::Key_F1, rb4_}, {Qt::Key_F2, rb5_}, {Qt::Key_F3, rb1_}, {Qt::Key_F4, rb2_},
      {Qt::Key_F7, rb8_}, {Qt::Key_F8, rb7_}, {Qt::Key_F10, rb6_}};
  for (const auto& [key, button] : kinds) {
    // A plain copy, because a lambda could not capture a structured binding before C++20.
    QRadioButton* kind = button;
    // click() acts like the mouse: it emits clicked, and does nothing on a disabled button.
    connect(shortcut(QKeySequence(key), "actKind"), &QAction::triggered, kind,
            [kind] { kind->click(); });
  }
  connect(shortcut(QKeySequence(Qt::Key_F5), "actOtherView"), &QAction::triggered, this,
          &TForm1::ToggleViews);
  connect(shortcut(QKeySequence::Find, "actSearch"), &QAction::triggered, this,
          [this] { OpenSearch(QString()); });
}

// Made once and then reused. The popup holds the address of stocks_, and the index it sends back
// counts in that list.
SearchPopup* TForm1::Search() {
  if (search_ != nullptr) return search_;
  search_ = new SearchPopup(&stocks_, this);
  connect(search_, &SearchPopup::chosen, this,
          [this](size_t index) { Guarded([this, index] { PresentStock(index); }); });
  connect(search_, &SearchPopup::otherView, this, &TForm1::ToggleViews);
  return search_;
}

void TForm1::OpenSearch(const QString& typed) {
  Stocks();  // the search reads the list, made at its first opening
  Search()->Open(typed, views_->geometry());
}

void TForm1::ToggleViews() {
  if (!views_->isTabEnabled(ChartPane::kChartTab)) return;
  // This is the view to go to, not the present one.
  const bool chart = views_->currentIndex() != ChartPane::kChartTab;
  views_->setCurrentIndex(chart ? ChartPane::kChartTab : ChartPane::kGridTab);
  if (!chart) strngrd1_->setFocus(Qt::OtherFocusReason);
}

void TForm1::PresentStock(size_t index) {
  // Stocks() runs before stocks_ is indexed, and an index past its end is ignored.
  if (index >= Stocks().size()) return;
  const StockEntry& stock = stocks_[index];
  (stock.market == "SH" ? rb10_ : rb9_)->setChecked(true);
  // btn1Click takes no arguments, so the market and the code must be in the controls before it
  // runs.
  lbledt1_->setText(QString::fromStdString(stock.code));
  btn1Click();
}

}  // namespace vavazav::app
