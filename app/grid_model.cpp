#include "app/grid_model.h"

#include <algorithm>

namespace vavazav::app {

GridModel::GridModel(view::StringGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

int GridModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(grid_->RowCount() - 1, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(grid_->ColCount() - 1, 0);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  return QString::fromStdString(grid_->Cell(index.column() + 1, index.row() + 1));
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) {
    if (section >= columnCount()) return {};
    return QString::fromStdString(grid_->Cell(section + 1, 0));
  }
  if (section >= rowCount()) return {};
  return QString::fromStdString(grid_->Cell(0, section + 1));
}

QString GridModel::CornerText() const { return QString::fromStdString(grid_->Cell(0, 0)); }

void GridModel::Update(const std::function<void()>& change) {
  beginResetModel();
  try {
    change();
  } catch (...) {
    endResetModel();
    throw;
  }
  endResetModel();
}

}  // namespace vavazav::app
