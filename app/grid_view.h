#pragma once

#include <QString>
#include <QTableView>
#include <functional>
#include <optional>
#include <string_view>

#include "app/grid_model.h"
#include "view/string_grid.h"

class QAbstractButton;

namespace vavazav::app {

// The window's string grid: a table view over its own StringGrid. Grid row 0 and column 0 are
// the view's headers (they stay in view while scrolling, as fixed cells do) and cell (0, 0) is
// drawn in the corner. The view measures texts for the presenters with its own font.
class GridView : public QTableView, public view::TextMeasurer {
  Q_OBJECT

 public:
  static constexpr int kRowHeight = 24;

  explicit GridView(QWidget* parent = nullptr);

  view::StringGrid& Grid() { return grid_; }
  GridModel* Model() const { return model_; }

  // Runs a presentation of `kind` inside one model reset and applies the grid's column widths
  // after it, also when it throws. The view then shows the top-left cell, in the presenter's
  // order.
  void Present(const std::function<void()>& presentation, std::optional<view::Kind> kind = {});
  void ApplyColumnWidths();
  // Sorts by a model column as a header click does; the header shows the sort mark.
  void Sort(int section, Qt::SortOrder order);
  // The column sorted by and its order; no column while the presenter's order is shown.
  std::optional<int> SortedSection() const { return sorted_section_; }
  Qt::SortOrder SortedOrder() const { return sorted_order_; }

  // The selected cells as tab-separated lines, each led by its row's fixed cell; columns in the
  // order they are shown.
  QString SelectedText() const;
  void CopySelection();

  int TextWidth(std::string_view utf8) override;

 signals:
  // PageUp (-1) or PageDown (+1): the user asks for the previous or next stock.
  void StepStock(int delta);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PaintCorner();
  // A header click sorts by its column, a second click reverses; the corner restores the order.
  void SortBy(int section);
  void RestoreOrder();

  view::StringGrid grid_;
  GridModel* model_;
  QAbstractButton* corner_ = nullptr;
  // Our own record of the sort: the header flips its indicator on a click before it reports the
  // click, so the indicator cannot tell what the click asks for.
  std::optional<int> sorted_section_;
  Qt::SortOrder sorted_order_ = Qt::AscendingOrder;
};

}  // namespace vavazav::app
