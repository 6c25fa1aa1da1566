#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vavazav::view {

// Measures text as the window's grid would draw it (pixels in the grid's font).
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  virtual int TextWidth(std::string_view utf8) = 0;
};

// A string grid of our own: row and column counts, cells addressed (column, row) from 0, and
// column widths. Shrinking the grid hides cells but keeps their texts; growing it again shows
// them (presentations rely on cells they do not write keeping earlier texts).
class StringGrid {
 public:
  explicit StringGrid(TextMeasurer* measurer = nullptr) : measurer_(measurer) {}

  int RowCount() const { return rows_; }
  int ColCount() const { return cols_; }
  void SetRowCount(int rows);
  void SetColCount(int cols);

  // Empties the grid: no rows, no columns, every text "" and every width the default. The cells'
  // storage is kept for the next presentation.
  void Clear();

  // Any cell, also outside the current shape; "" when never written.
  const std::string& Cell(int col, int row) const;
  // Copies into the cell's own string, so a grid filled again reuses its cells' storage.
  void SetCell(int col, int row, std::string_view text);

  int ColWidth(int col) const;
  void SetColWidth(int col, int width);

  // Width of a text in the grid's font (0 without a measurer).
  int TextWidth(std::string_view utf8) const;
  void SetMeasurer(TextMeasurer* measurer) { measurer_ = measurer; }

  // Bumped by every change, so a view can tell that it must refresh.
  unsigned long long Revision() const { return revision_; }

 private:
  int rows_ = 7;
  int cols_ = 5;
  std::vector<std::vector<std::string>> cells_;  // [row][col], only ever grows
  std::vector<int> widths_;
  TextMeasurer* measurer_;
  unsigned long long revision_ = 0;
};

}  // namespace vavazav::view
