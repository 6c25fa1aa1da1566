/*
 * Polls for changed data and shows it again, and carries a table's place across the reset this
 * brings. Each timer tick runs Check(), which calls the test given to Watch() and, on a change,
 * goes through RepresentNow() to the represent_ callback; that callback may call Forget() and
 * Watch() itself, so both flags and test_ can change during a round. SaveViewPosition() has to run
 * before the model is reset and RestoreViewPosition() after it is filled again.
 */
#include "app/live_refresh.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <utility>

namespace vavazav::app {

LiveRefresh::LiveRefresh(std::function<void()> represent, QObject* parent,
                         std::function<void(const std::string&)> failed)
    : QObject(parent),
      represent_(std::move(represent)),
      failed_(std::move(failed)),
      timer_(new QTimer(this)) {
  // The timer is only prepared here; no round runs by itself until SetEnabled(true), and the first
  // comes one interval later.
  timer_->setInterval(kIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { Check(); });
}

void LiveRefresh::SetEnabled(bool on) {
  if (on) {
    timer_->start();
  } else {
    timer_->stop();
  }
}

bool LiveRefresh::Enabled() const { return timer_->isActive(); }

void LiveRefresh::Watch(ChangeTest test) {
  // representing_failed_ is left alone: a new test alone does not end the retries, only Forget()
  // or a successful RepresentNow() does.
  test_ = std::move(test);
  failing_ = false;
}

void LiveRefresh::Forget() {
  test_ = nullptr;
  failing_ = false;
  representing_failed_ = false;
}

bool LiveRefresh::Check() {
  // Comes before the look at test_, which a failed presentation may have left empty: the next line
  // would then end every later round without a retry.
  if (representing_failed_) return RepresentNow();
  if (!test_) return false;
  bool changed = false;
  try {
    // The test has returned before represent_ runs, so a Watch() made from there never replaces a
    // function that is still executing.
    changed = test_();
  } catch (const std::exception& error) {
    failing_ = true;
    if (failed_) failed_(error.what());
    return false;
  }
  if (failing_) changed = true;  // read again: what is shown and said is of the failure
  failing_ = false;
  if (!changed) return false;
  return RepresentNow();
}

bool LiveRefresh::RepresentNow() {
  // The presentation begins by forgetting what was watched (this flag too); its outcome decides.
  try {
    represent_();
  } catch (const std::exception& error) {
    representing_failed_ = true;
    if (failed_) failed_(error.what());
    return false;
  } catch (...) {
    representing_failed_ = true;
    if (failed_) failed_("Unknown error");
    return false;
  }
  representing_failed_ = false;
  return true;
}

bool SameShownTexts(const view::StringGrid& a, const view::StringGrid& b) {
  // Equal shapes first, so that the loops can use one set of indexes for both grids.
  if (a.RowCount() != b.RowCount() || a.ColCount() != b.ColCount()) return false;
  for (int row = 0; row < a.RowCount(); ++row) {
    for (int col = 0; col < a.ColCount(); ++col) {
      if (a.Cell(col, row) != b.Cell(col, row)) return false;
    }
  }
  return true;
}

namespace {

// The row showing `label` nearest to `near`; -1 when none does.
int FindRowLabel(const QAbstractItemModel& model, const QString& label, int near) {
  const int rows = model.rowCount();
  for (int step = 0; step < rows; ++step) {
    // At equal distance the larger row wins: with near 5 the order is 5, 6, 4, 7, 3.
    for (const int row : {near + step, near - step}) {
      if (row < 0 || row >= rows) continue;
      if (model.headerData(row, Qt::Vertical).toString() == label) return row;
    }
  }
  return -1;
}

}  // namespace

ViewPosition SaveViewPosition(const QTableView& view) {
  ViewPosition position;
  position.horizontal = view.horizontalScrollBar()->value();
  position.vertical = view.verticalScrollBar()->value();
  const QModelIndex current = view.currentIndex();
  if (current.isValid()) {
    position.current_row = current.row();
    position.current_col = current.column();
  }
  if (const QItemSelectionModel* selection = view.selectionModel()) {
    for (const QItemSelectionRange& range : selection->selection()) {
      // Kept as plain numbers because model indexes do not survive a reset.
      position.selection.push_back({range.top(), range.left(), range.bottom(), range.right()});
    }
  }
  position.anchor_row = position.current_row >= 0    ? position.current_row
                        : position.selection.empty() ? -1
                                                     : position.selection.front().top;
  if (position.anchor_row >= 0 && view.model()) {
    position.anchor_label = view.model()->headerData(position.anchor_row, Qt::Vertical).toString();
  }
  return position;
}

void RestoreViewPosition(QTableView& view, const ViewPosition& position) {
  QAbstractItemModel* model = view.model();
  QItemSelectionModel* selection = view.selectionModel();
  if (!model || !selection) return;
  const int rows = model->rowCount(), cols = model->columnCount();
  // Stays 0 when there is no anchor or its label is gone. An anchor saved at row 10 and found at
  // 12 gives 2.
  int shift = 0;
  if (position.anchor_row >= 0) {
    const int found = FindRowLabel(*model, position.anchor_label, position.anchor_row);
    if (found >= 0) shift = found - position.anchor_row;
  }
  const int current_row = position.current_row + shift;
  // The saved row is tested as well as the shifted one: no current cell (-1) with a shift of 2
  // would otherwise become row 1.
  if (position.current_row >= 0 && current_row >= 0 && current_row < rows &&
      position.current_col < cols) {
    selection->setCurrentIndex(model->index(current_row, position.current_col),
                               QItemSelectionModel::NoUpdate);
  }
  QItemSelection kept;
  for (const ViewPosition::Range& r : position.selection) {
    // With 15 rows and a shift of 2, rows 10 to 14 become 12 to 14. A range wholly outside, or an
    // empty model, ends with top above bottom and is skipped.
    const int top = std::max(r.top + shift, 0), bottom = std::min(r.bottom + shift, rows - 1);
    if (top > bottom || r.left >= cols) continue;
    kept.select(model->index(top, r.left), model->index(bottom, std::min(r.right, cols - 1)));
  }
  selection->select(kept, QItemSelectionModel::ClearAndSelect);
  // The scroll bars come last, since changing the current cell can make the view scroll to it.
  view.horizontalScrollBar()->setValue(position.horizontal);
  QScrollBar* vertical = view.verticalScrollBar();
  int value = position.vertical;
  if (value > vertical->minimum() && shift != 0) {
    // The bar counts rows or pixels depending on the mode: a shift of 2 adds 2, or 40 with
    // sections 20 pixels high.
    value += view.verticalScrollMode() == QAbstractItemView::ScrollPerItem
                 ? shift
                 : shift * view.verticalHeader()->defaultSectionSize();
  }
  vertical->setValue(value);
}

}  // namespace vavazav::app
