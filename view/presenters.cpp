#include "view/presenters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string_view>
#include <utility>

#include "platform/text.h"
#include "view/dividends.h"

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

// Every column as wide as its widest text.
void FitEveryRow(StringGrid& grid) {
  for (int c = 0; c < grid.ColCount(); ++c) {
    int width = 0;
    for (int row = 0; row < grid.RowCount(); ++row) {
      width = std::max(width, grid.TextWidth(grid.Cell(c, row)));
    }
    grid.SetColWidth(c, width + kColumnPadding);
  }
}

std::shared_ptr<IGuPiao> FindStock(const std::shared_ptr<IZongLi>& catalog,
                                   const std::string& key) {
  return catalog ? catalog->FindStock(key) : nullptr;
}

// A count as a row count: a reader never reports fewer than 0 items, but a negative count must
// not shrink the grid below its header row.
int32_t RowsOf(int32_t count) { return std::max(count, 0); }

Request KeyRequest(Kind kind, const std::string& key, const platform::TextStyle& style) {
  Request request;
  request.kind = kind;
  request.key = key;
  request.style = style;
  return request;
}

}  // namespace

std::string NoStockText(const std::string& key) { return "无此股票：" + key; }

std::string NoDataText(const std::string& key) { return "无此数据：" + key; }

std::string ElapsedMsText(Clock::duration span) {
  const double ms = std::chrono::duration<double, std::milli>(span).count();
  // nearbyint in the default rounding mode rounds ties to even.
  return IntText(static_cast<int64_t>(std::fabs(std::nearbyint(ms))));
}

void WriteGrid(const Table& table, const platform::TextStyle& style, StringGrid& grid,
               bool complete, ColumnFit fit) {
  const int cols = static_cast<int>(table.columns.size());
  grid.SetRowCount(table.rows + 1);
  grid.SetColCount(cols);
  for (int c = 0; c < cols && c < table.header_count; ++c) {
    if (const char* header = table.columns[static_cast<size_t>(c)].header) {
      grid.SetCell(c, 0, header);
    }
  }
  CellText cell(style);
  for (int c = 0; c < cols; ++c) {
    const TableColumn& column = table.columns[static_cast<size_t>(c)];
    const size_t filled = std::min(column.size(), static_cast<size_t>(table.rows));
    for (size_t t = 0; t < filled; ++t) {
      const int row =
          table.newest_first_in_grid ? table.rows - static_cast<int>(t) : static_cast<int>(t) + 1;
      grid.SetCell(c, row, cell(column, t));
    }
  }
  if (!complete) return;
  if (fit == ColumnFit::kEveryRow) {
    FitEveryRow(grid);
  } else {
    FitColumns(grid, cols - 1);
  }
}

std::shared_ptr<Imin> SeriesOf(IGuPiao& stock, const Request& request) {
  if (!IsBarKind(request.kind)) return nullptr;
  // Set before the series loads, so that its bars follow it.
  stock.SetChuQuanEnabled(request.adjust);
  // The direction is the request's; the switch keeps the last one set, so it is always set here.
  if (request.adjust) stock.SetChuQuanMode(request.direction);
  const bool daily = request.kind == Kind::kDay;
  if (daily && request.period) return stock.GetCalendarSeries(*request.period);
  if (daily) return stock.GetDayhq(request.count);  // an IDayhq read through its Imin
  return stock.GetMin(request.count);
}

std::vector<std::string> SourceFilesOf(IGuPiao& stock, const Request& request) {
  if (IsBarKind(request.kind)) {
    const std::shared_ptr<Imin> series = SeriesOf(stock, request);
    if (!series || series->GetSourceFile().empty()) return {};
    return {series->GetSourceFile()};
  }
  if (request.kind == Kind::kTicks) return {"Report.dat", "Reportl.dat"};
  return {"stkInfo60.dat"};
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

namespace {

// Each presenter over a stock found already; `start` is when its measured span began (the
// ticks and bars measure finding the stock too).
std::string TabulateQuote(IGuPiao& stock, const std::string& key, Table& table) {
  // Only handing out the quote is measured; the file is read later, by Refresh.
  const auto start = Clock::now();
  const std::shared_ptr<Ihq0> quote = stock.GetHq0();
  const auto stop = Clock::now();
  if (!quote) return NoDataText(key);

  table = EmptyTable(kQuoteColumns);
  table.rows = 1;
  table.shaped = true;
  std::string label = stock.GetName() + " ms:" + ElapsedMsText(stop - start);

  // A read error here leaves the new shape and headers over the previous data row.
  quote->Refresh();
  FillRow(table, kQuoteColumns, *quote);
  return label;
}

std::string TabulateTicks(Clock::time_point start, IGuPiao& stock, const std::string& key,
                          Table& table) {
  const std::shared_ptr<IFenBi> ticks = stock.GetFenBi();
  if (!ticks) return NoDataText(key);
  const int32_t n = RowsOf(ticks->GetCount());
  const auto stop = Clock::now();

  table = EmptyTable(kTickColumns);
  table.rows = n;
  table.newest_first_in_grid = true;
  table.shaped = true;
  for (TableColumn& column : table.columns) column.Reserve(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) FillRow(table, kTickColumns, *ticks, i);

  return stock.GetName() + " ms:" + ElapsedMsText(stop - start);
}

std::string TabulateBars(Clock::time_point start, IGuPiao& stock, const Request& request,
                         Table& table) {
  const std::shared_ptr<Imin> series = SeriesOf(stock, request);
  if (!series) return NoDataText(request.key);
  const int32_t n = RowsOf(series->GetCount());
  const auto stop = Clock::now();

  table = EmptyTable(kBarColumns);
  // Volume and amount of grouped bars keep their double sums; stored bars their float32.
  if (series->HasSums()) {
    for (TableColumn& column : table.columns) {
      if (column.IsData() && (std::string_view(column.name) == "volume" ||
                              std::string_view(column.name) == "amount")) {
        column.type = ColumnType::kDouble;
      }
    }
  }
  table.rows = n;
  table.newest_first_in_grid = true;
  table.shaped = true;
  for (TableColumn& column : table.columns) column.Reserve(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) FillRow(table, kBarColumns, *series, i);

  return BarsLabel(stock, n, stop - start, request.adjust);
}

std::string TabulateFinance(IGuPiao& stock, const std::string& key, Table& table) {
  const std::shared_ptr<Icw0> finance = stock.GetCw0();
  if (!finance) return NoDataText(key);

  table = EmptyTable(kFinanceColumns);
  table.rows = 1;
  table.shaped = true;
  // Label first, then the value: a read error leaves the label of the failing column written.
  // The getters bring the block up to date by their own rules (the dates only until loaded).
  table.header_count = 0;
  for (size_t c = 0; c < kFinanceColumns.size(); ++c) {
    table.header_count = static_cast<int32_t>(c + 1);
    if (const auto fill = kFinanceColumns[c].fill) fill(*finance, table.columns[c]);
  }
  return stock.GetName();
}

std::string TabulateExRights(IGuPiao& stock, Table& table) {
  // A stock whose count byte was 0 at load has no reader: shown as no records.
  const std::shared_ptr<data::IChuQuan> records = stock.GetChuQuan();
  const int32_t n = records ? RowsOf(records->GetCount()) : 0;

  table = EmptyTable(kExRightsColumns);
  table.rows = n;
  table.shaped = true;
  for (int32_t r = 1; r <= n; ++r) {
    records->SelectRecord(r);  // its result is not looked at
    FillRow(table, kExRightsColumns, *records);
  }
  return stock.GetName() + IntText(n);
}

std::string TabulateFrom(Clock::time_point start, IGuPiao& stock, const Request& request,
                         Table& table) {
  switch (request.kind) {
    case Kind::kQuote:
      return TabulateQuote(stock, request.key, table);
    case Kind::kTicks:
      return TabulateTicks(start, stock, request.key, table);
    case Kind::kDay:
    case Kind::kMinute:
      return TabulateBars(start, stock, request, table);
    case Kind::kFinance:
      return TabulateFinance(stock, request.key, table);
    case Kind::kExRights:
      return TabulateExRights(stock, table);
    case Kind::kDividends:
      return TabulateDividends(stock, request.style, table);
  }
  return {};
}

}  // namespace

std::string Tabulate(const Request& request, const std::shared_ptr<IZongLi>& catalog,
                     Table& table) {
  const auto start = Clock::now();
  const std::shared_ptr<IGuPiao> stock = FindStock(catalog, request.key);
  if (!stock) return NoStockText(request.key);
  return TabulateFrom(start, *stock, request, table);
}

std::string Tabulate(IGuPiao& stock, const Request& request, Table& table) {
  return TabulateFrom(Clock::now(), stock, request, table);
}

std::string PresentQuote(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog,
                         const platform::TextStyle& style) {
  return Present(KeyRequest(Kind::kQuote, key, style), catalog, grid);
}

std::string PresentTicks(const std::string& key, StringGrid& grid,
                         const std::shared_ptr<IZongLi>& catalog,
                         const platform::TextStyle& style) {
  return Present(KeyRequest(Kind::kTicks, key, style), catalog, grid);
}

std::string PresentBars(const std::string& key, StringGrid& grid,
                        const std::shared_ptr<IZongLi>& catalog, bool daily, int32_t count,
                        bool adjust, data::AdjustMode direction,
                        std::optional<data::CalendarPeriod> period,
                        const platform::TextStyle& style) {
  Request request = KeyRequest(daily ? Kind::kDay : Kind::kMinute, key, style);
  request.count = count;
  request.adjust = adjust;
  request.direction = direction;
  request.period = period;
  return Present(request, catalog, grid);
}

std::string PresentFinance(const std::string& key, StringGrid& grid,
                           const std::shared_ptr<IZongLi>& catalog,
                           const platform::TextStyle& style) {
  return Present(KeyRequest(Kind::kFinance, key, style), catalog, grid);
}

std::string PresentExRights(const std::string& key, StringGrid& grid,
                            const std::shared_ptr<IZongLi>& catalog,
                            const platform::TextStyle& style) {
  return Present(KeyRequest(Kind::kExRights, key, style), catalog, grid);
}

}  // namespace vavazav::view
