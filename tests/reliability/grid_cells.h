#pragma once

// A grid's cells row by row, for comparing two presentations.

#include <string>
#include <vector>

#include "view/string_grid.h"

namespace vavazav::test {

inline std::vector<std::vector<std::string>> Cells(const view::StringGrid& grid) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < grid.RowCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < grid.ColCount(); ++c) row.push_back(grid.Cell(c, r));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vavazav::test
