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
#include "view/string_grid.h"

namespace vavazav::app {
namespace {

// Collects what the model tester reports, so a broken model fails the test instead of only
// printing.
class ModelTestWarnings {
 public:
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
  static void Handle(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (messages_ != nullptr && context.category != nullptr &&
        std::string(context.category) == "qt.modeltest") {
      messages_->push_back(text.toStdString());
    }
  }
  static inline std::vector<std::string>* messages_ = nullptr;
  QtMessageHandler previous_ = nullptr;
};

// Writes a presentation-like grid: headers in row 0, row numbers in column 0.
void Fill(view::StringGrid& grid, int rows, int cols, const std::string& corner) {
  grid.SetRowCount(rows);
  grid.SetColCount(cols);
  grid.SetCell(0, 0, corner);
  for (int c = 1; c < cols; ++c) grid.SetCell(c, 0, "H" + std::to_string(c));
  for (int r = 1; r < rows; ++r) {
    grid.SetCell(0, r, std::to_string(r));
    for (int c = 1; c < cols; ++c) grid.SetCell(c, r, std::to_string(r) + "," + std::to_string(c));
  }
}

TEST(GridModelTest, PassesTheModelTesterThroughShapeChanges) {
  view::StringGrid grid;
  GridModel model(&grid);
  ModelTestWarnings warnings;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  struct Shape {
    int rows, cols;
  };
  // Includes the shapes a string grid can take that leave no body cells: one row, one column.
  for (Shape shape :
       {Shape{2, 36}, Shape{13, 28}, Shape{1, 5}, Shape{7, 1}, Shape{0, 0}, Shape{3, 8}}) {
    SCOPED_TRACE(::testing::Message() << shape.rows << "x" << shape.cols);
    model.Update([&] { Fill(grid, shape.rows, shape.cols, "C"); });
    EXPECT_EQ(model.rowCount(), std::max(shape.rows - 1, 0));
    EXPECT_EQ(model.columnCount(), std::max(shape.cols - 1, 0));
  }
  EXPECT_THAT(warnings.messages, ::testing::IsEmpty());
}

TEST(GridModelTest, MapsFixedRowAndColumnToHeadersAndTheRestToCells) {
  view::StringGrid grid;
  GridModel model(&grid);
  Fill(grid, 3, 4, "数量");
  EXPECT_EQ(model.CornerText(), QString::fromUtf8("数量"));
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "H1");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "H3");
  EXPECT_EQ(model.headerData(1, Qt::Vertical).toString(), "2");
  EXPECT_EQ(model.index(1, 2).data().toString(), "2,3");
  // Out of range and other roles answer nothing.
  EXPECT_FALSE(model.headerData(3, Qt::Horizontal).isValid());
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
    throw std::runtime_error("x");
  }),
               std::runtime_error);
  EXPECT_EQ(resets, 1);
  // What was written before the error is what the view shows.
  EXPECT_EQ(model.rowCount(), 3);
}

class GridViewTest : public ::testing::Test {
 protected:
  GridViewTest() {
    view_.resize(600, 400);
    view_.Present([&] { Fill(view_.Grid(), 4, 4, "数量"); });
  }
  void SelectRows(std::initializer_list<int> rows) {
    for (int r : rows) {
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
  SelectRows({2, 0});
  EXPECT_EQ(view_.SelectedText().toStdString(), "1\t1,1\t1,2\t1,3\n3\t3,1\t3,2\t3,3\n");
}

TEST_F(GridViewTest, CopiesColumnsInTheOrderShownAndLeavesUnselectedCellsEmpty) {
  view_.horizontalHeader()->moveSection(2, 0);  // column "H3" shown first
  view_.setSelectionBehavior(QAbstractItemView::SelectItems);
  auto* selection = view_.selectionModel();
  selection->select(view_.Model()->index(0, 0), QItemSelectionModel::Select);
  selection->select(view_.Model()->index(1, 2), QItemSelectionModel::Select);
  EXPECT_EQ(view_.SelectedText().toStdString(), "1\t\t1,1\n2\t2,3\t\n");
}

TEST_F(GridViewTest, CtrlCPutsTheSelectionOnTheClipboard) {
  QApplication::clipboard()->setText("before");
  SelectRows({1});
  QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2\t2,1\t2,2\t2,3\n");
}

TEST_F(GridViewTest, CopyKeepsOneLinePerRowWhateverACellHolds) {
  // Names come from files another program wrote.
  view_.Present([&] { view_.Grid().SetCell(1, 1, "a\tb\r\nc"); });
  SelectRows({0});
  EXPECT_EQ(view_.SelectedText().toStdString(), "1\ta b  c\t1,2\t1,3\n");
}

}  // namespace
}  // namespace vavazav::app
