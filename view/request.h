#pragma once

// One request for a grid, as the window, the exporter and every other front-end build it, and
// the one place that decides which presenter answers it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/text.h"
#include "view/columns.h"
#include "view/string_grid.h"

namespace vavazav::view {

// The kinds of data a grid can show. A new kind is a value here, its column definitions in
// view/columns.h, its presenter (view/presenters.h) and a case in Tabulate, and its name in
// the vocabulary the front-ends parse.
enum class Kind { kQuote, kTicks, kDay, kMinute, kFinance, kExRights, kDividends };

struct Request {
  Kind kind = Kind::kQuote;
  // Market prefix and code, handed to FindStock as it is (the catalog trims the whole key).
  std::string key;
  // The period count of kDay and kMinute, handed to the stock (1: daily or 1-minute bars).
  int32_t count = 1;
  // kDay and kMinute: the ex-rights switch the bar presenter sets before the series loads.
  bool adjust = false;
  // With adjust: forward (what the switch's "on" means) or backward.
  data::AdjustMode direction = data::AdjustMode::kForward;
  // kDay: bars of a calendar period (week, month, quarter, year) instead of `count` days.
  std::optional<data::CalendarPeriod> period = std::nullopt;
  // How the cells are written: number style, date and time formats, decimal separator.
  platform::TextStyle style = {};
};

// Whether the kind is shown by the bar presenter (and so reads count and adjust).
constexpr bool IsBarKind(Kind kind) { return kind == Kind::kDay || kind == Kind::kMinute; }

// Whether the request reads a stock's per-stock block of stkInfo60.dat, away from the stock's
// code: ex-rights, dividends, finance, and bars adjusted by the ex-rights records.
constexpr bool ReadsStockBlock(const Request& request) {
  return request.kind == Kind::kExRights || request.kind == Kind::kDividends ||
         request.kind == Kind::kFinance || (IsBarKind(request.kind) && request.adjust);
}

// What the request shows, in the words of the window's title and the chart's: "最新行情", "分笔",
// "除权", "财务", "分红送配", "日线", "5日线", "周线", "月线", "季线", "年线", "15分钟", with
// " (前复权)" or " (后复权)" when bars are adjusted.
std::string RequestText(const Request& request);

// The one place that picks a bar kind's series: sets the stock's ex-rights switch (and, when on,
// its direction) as the request says, then hands out GetCalendarSeries(period) for daily bars of
// a calendar period, GetDayhq(count) for daily bars, GetMin(count) for minute bars (minute bars
// know no calendar period). None for the other kinds, or when the stock hands out none. The
// presenters, the chart, the live watch, the exporter and Python all take their bars from here.
std::shared_ptr<data::Imin> SeriesOf(data::IGuPiao& stock, const Request& request);

// The data files a request is read from, as the window's status bar names them: for the bar
// kinds the file of SeriesOf(stock, request) (which it hands out, with the switch set), for the
// ticks the report file (Report.dat, or Reportl.dat where there is none), for the other kinds
// stkInfo60.dat.
std::vector<std::string> SourceFilesOf(data::IGuPiao& stock, const Request& request);

// Runs the presenter of the request's kind into a typed table and returns the text for the
// label. A table that is not `shaped` afterwards means the key named no stock or the stock no
// data (the label says which). Raises what the presenter raises; the table then holds what was
// read before the error.
std::string Tabulate(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                     Table& table);
// The same over a stock already found (request.key then only names it in the labels): --all and
// the Python module, which hold their stocks.
std::string Tabulate(data::IGuPiao& stock, const Request& request, Table& table);

// Tabulate, then the table into `grid` in the request's style (WriteGrid). A table not shaped
// leaves the grid as it was; after a read error what was read before it is written (a quote's
// shape and headers, the finance columns up to the failing one) and the error raised again.
// With `table`, the filled table is handed out there too (the window sorts on its values).
std::string Present(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                    StringGrid& grid, Table* table = nullptr);

// How WriteGrid sizes the columns: from a bounded sample of each column's texts (the header,
// the first and last rows, the longest text), or from every text.
enum class ColumnFit { kSample, kEveryRow };

// A shaped table into the grid: shape, the headers in force (a column without one keeps the
// text of an earlier presentation), every value read, in the grid's order and the style; when
// `complete`, the column widths too.
void WriteGrid(const Table& table, const platform::TextStyle& style, StringGrid& grid,
               bool complete = true, ColumnFit fit = ColumnFit::kSample);

// The whole table of a request into the grid as Present writes it (the column fit its kind
// takes); a table not shaped leaves the grid as it was.
void WriteRequestGrid(const Request& request, const Table& table, const platform::TextStyle& style,
                      StringGrid& grid);

}  // namespace vavazav::view
