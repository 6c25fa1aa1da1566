#include "view/string_grid.h"

#include <algorithm>
#include <cstddef>

namespace vavazav::view {

namespace {

// A fresh grid's column width, in pixels.
constexpr int kDefaultColWidth = 64;

const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace

void StringGrid::SetRowCount(int rows) {
  rows = std::max(rows, 0);
  if (rows == rows_) return;
  rows_ = rows;
  // Rows about to be filled get their slot now, so a long presentation does not regrow the
  // outer vector step by step.
  if (static_cast<size_t>(rows_) > cells_.size()) cells_.reserve(static_cast<size_t>(rows_));
  ++revision_;
}

void StringGrid::SetColCount(int cols) {
  cols = std::max(cols, 0);
  if (cols == cols_) return;
  cols_ = cols;
  ++revision_;
}

void StringGrid::Clear() {
  rows_ = 0;
  cols_ = 0;
  for (std::vector<std::string>& line : cells_) {
    for (std::string& cell : line) cell.clear();
  }
  widths_.clear();
  ++revision_;
}

const std::string& StringGrid::Cell(int col, int row) const {
  if (col < 0 || row < 0) return EmptyText();
  const auto r = static_cast<size_t>(row);
  const auto c = static_cast<size_t>(col);
  if (r >= cells_.size() || c >= cells_[r].size()) return EmptyText();
  return cells_[r][c];
}

void StringGrid::SetCell(int col, int row, std::string_view text) {
  if (col < 0 || row < 0) return;
  const auto r = static_cast<size_t>(row);
  const auto c = static_cast<size_t>(col);
  if (r >= cells_.size()) cells_.resize(r + 1);
  std::vector<std::string>& line = cells_[r];
  // A row is sized for the whole current shape at its first write, not cell by cell.
  if (c >= line.size()) line.resize(std::max(c + 1, static_cast<size_t>(cols_)));
  line[c].assign(text);
  ++revision_;
}

int StringGrid::ColWidth(int col) const {
  if (col < 0 || static_cast<size_t>(col) >= widths_.size()) return kDefaultColWidth;
  return widths_[static_cast<size_t>(col)];
}

void StringGrid::SetColWidth(int col, int width) {
  if (col < 0) return;
  const auto c = static_cast<size_t>(col);
  if (c >= widths_.size()) widths_.resize(c + 1, kDefaultColWidth);
  if (widths_[c] == width) return;
  widths_[c] = width;
  ++revision_;
}

int StringGrid::TextWidth(std::string_view utf8) const {
  return measurer_ ? measurer_->TextWidth(utf8) : 0;
}

}  // namespace vavazav::view
