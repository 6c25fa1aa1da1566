/*
 * Searches stocks in a frame over its parent. Each change of the edit's text goes through
 * FindStocks; the indexes found stay in found_, in the same order as the list's rows, so the
 * current row leads straight back to a stock. The edit keeps the focus, and its event filter moves
 * the row and handles Enter and Esc. Choosing hides the popup before it emits, so listeners run
 * after the focus went back.
 */
#include "app/search_popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vavazav::app {

namespace {

constexpr int kVisibleRows = 8;
constexpr int kMargin = 8;

}  // namespace

SearchPopup::SearchPopup(const std::vector<StockEntry>* stocks, QWidget* parent)
    : QFrame(parent), stocks_(stocks), edit_(new QLineEdit(this)), list_(new QListWidget(this)) {
  setObjectName(QStringLiteral("search"));
  setFrameStyle(QFrame::Panel | QFrame::Raised);
  setAutoFillBackground(true);
  edit_->setObjectName(QStringLiteral("searchEdit"));
  edit_->setPlaceholderText(QString::fromUtf8("代码、名称或拼音首字母"));
  list_->setObjectName(QStringLiteral("searchList"));
  // If a click gave the list the focus, the edit would lose it with MouseFocusReason and
  // eventFilter would hide the popup under the click.
  list_->setFocusPolicy(Qt::NoFocus);
  list_->setUniformItemSizes(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  layout->addWidget(edit_);
  layout->addWidget(list_);
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textChanged, this, &SearchPopup::Refill);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // Choose reads the current row, so the clicked one has to become it first.
    list_->setCurrentItem(item);
    Choose();
  });
  hide();
}

void SearchPopup::Open(const QString& typed, const QRect& area) {
  // Keys that reach the view while the search is open add to what is typed.
  const bool open = isVisible();
  // Taken only on the first key: once the popup is open the focus widget is the edit itself.
  if (!open) return_to_ = QApplication::focusWidget();
  const QFontMetrics metrics(list_->font());
  const int width =
      metrics.horizontalAdvance(QString::fromUtf8("600000  平安银行银行  SZ  payhyh"));
  // An empty list has a row hint of -1, so the font height plus 4 stands in.
  const int height = edit_->sizeHint().height() +
                     kVisibleRows * std::max(metrics.height() + 4, list_->sizeHintForRow(0)) + 12;
  // With a right edge of 799 and a width of 300 the left edge is 491; in an area too small the top
  // left corner stays inside.
  setGeometry(std::max(area.left(), area.right() - width - kMargin),
              std::max(area.top(), area.bottom() - height - kMargin), width, height);
  edit_->setText(open ? edit_->text() + typed : typed);
  // setText emits textChanged only for a different text, so opening again with the same one needs
  // this call.
  Refill();
  show();
  raise();
  edit_->setFocus(Qt::OtherFocusReason);
  edit_->end(false);
}

void SearchPopup::Close() {
  if (!isVisible()) return;
  hide();
  if (return_to_) return_to_->setFocus(Qt::OtherFocusReason);
}

void SearchPopup::Refill() {
  found_ = FindStocks(*stocks_, edit_->text().toStdString(), kMaxFound);
  list_->clear();
  for (size_t i : found_) {
    const StockEntry& e = (*stocks_)[i];
    list_->addItem(QString::fromStdString(e.code + "  " + e.name + "  " + e.market));
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
}

void SearchPopup::Choose() {
  const int row = list_->currentRow();
  if (edit_->text().trimmed().isEmpty()) {
    Close();
    emit otherView();
    return;
  }
  if (row < 0 || row >= static_cast<int>(found_.size())) return;
  const size_t index = found_[static_cast<size_t>(row)];
  Close();
  emit chosen(index);
}

bool SearchPopup::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
        Close();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Choose();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown: {
        // Leaves before the clamp, whose upper bound would be -1.
        if (list_->count() == 0) return true;
        const int step = key->key() == Qt::Key_Up       ? -1
                         : key->key() == Qt::Key_Down   ? 1
                         : key->key() == Qt::Key_PageUp ? -kVisibleRows
                                                        : kVisibleRows;
        // In 20 rows PageDown goes from 5 to 13, then stops at 19.
        list_->setCurrentRow(std::clamp(list_->currentRow() + step, 0, list_->count() - 1));
        return true;
      }
      default:
        break;
    }
  }
  if (watched == edit_ && event->type() == QEvent::FocusOut) {
    // A click elsewhere closes the search; the list takes no focus, so this is the user's leaving.
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
        reason == Qt::BacktabFocusReason) {
      // Not Close, which would pull the focus back from where the user has just put it.
      hide();
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace vavazav::app
