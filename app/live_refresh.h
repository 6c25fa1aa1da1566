#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "view/request.h"
#include "view/string_grid.h"

class QTableView;
class QTimer;

namespace vavazav::app {

// 自动刷新: every interval, asks whether the shown data changed and, only then, re-presents it.
class LiveRefresh : public QObject {
  Q_OBJECT

 public:
  static constexpr int kIntervalMs = 3000;

  // Whether the data of the shown request changed since the presentation (or the last test);
  // the window's asks the readers' own change tests (view::LiveWatch).
  using ChangeTest = std::function<bool()>;
  // The change test of a request just presented.
  using ChangeTestFactory = std::function<ChangeTest(const view::Request& request)>;

  // `represent` shows the watched request again (keeping the view's position); `failed` tells
  // the user that a round could not read (the error's text). `represent` may raise: that is a
  // round that could not read too.
  LiveRefresh(std::function<void()> represent, QObject* parent,
              std::function<void(const std::string&)> failed = nullptr);

  void SetEnabled(bool on);
  bool Enabled() const;
  // A request was presented: from now on its data is watched with `test`.
  void Watch(ChangeTest test);
  // Nothing that can be watched is shown.
  void Forget();
  // One round: re-presents when the test says the data changed. Returns whether it did. A test
  // that raises (a record read while the other program wrote it, or a file that stays damaged)
  // is told through `failed` at once and counts as unchanged; the rounds go on, and the first
  // that reads again re-presents, so that the rows and the message are of the file as it is.
  // A re-presentation that raises is told the same way, and every round re-presents until one
  // succeeds (the failed presentation left nothing to watch).
  bool Check();

  QTimer* Timer() const { return timer_; }

 private:
  std::function<void()> represent_;
  std::function<void(const std::string&)> failed_;
  ChangeTest test_;
  bool RepresentNow();

  bool failing_ = false;              // the last round's test raised
  bool representing_failed_ = false;  // the last round's re-presentation raised
  QTimer* timer_;
};

// Whether two grids show the same: shape and every cell inside it.
bool SameShownTexts(const view::StringGrid& a, const view::StringGrid& b);

// The scroll position, current cell and selection of a table, kept across a model reset.
struct ViewPosition {
  int horizontal = 0, vertical = 0;
  int current_row = -1, current_col = -1;
  struct Range {
    int top, left, bottom, right;
  };
  std::vector<Range> selection;
  // The row header of the current row (else of the first selected row), and its row: the rows
  // follow it when new rows came in above it.
  QString anchor_label;
  int anchor_row = -1;
};
ViewPosition SaveViewPosition(const QTableView& view);
// The current cell and the selection stay on their rows: when the anchor's row header is found
// on another row (new ticks or bars above it), every row moves by as much, and so does a view
// that was scrolled away from the top (one at the top stays there, showing what came in).
// Otherwise they keep their places. Cells that no longer exist are dropped, ranges clipped to
// the new shape.
void RestoreViewPosition(QTableView& view, const ViewPosition& position);

}  // namespace vavazav::app
