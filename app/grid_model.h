#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <functional>

#include "view/string_grid.h"

namespace vavazav::app {

// A string grid seen as a table: grid row 0 is the horizontal header, grid column 0 the vertical
// header and cell (0, 0) the corner, so the fixed cells stay in view while scrolling. Model cell
// (r, c) is grid cell (c + 1, r + 1). Cells are converted on demand; nothing is copied.
class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit GridModel(view::StringGrid* grid, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  QString CornerText() const;
  view::StringGrid& Grid() const { return *grid_; }

  // Runs a change of the grid (a presentation) inside one model reset. The reset ends also when
  // the change throws: what was written before the error stays visible.
  void Update(const std::function<void()>& change);

 private:
  view::StringGrid* grid_;
};

}  // namespace vavazav::app
