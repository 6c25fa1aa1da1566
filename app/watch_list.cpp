/*
 * Keeps the user's stocks as rows of a flat tree, and the rows themselves are the list: each holds
 * its upper-case key under kKeyRole, and Keys reads them back in row order. SetKeys and Add insert
 * rows without duplicates, and Fill looks a key up in the catalog for its name, price and change,
 * again on each Refresh. Add, removal and drops emit changed so that a listener can store the
 * order; SetKeys does not.
 */
#include "app/watch_list.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <cmath>
#include <exception>

#include "app/grid_model.h"
#include "platform/price_text.h"
#include "view/column_roles.h"

namespace vavazav::app {

WatchList::WatchList(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("watchList"));
  setColumnCount(3);
  setHeaderLabels(
      {QString::fromUtf8("自选股"), QString::fromUtf8("最新"), QString::fromUtf8("涨幅%")});
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::InternalMove);
  setDefaultDropAction(Qt::MoveAction);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  header()->setSectionResizeMode(kPrice, QHeaderView::ResizeToContents);
  header()->setSectionResizeMode(kChange, QHeaderView::ResizeToContents);
  connect(this, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
    if (item != nullptr) emit activated(item->data(kName, kKeyRole).toString());
  });
}

QStringList WatchList::Keys() const {
  QStringList keys;
  for (int i = 0; i < topLevelItemCount(); ++i) {
    keys << topLevelItem(i)->data(kName, kKeyRole).toString();
  }
  return keys;
}

void WatchList::SetKeys(const QStringList& keys, const std::shared_ptr<data::IZongLi>& catalog) {
  clear();
  for (const QString& key : keys) {
    // Keys is read again for each entry, so repeats within the input are dropped as well: sz000001
    // after SZ000001 adds nothing.
    if (key.trimmed().isEmpty() || Keys().contains(key.trimmed().toUpper())) continue;
    auto* item = new QTreeWidgetItem(this);
    item->setData(kName, kKeyRole, key.trimmed().toUpper());
    // A row that accepted drops would take the dragged one as its child, and the loops over
    // top-level items would no longer see it.
    item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    Fill(*item, catalog);
  }
}

void WatchList::Add(const QString& key, const std::shared_ptr<data::IZongLi>& catalog) {
  const QString upper = key.trimmed().toUpper();
  if (upper.isEmpty()) return;
  const int at = static_cast<int>(Keys().indexOf(upper));
  // A key already listed is only selected; the list is unchanged, so changed is not emitted.
  if (at >= 0) {
    setCurrentItem(topLevelItem(at));
    return;
  }
  auto* item = new QTreeWidgetItem(this);
  item->setData(kName, kKeyRole, upper);
  item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
  Fill(*item, catalog);
  setCurrentItem(item);
  emit changed();
}

void WatchList::RemoveSelected() {
  QTreeWidgetItem* item = currentItem();
  if (item == nullptr) return;
  // Deleting an item also takes it out of its tree.
  delete item;
  emit changed();
}

void WatchList::Refresh(const std::shared_ptr<data::IZongLi>& catalog) {
  for (int i = 0; i < topLevelItemCount(); ++i) Fill(*topLevelItem(i), catalog);
}

void WatchList::Fill(QTreeWidgetItem& item, const std::shared_ptr<data::IZongLi>& catalog) {
  const QString key = item.data(kName, kKeyRole).toString();
  // The row is reset first, so a missing catalog, stock or quote leaves the bare key or name
  // without figures from an earlier fill.
  item.setText(kName, key);
  item.setToolTip(kName, key);
  item.setText(kPrice, QString());
  item.setText(kChange, QString());
  const std::shared_ptr<data::IGuPiao> stock =
      catalog ? catalog->FindStock(key.toStdString()) : nullptr;
  if (!stock) return;
  item.setText(kName, QString::fromStdString(stock->GetName()));
  // A quote another program broke leaves the row without figures, not the list without rows.
  try {
    const std::shared_ptr<data::Ihq0> quote = stock->GetHq0();
    if (!quote) return;
    quote->Refresh();
    const float close = quote->GetClose();
    const float previous = quote->GetPrevClose();
    int decimals = quote->GetPrecision();
    // A precision PriceText is not meant for is replaced by two decimals.
    if (decimals < 0 || decimals > platform::kMaxPriceDecimals) decimals = 2;
    item.setText(kPrice, QString::fromStdString(platform::PriceText(close, decimals)));
    // An equal price, or a NaN, gives an empty QVariant, which also takes away the colour of an
    // earlier fill.
    const QVariant colour = close > previous   ? QVariant(GridModel::kUpColour)
                            : close < previous ? QVariant(GridModel::kDownColour)
                                               : QVariant();
    // The division needs a positive previous close. From 10.00 to 10.25 the ratio is 1.025, shown
    // as +2.50.
    if (previous > 0 && std::isfinite(close)) {
      const double change = (static_cast<double>(close) / previous - 1) * 100;
      item.setText(kChange, QString::asprintf("%+.2f", change));
    }
    for (const int c : {kPrice, kChange}) {
      item.setData(c, Qt::ForegroundRole, colour);
      item.setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
  } catch (const std::exception&) {
  }
}

void WatchList::Step(int delta) {
  const int count = topLevelItemCount();
  if (count == 0) return;
  const int current = currentItem() != nullptr ? indexOfTopLevelItem(currentItem()) : -1;
  // With no current row, stepping down starts at the first and stepping up at the last. The ends
  // do not wrap: in 5 rows, 4 + 1 is out of range and nothing is emitted.
  const int next = current < 0 ? (delta > 0 ? 0 : count - 1) : current + delta;
  if (next < 0 || next >= count) return;
  setCurrentItem(topLevelItem(next));
  emit activated(topLevelItem(next)->data(kName, kKeyRole).toString());
}

void WatchList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Insert:
      emit addShown();
      return;
    case Qt::Key_Delete:
      RemoveSelected();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // One stock at a time and activated at once, in place of the tree's own paging.
      Step(event->key() == Qt::Key_PageUp ? -1 : 1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Not passed on to the base class, whose handling of Enter can raise itemActivated and so
      // emit activated a second time.
      if (QTreeWidgetItem* item = currentItem()) {
        emit activated(item->data(kName, kKeyRole).toString());
      }
      return;
    default:
      QTreeWidget::keyPressEvent(event);
  }
}

void WatchList::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("watchMenu"));
  QAction* add = menu.addAction(QString::fromUtf8("加入当前股票\tIns"));
  QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
  // RemoveSelected works on the current row, so the row under the pointer has to become it before
  // the menu runs.
  if (item != nullptr) setCurrentItem(item);
  QAction* remove = menu.addAction(QString::fromUtf8("删除\tDel"));
  // Off the rows there may still be a current one, which the menu must not delete.
  remove->setEnabled(item != nullptr);
  // A dismissed menu returns null, which equals neither action.
  const QAction* chosen = menu.exec(event->globalPos());
  if (chosen == add) emit addShown();
  if (chosen == remove) RemoveSelected();
}

void WatchList::dropEvent(QDropEvent* event) {
  // The moved row stays the selected one (Del right after a drag removes what was dragged, not
  // the row that took its old place).
  const QTreeWidgetItem* dragged = currentItem();
  // The key is copied because the base class may move or rebuild rows during the drop, after which
  // the item pointer is not used again.
  const QString key = dragged != nullptr ? dragged->data(kName, kKeyRole).toString() : QString();
  QTreeWidget::dropEvent(event);
  const int at = static_cast<int>(Keys().indexOf(key));
  // With nothing dragged the key is empty; no row has an empty key, so the selection is left
  // alone.
  if (at >= 0) setCurrentItem(topLevelItem(at));
  emit changed();
}

}  // namespace vavazav::app
