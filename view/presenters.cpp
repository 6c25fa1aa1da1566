#include "view/presenters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/text.h"

namespace vavazav::view {

namespace {

using Clock = std::chrono::steady_clock;
using data::Icw0;
using data::IFenBi;
using data::IGuPiao;
using data::Ihq0;
using data::Imin;
using platform::IntText;

// Extra room beside the widest of a column's measured texts, in pixels.
constexpr int kColumnPadding = 8;

// Every column from 0 to last gets the width of the widest text of a bounded sample plus the
// padding, so that no value is cut: the header, the first and the last row, and the column's
// longest text by length (digits are about equally wide, so that is the widest value in all but
// rare cases). Lengths are compared for every row; only the sample is measured.
void FitColumns(StringGrid& grid, int last) {
  const int rows = grid.RowCount();
  for (int c = 0; c <= last; ++c) {
    int width = std::max(grid.TextWidth(grid.Cell(c, 0)), grid.TextWidth(grid.Cell(c, 1)));
    if (rows > 2) {
      int longest_row = 1;
      size_t longest = grid.Cell(c, 1).size();
      for (int r = 2; r < rows; ++r) {
        const size_t length = grid.Cell(c, r).size();
        if (length > longest) {
          longest = length;
          longest_row = r;
        }
      }
      width = std::max(width, grid.TextWidth(grid.Cell(c, rows - 1)));
      if (longest_row != 1 && longest_row != rows - 1) {
        width = std::max(width, grid.TextWidth(grid.Cell(c, longest_row)));
      }
    }
    grid.SetColWidth(c, width + kColumnPadding);
  }
}

// Header texts of row 0; a column without a header keeps the text of an earlier presentation.
template <typename Table>
void WriteHeaders(StringGrid& grid, const Table& columns) {
  for (int c = 0; c < ColumnCount(columns); ++c) {
    if (const char* header = columns[static_cast<size_t>(c)].header) grid.SetCell(c, 0, header);
  }
}

// One record into a row, column by column in the table's order.
template <typename Table, typename Reader, typename... Index>
void WriteRow(StringGrid& grid, int row, const Table& columns, Reader& reader, CellText& cell,
              Index... index) {
  for (int c = 0; c < ColumnCount(columns); ++c) {
    if (const auto text = columns[static_cast<size_t>(c)].text) {
      grid.SetCell(c, row, text(reader, cell, index...));
    }
  }
}

std::shared_ptr<IGuPiao> FindStock(const std::shared_ptr<IZongLi>& catalog,
                                   const std::string& key) {
  return catalog ? catalog->FindStock(key) : nullptr;
}

// A count as a row count: a reader never reports fewer than 0 items, but a negative count must
// not shrink the grid below its header row.
int32_t RowsOf(int32_t count) { return std::max(count, 0); }

}  // namespace

std::string NoStockText(const std::string& key) { return "无此股票：" + key; }

std::string NoDataText(const std::string& key) { return "无此数据：" + key; }

std::string ElapsedMsText(Clock::duration span) {
  const double ms = std::chrono::duration<double, std::milli>(span).count();
  // nearbyint in the default rounding mode rounds ties to even.
  return IntText(static_cast<int64_t>(std::fabs(std::nearbyint(ms))));
}

std::string PresentQuote(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog) {
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);

  // Only handing out the quote is measured; the file is read later, by Refresh.
  const auto start = Clock::now();
  const std::shared_ptr<Ihq0> quote = stock->GetHq0();
  const auto stop = Clock::now();
  if (!quote) return NoDataText(key);

  grid.SetRowCount(2);
  grid.SetColCount(ColumnCount(kQuoteColumns));
  std::string label = stock->GetName() + " ms:" + ElapsedMsText(stop - start);

  // Column 0 of the header row keeps the text of an earlier presentation.
  WriteHeaders(grid, kQuoteColumns);

  // A read error here leaves the new shape and headers over the previous data row.
  quote->Refresh();

  CellText cell;
  WriteRow(grid, 1, kQuoteColumns, *quote, cell);

  FitColumns(grid, grid.ColCount() - 1);
  return label;
}

std::string PresentTicks(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog) {
  // Finding the stock and loading its ticks are measured.
  const auto start = Clock::now();
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);
  const std::shared_ptr<IFenBi> ticks = stock->GetFenBi();
  if (!ticks) return NoDataText(key);
  const int32_t n = RowsOf(ticks->GetCount());
  const auto stop = Clock::now();

  grid.SetRowCount(n + 1);
  grid.SetColCount(ColumnCount(kTickColumns));
  WriteHeaders(grid, kTickColumns);

  CellText cell;
  for (int32_t i = 1; i <= n; ++i) {
    WriteRow(grid, n - i + 1, kTickColumns, *ticks, cell, i);  // the newest tick in row 1
  }

  std::string label = stock->GetName() + " ms:" + ElapsedMsText(stop - start);
  FitColumns(grid, ColumnCount(kTickColumns) - 1);
  return label;
}

std::shared_ptr<Imin> SelectBarSeries(IGuPiao& stock, bool daily, int32_t count, bool adjust,
                                      data::AdjustMode direction,
                                      std::optional<data::CalendarPeriod> period) {
  // Set before the series loads, so that its bars follow it.
  stock.SetChuQuanEnabled(adjust);
  // The direction is the request's; the switch keeps the last one set, so it is always set here.
  if (adjust) stock.SetChuQuanMode(direction);
  if (daily && period) return stock.GetCalendarSeries(*period);
  if (daily) return stock.GetDayhq(count);  // an IDayhq read through its Imin
  return stock.GetMin(count);
}

std::string BarsLabel(IGuPiao& stock, int32_t rows, Clock::duration span, bool adjust) {
  std::string label = stock.GetName() + " " + IntText(rows) + " ms:" + ElapsedMsText(span);
  // Records that neither direction can apply (no shares left after the event, figures that are
  // not numbers) are skipped; the label says so once.
  if (adjust) {
    if (const int32_t skipped = stock.GetSkippedExRightsCount(); skipped > 0) {
      label += " (跳过" + IntText(skipped) + "条无效除权记录)";
    }
  }
  return label;
}

std::string PresentBars(const std::string& key, StringGrid& grid,
                        const std::shared_ptr<IZongLi>& catalog, bool daily, int32_t count,
                        bool adjust, data::AdjustMode direction,
                        std::optional<data::CalendarPeriod> period) {
  // Finding the stock, the switch, handing out the series and loading it are measured.
  const auto start = Clock::now();
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);
  const std::shared_ptr<Imin> series =
      SelectBarSeries(*stock, daily, count, adjust, direction, period);
  if (!series) return NoDataText(key);
  const int32_t n = RowsOf(series->GetCount());
  const auto stop = Clock::now();

  grid.SetColCount(ColumnCount(kBarColumns));
  grid.SetRowCount(n + 1);
  // Column 0 of the header row keeps the text of an earlier presentation.
  WriteHeaders(grid, kBarColumns);

  CellText cell;
  for (int32_t i = 1; i <= n; ++i) {
    WriteRow(grid, n - i + 1, kBarColumns, *series, cell, i);  // the newest bar in row 1
  }

  std::string label = BarsLabel(*stock, n, stop - start, adjust);
  FitColumns(grid, ColumnCount(kBarColumns) - 1);
  return label;
}

std::string PresentFinance(const std::string& key, StringGrid& grid,
                           const std::shared_ptr<IZongLi>& catalog) {
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);
  const std::shared_ptr<Icw0> finance = stock->GetCw0();
  if (!finance) return NoDataText(key);

  grid.SetRowCount(2);
  grid.SetColCount(ColumnCount(kFinanceColumns));

  // Label first, then the value: a read error leaves the label of the failing column written.
  // The getters bring the block up to date by their own rules (the dates only until loaded).
  CellText cell;
  for (int c = 0; c < ColumnCount(kFinanceColumns); ++c) {
    const Column<Icw0>& column = kFinanceColumns[static_cast<size_t>(c)];
    if (column.header) grid.SetCell(c, 0, column.header);
    if (column.text) grid.SetCell(c, 1, column.text(*finance, cell));
  }

  std::string label = stock->GetName();
  FitColumns(grid, ColumnCount(kFinanceColumns) - 1);
  return label;
}

std::string PresentExRights(const std::string& key, StringGrid& grid,
                            const std::shared_ptr<IZongLi>& catalog) {
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, key);
  if (!stock) return NoStockText(key);
  // A stock whose count byte was 0 at load has no reader: shown as no records.
  const std::shared_ptr<data::IChuQuan> records = stock->GetChuQuan();
  const int32_t n = records ? RowsOf(records->GetCount()) : 0;

  grid.SetRowCount(n + 1);
  grid.SetColCount(ColumnCount(kExRightsColumns));
  WriteHeaders(grid, kExRightsColumns);

  CellText cell;
  for (int32_t r = 1; r <= n; ++r) {
    records->SelectRecord(r);  // its result is not looked at
    WriteRow(grid, r, kExRightsColumns, *records, cell);
  }

  std::string label = stock->GetName() + IntText(n);
  FitColumns(grid, ColumnCount(kExRightsColumns) - 1);
  return label;
}

}  // namespace vavazav::view
