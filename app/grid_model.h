#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "view/columns.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::app {

// A string grid seen as a table: grid row 0 is the horizontal header, grid column 0 the vertical
// header and cell (0, 0) the corner, so the fixed cells stay in view while scrolling. Model cell
// (r, c) is grid cell (c + 1, r + 1) in the presenter's order, or the grid row that sorting put
// at r. Cells are converted on demand; nothing is copied.
class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Prices above and below the previous close, as the chart's candles.
  inline static const QColor kUpColour{0xd0, 0x10, 0x10};
  inline static const QColor kDownColour{0x00, 0x80, 0x00};

  explicit GridModel(view::StringGrid* grid, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // On the typed table's values where it has the column: numbers, dates and times as such,
  // Booleans false first, texts in the locale's order. A column the table lacks (a grid filled
  // without one) sorts on its texts read in the formats of SetFormats: numbers as numbers, dates
  // and times as such, other texts as texts. Empty cells first; stable, so equal cells keep the
  // presenter's order.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Back to the order the presenter wrote.
  void RestoreOrder();
  bool IsSorted() const { return !order_.empty(); }
  // The model row that shows grid row `grid_row` (1 = the first row below the headers); -1 for
  // none.
  int ModelRow(int grid_row) const;

  QString CornerText() const;
  view::StringGrid& Grid() const { return *grid_; }

  // Runs a change of the grid (a presentation of `kind`, none when the grid is only emptied)
  // inside one model reset; the order goes back to the presenter's. The table is emptied first;
  // a presentation fills it (view::Present's `table`). The reset ends also when the change
  // throws: what was written before the error stays visible.
  void Update(const std::function<void()>& change, std::optional<view::Kind> kind = {});

  // The kind shown, and the model column of the ticks' buy mark (-1 when not shown).
  std::optional<view::Kind> Kind() const { return kind_; }
  int BuyMarkColumn() const { return buy_mark_column_; }

  // The typed values of the grid: grid column c is table column c.
  view::Table& Table() { return table_; }
  // The formats the grid's texts were written in, for the columns the table lacks.
  void SetFormats(const platform::TextFormats& formats) { formats_ = formats; }

 private:
  int GridRow(int model_row) const;
  // A price cell's colour against the previous close: red above, green below, none when equal
  // or when the row has no previous close.
  QVariant PriceColour(int grid_col, int grid_row) const;
  // The table's column of grid column `grid_col` when it holds every row; nullptr otherwise.
  const view::TableColumn* TypedColumn(int grid_col) const;
  bool NumberColumn(int grid_col, const std::string& cell) const;
  // Model row r shows grid row grid_rows[r]; empty: the presenter's order.
  void SetOrder(std::vector<int> grid_rows);

  view::StringGrid* grid_;
  std::optional<view::Kind> kind_;
  int buy_mark_column_ = -1;
  std::vector<int> order_;  // model row -> grid row; empty: the presenter's order
  view::Table table_;
  platform::TextFormats formats_ = platform::DefaultFormats();
};

// Whether a cell's text is a number as the presenters write them (IntText, FloatText with
// `separator`, "NAN", "INF", "-INF"); `value` receives it.
bool ParseNumber(std::string_view text, double* value = nullptr, char separator = '.');

// The ticks' buy mark as the window shows it: "-1" (the mark set) is 买, "0" 卖, anything else —.
QString BuyMarkText(std::string_view cell);

}  // namespace vavazav::app
