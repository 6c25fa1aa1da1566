/*
 * Checks StringGrid as a store whose shape and contents are separate: row and column counts can
 * shrink, grow or be exceeded by writes, while texts and widths stay until Clear. Each test builds
 * its own grid, so none relies on state left by another. Changes are observed through Revision,
 * which is compared only as greater or equal and never against a fixed number.
 */
#include "view/string_grid.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/view/fakes.h"

namespace vavazav::view {
namespace {

TEST(StringGridTest, FreshGridHasTheWindowsShape) {
  StringGrid grid;
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.RowCount(), 7);
  EXPECT_EQ(grid.Cell(0, 0), "");
  EXPECT_EQ(grid.Cell(4, 6), "");
  EXPECT_EQ(grid.ColWidth(0), 64);
  // Column 100 lies far beyond the five columns, yet asking for its width gives the default.
  EXPECT_EQ(grid.ColWidth(100), 64);
}

TEST(StringGridTest, ShrinkingHidesCellsAndGrowingShowsThemAgain) {
  StringGrid grid;
  grid.SetRowCount(20);
  grid.SetColCount(30);
  grid.SetCell(29, 19, "far corner");
  grid.SetCell(1, 1, "near");

  // A 2 x 2 shape covers indices 0 and 1, so (1, 1) stays inside while (29, 19) falls outside.
  grid.SetRowCount(2);
  grid.SetColCount(2);
  EXPECT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.ColCount(), 2);
  // Still readable outside the shape: presentations measure and show them again.
  EXPECT_EQ(grid.Cell(29, 19), "far corner");

  grid.SetRowCount(20);
  grid.SetColCount(30);
  EXPECT_EQ(grid.Cell(29, 19), "far corner");
  EXPECT_EQ(grid.Cell(1, 1), "near");
}

// What an earlier presentation wrote is gone after Clear, also outside the shape, so a new
// presentation cannot show it under another stock.
TEST(StringGridTest, ClearEmptiesEveryCellAndWidth) {
  StringGrid grid;
  grid.SetRowCount(20);
  grid.SetColCount(30);
  grid.SetCell(29, 19, "far corner");
  grid.SetCell(0, 0, "数量");
  grid.SetColWidth(3, 120);
  grid.SetRowCount(2);
  // Taken after the last setup call, so the increase checked below can come only from Clear.
  const auto revision = grid.Revision();
  grid.Clear();
  EXPECT_GT(grid.Revision(), revision);
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.ColCount(), 0);
  // Clear leaves a 0 x 0 shape; growing it back shows that the old texts are gone and not merely
  // hidden.
  grid.SetRowCount(20);
  grid.SetColCount(30);
  EXPECT_EQ(grid.Cell(29, 19), "");
  EXPECT_EQ(grid.Cell(0, 0), "");
  EXPECT_EQ(grid.ColWidth(3), 64);
}

TEST(StringGridTest, CellsOutsideTheShapeCanBeWrittenAndRowsGrowIndependently) {
  StringGrid grid;  // 5 x 7
  grid.SetCell(40, 3, "wide");
  grid.SetCell(0, 500, "deep");
  EXPECT_EQ(grid.Cell(40, 3), "wide");
  EXPECT_EQ(grid.Cell(0, 500), "deep");
  // The neighbours of both far writes must read as empty, whether the gap is along the row or down
  // the column.
  EXPECT_EQ(grid.Cell(39, 3), "");
  EXPECT_EQ(grid.Cell(1, 500), "");
  EXPECT_EQ(grid.Cell(40, 4), "");
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.RowCount(), 7);
}

TEST(StringGridTest, NegativeAddressesAreIgnored) {
  StringGrid grid;
  grid.SetCell(-1, 0, "x");
  grid.SetCell(0, -1, "x");
  grid.SetColWidth(-1, 10);
  EXPECT_EQ(grid.Cell(-1, 0), "");
  EXPECT_EQ(grid.Cell(0, -1), "");
  EXPECT_EQ(grid.ColWidth(-1), 64);
  // A negative count becomes 0; it does not leave the previous 7 or 5 in place.
  grid.SetRowCount(-3);
  grid.SetColCount(-3);
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(grid.ColCount(), 0);
}

TEST(StringGridTest, ColumnWidthsAreKeptPerColumn) {
  StringGrid grid;
  grid.SetColWidth(3, 120);
  grid.SetColWidth(60, 7);
  EXPECT_EQ(grid.ColWidth(3), 120);
  EXPECT_EQ(grid.ColWidth(60), 7);
  EXPECT_EQ(grid.ColWidth(2), 64);
  EXPECT_EQ(grid.ColWidth(59), 64);
  grid.SetColCount(2);  // widths, like texts, survive a smaller shape
  EXPECT_EQ(grid.ColWidth(3), 120);
}

TEST(StringGridTest, TextWidthGoesThroughTheMeasurer) {
  StringGrid grid;
  // With no measurer set, every text here measures 0.
  EXPECT_EQ(grid.TextWidth("abc"), 0);
  test::BytesTimesSeven measurer;
  grid.SetMeasurer(&measurer);
  EXPECT_EQ(grid.TextWidth("abc"), 21);
  // Two characters of three bytes each make 6 * 7 = 42.
  EXPECT_EQ(grid.TextWidth("数量"), 42);  // UTF-8 bytes, as the fake counts them
}

TEST(StringGridTest, EveryChangeBumpsTheRevision) {
  StringGrid grid;
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // grid as an argument.
    void (*change)(StringGrid&);
  };
  const Case cases[] = {
      {"rows", [](StringGrid& g) { g.SetRowCount(g.RowCount() + 1); }},
      {"cols", [](StringGrid& g) { g.SetColCount(g.ColCount() + 1); }},
      {"cell", [](StringGrid& g) { g.SetCell(1, 1, "x"); }},
      {"cell outside", [](StringGrid& g) { g.SetCell(90, 90, "x"); }},
      {"width", [](StringGrid& g) { g.SetColWidth(2, g.ColWidth(2) + 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one grid, so the baseline is read again before each change.
    const auto before = grid.Revision();
    c.change(grid);
    EXPECT_GT(grid.Revision(), before);
  }
  // Setting the shape it already has is no change.
  const auto before = grid.Revision();
  grid.SetRowCount(grid.RowCount());
  grid.SetColCount(grid.ColCount());
  EXPECT_EQ(grid.Revision(), before);
}

TEST(StringGridTest, HoldsAWholeDayOfTicks) {
  StringGrid grid;
  grid.SetRowCount(13001);
  grid.SetColCount(28);
  for (int r = 0; r < 13001; ++r) {
    // Since c stays below 28, r * 28 + c differs for every cell, up to 364027 in the last one, so
    // a text stored at the wrong address could not pass for the right one.
    for (int c = 0; c < 28; ++c) grid.SetCell(c, r, std::to_string(r * 28 + c));
  }
  EXPECT_EQ(grid.Cell(27, 13000), std::to_string(13000 * 28 + 27));
  EXPECT_EQ(grid.Cell(0, 0), "0");
}

}  // namespace
}  // namespace vavazav::view
