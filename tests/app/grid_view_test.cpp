/*
 * Tests how a string grid, whose row 0 and column 0 are fixed headers, reaches the screen through
 * GridModel and GridView. Text is written into the StringGrid, usually inside Update or Present,
 * and then read back through the Qt model, the headers, the selection or the clipboard. Body
 * indexes therefore lie one below grid indexes in both directions. Where Qt's model tester is
 * attached, its complaints arrive through the message handler that ModelTestWarnings installs, so
 * that object is created before the tester and outlives it.
 */
#include "app/grid_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <string>
#include <vector>

#include "app/grid_model.h"
#include "platform/text.h"
#include "view/string_grid.h"

namespace vavazav::app {
namespace {

// Collects what the model tester reports, so a broken model fails the test instead of only
// printing.
class ModelTestWarnings {
 public:
  // The Qt message handler is process-wide, so the earlier one is kept and put back on
  // destruction. Only one instance may be alive at a time, because the static pointer names a
  // single list.
  ModelTestWarnings() {
    messages_ = &messages;
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~ModelTestWarnings() {
    qInstallMessageHandler(previous_);
    messages_ = nullptr;
  }
  std::vector<std::string> messages;

 private:
  // Messages of other categories are dropped while this handler is installed; they are not passed
  // on to the previous one.
  static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (messages_ != nullptr && context.category != nullptr &&
        std::string(context.category) == "qt.modeltest") {
      messages_->push_back(text.toStdString());
    }
  }
  // Static because Qt takes a plain function pointer, which cannot carry an object.
  static inline std::vector<std::string>* messages_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

// Writes a presentation-like grid: headers in row 0, row numbers in column 0.
void Fill(view::StringGrid& grid, int rows, int cols, const std::string& corner) {
  // The shape is set before the cells are written. SetCell takes the column first, while the text
  // is "row,column": SetCell(3, 2) gets "2,3".
  grid.SetRowCount(rows);
  grid.SetColCount(cols);
  grid.SetCell(0, 0, corner);
  // Appended rather than concatenated: GCC 12 at -O3 warns falsely (-Wrestrict) on "H" + string.
  for (int c = 1; c < cols; ++c) grid.SetCell(c, 0, std::string("H").append(std::to_string(c)));
  for (int r = 1; r < rows; ++r) {
    grid.SetCell(0, r, std::to_string(r));
    for (int c = 1; c < cols; ++c) grid.SetCell(c, r, std::to_string(r) + "," + std::to_string(c));
  }
}

TEST(GridModelTest, PassesTheModelTesterThroughShapeChanges) {
  view::StringGrid grid;
  GridModel model(&grid);
  ModelTestWarnings warnings;
  // Warning mode makes the tester log its findings instead of failing or aborting, and the last
  // expectation checks that nothing was logged.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  struct Shape {
    int rows, cols;
  };
  // Includes the shapes a string grid can take that leave no body cells: one row, one column.
  for (Shape shape :
       {Shape{2, 36}, Shape{13, 28}, Shape{1, 5}, Shape{7, 1}, Shape{0, 0}, Shape{3, 8}}) {
    SCOPED_TRACE(::testing::Message() << shape.rows << "x" << shape.cols);
    model.Update([&] { Fill(grid, shape.rows, shape.cols, "C"); });
    // The fixed row and column are not counted: 13x28 gives 12 rows and 27 columns. The clamp
    // keeps 0x0 at 0 instead of -1.
    EXPECT_EQ(model.rowCount(), std::max(shape.rows - 1, 0));
    EXPECT_EQ(model.columnCount(), std::max(shape.cols - 1, 0));
  }
  EXPECT_THAT(warnings.messages, ::testing::IsEmpty());
}

TEST(GridModelTest, MapsFixedRowAndColumnToHeadersAndTheRestToCells) {
  view::StringGrid grid;
  GridModel model(&grid);
  // Filled without Update, so the expectations below hold only if the model reads the grid when
  // asked.
  Fill(grid, 3, 4, "数量");
  EXPECT_EQ(model.CornerText(), QString::fromUtf8("数量"));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "H1");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "H3");
  EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "2");
  // Model row 1, column 2 is grid row 2, column 3.
  EXPECT_EQ(model.index(1, 2).data().toString(), "2,3");
  // Out of range and other roles answer nothing.
  EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
  // Three grid rows leave body rows 0 and 1, so section 2 is the first one past the end.
  EXPECT_FALSE(model.headerData(2, Qt::Vertical).isValid());
  EXPECT_FALSE(model.index(0, 0).data(Qt::EditRole).isValid());
  EXPECT_FALSE(model.data(QModelIndex()).isValid());
}

TEST(GridModelTest, AResetStillEndsWhenThePresentationThrows) {
  view::StringGrid grid;
  GridModel model(&grid);
  int resets = 0;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  EXPECT_THROW(model.Update([&] {
    Fill(grid, 4, 3, "");
    // Thrown after the whole 4x3 shape is written, which is why three body rows are expected
    // below.
    throw std::runtime_error("x");
  }),
               std::runtime_error);
  EXPECT_EQ(resets, 1);
  // What was written before the error is what the view shows.
  EXPECT_EQ(model.rowCount(), 3);
}

// A grid without a typed table sorts its texts as numbers and dates in the formats it was
// written in, keeps equal cells in the presenter's order, moves the row headers with their rows
// and passes the tester.
TEST(GridModelTest, SortsNumbersAsNumbersAndDatesAsDates) {
  struct Case {
    platform::TextFormats formats;
    std::vector<std::string> cells;  // in the presenter's order
    std::vector<std::string> ascending;
  };
  platform::TextFormats german{"%d.%m.%Y", "%H:%M:%S", ','};
  // Each case has an order that plain text comparison would get wrong, such as "10" before "9.5"
  // or "02.01.2024" before "29.12.2023". An empty cell sorts below every number, and a date with a
  // time sorts among plain dates.
  const Case cases[] = {
      {platform::IsoFormats(),
       {"10", "9.5", "-1.5", "1E-5", "100", "", "1E16"},
       {"", "-1.5", "1E-5", "9.5", "10", "100", "1E16"}},
      {platform::IsoFormats(),
       {"2024-01-02", "2023-12-29 15:00:00", "2024-01-10", "2023-12-29 09:30:00"},
       {"2023-12-29 09:30:00", "2023-12-29 15:00:00", "2024-01-02", "2024-01-10"}},
      {german,
       {"02.01.2024", "29.12.2023", "10.01.2024"},
       {"29.12.2023", "02.01.2024", "10.01.2024"}},
      {german, {"10,5", "9,75", "-0,5"}, {"-0,5", "9,75", "10,5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells.front());
    view::StringGrid grid;
    GridModel model(&grid);
    model.SetFormats(c.formats);
    ModelTestWarnings warnings;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    const int rows = static_cast<int>(c.cells.size());
    model.Update([&] {
      grid.SetRowCount(rows + 1);
      grid.SetColCount(3);
      for (int r = 0; r < rows; ++r) {
        grid.SetCell(0, r + 1, std::to_string(r + 1));
        grid.SetCell(1, r + 1, c.cells[static_cast<size_t>(r)]);
        grid.SetCell(2, r + 1, "same");
      }
    });
    // Taken before any sort; it follows its row only if the model updates persistent indexes when
    // it reorders.
    const QPersistentModelIndex first(model.index(0, 0));
    const auto column = [&](int col) {
      std::vector<std::string> out;
      for (int r = 0; r < rows; ++r)
        out.push_back(model.index(r, col).data().toString().toStdString());
      return out;
    };
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(column(0), c.ascending);
    // The row that was first still is where its persistent index says.
    EXPECT_EQ(first.data().toString().toStdString(), c.cells.front());
    EXPECT_EQ(model.headerData(first.row(), Qt::Vertical).toString().toStdString(), "1");
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(column(0), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
    // The rows are in descending order at this point, so this also shows that ties fall back to
    // the presenter's order, neither reversed nor left as the last sort had them.
    model.sort(1, Qt::DescendingOrder);  // all equal: the presenter's order
    EXPECT_EQ(column(0), c.cells);
    // Sorts again so that RestoreOrder has an order to undo.
    model.sort(0, Qt::AscendingOrder);
    model.RestoreOrder();
    EXPECT_EQ(column(0), c.cells);
    EXPECT_FALSE(model.IsSorted());
    EXPECT_THAT(warnings.messages, ::testing::IsEmpty());
  }
}

TEST(GridModelTest, TellsNumbersFromOtherTexts) {
  for (const char* number : {"0", "-1", "10.2299995422363", "1E-5", "-1.5E20", "NAN", "-INF"}) {
    EXPECT_TRUE(ParseNumber(number)) << number;
  }
  // The whole text must be a number: a leading plus sign, an inner blank or a hex prefix rules it
  // out.
  for (const char* text : {"", "2024-01-02", "09:30:00", "10,5", "平安银行", "1 2", "+1", "0x10"}) {
    EXPECT_FALSE(ParseNumber(text)) << text;
  }
  // The given decimal sign replaces the point rather than joining it, so "10.5" is no number when
  // the comma is set.
  EXPECT_TRUE(ParseNumber("10,5", nullptr, ','));
  EXPECT_FALSE(ParseNumber("10.5", nullptr, ','));
}

class GridViewTest : public ::testing::Test {
 protected:
  GridViewTest() {
    view_.resize(600, 400);
    // Each test starts with a 3x3 body under the headers H1 to H3, with row headers 1 to 3.
    view_.Present([&] { Fill(view_.Grid(), 4, 4, "数量"); });
  }
  void SelectRows(std::initializer_list<int> rows) {
    for (int r : rows) {
      // Select without Clear adds to what is already selected, so several rows can be gathered;
      // Rows widens the one index to its full row.
      view_.selectionModel()->select(view_.Model()->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  GridView view_;
};

TEST_F(GridViewTest, AppliesTheGridsColumnWidthsAndRowHeight) {
  view_.Present([&] {
    view::StringGrid& grid = view_.Grid();
    Fill(grid, 5, 3, "");
    grid.SetColWidth(0, 41);
    grid.SetColWidth(1, 57);
    grid.SetColWidth(2, 93);
  });
  // Grid column 0 becomes the vertical header, so grid columns 1 and 2 set the widths of sections
  // 0 and 1.
  EXPECT_EQ(view_.verticalHeader()->width(), 41);
  EXPECT_EQ(view_.horizontalHeader()->sectionSize(0), 57);
  EXPECT_EQ(view_.horizontalHeader()->sectionSize(1), 93);
  EXPECT_EQ(view_.rowHeight(0), GridView::kRowHeight);
  EXPECT_EQ(view_.horizontalHeader()->height(), GridView::kRowHeight);
}

TEST_F(GridViewTest, MeasuresWithItsOwnFont) {
  const QFontMetrics metrics(view_.font());
  EXPECT_EQ(view_.Grid().TextWidth("卖出价1"),
            metrics.horizontalAdvance(QString::fromUtf8("卖出价1")));
  EXPECT_GT(view_.Grid().TextWidth("卖出价1"), view_.Grid().TextWidth("1"));
}

TEST_F(GridViewTest, CopiesSelectedRowsLedByTheirFixedCell) {
  // Selected bottom row first, yet the copy must come out in the order of the rows on screen.
  SelectRows({2, 0});
  EXPECT_EQ(view_.SelectedText().toStdString(), "1\t1,1\t1,2\t1,3\n3\t3,1\t3,2\t3,3\n");
}

TEST_F(GridViewTest, CopiesColumnsInTheOrderShownAndLeavesUnselectedCellsEmpty) {
  view_.horizontalHeader()->moveSection(2, 0);  // column "H3" shown first
  view_.setSelectionBehavior(QAbstractItemView::SelectItems);
  auto* selection = view_.selectionModel();
  selection->select(view_.Model()->index(0, 0), QItemSelectionModel::Select);
  selection->select(view_.Model()->index(1, 2), QItemSelectionModel::Select);
  // H2 has no selected cell and is left out altogether. H3 now precedes H1, so row 1 has an empty
  // field before "1,1" and row 2 has one after "2,3".
  EXPECT_EQ(view_.SelectedText().toStdString(), "1\t\t1,1\n2\t2,3\t\n");
}

TEST_F(GridViewTest, CtrlCPutsTheSelectionOnTheClipboard) {
  // A known earlier text, so that a key press that copies nothing cannot pass on old clipboard
  // contents.
  QApplication::clipboard()->setText("before");
  SelectRows({1});
  QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2\t2,1\t2,2\t2,3\n");
}

TEST_F(GridViewTest, CopyKeepsOneLinePerRowWhateverACellHolds) {
  // Names come from files another program wrote.
  view_.Present([&] { view_.Grid().SetCell(1, 1, "a\tb\r\nc"); });
  SelectRows({0});
  // Tab, carriage return and line feed each become one blank, hence two blanks before "c"; a raw
  // one would split the field or the line when pasted.
  EXPECT_EQ(view_.SelectedText().toStdString(), "1\ta b  c\t1,2\t1,3\n");
}

}  // namespace
}  // namespace vavazav::app
