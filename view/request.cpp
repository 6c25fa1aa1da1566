/*
 * Words a request as a title and carries it out into a grid. Present fills a typed table first and
 * only then derives the style and writes the cells, so a failing read still leaves a table that
 * can be shown in part. WriteRequestGrid is the last step of a successful run and can also be
 * called alone with a table already filled.
 */
#include "view/request.h"

#include <utility>

#include "platform/text.h"
#include "view/column_roles.h"
#include "view/dividends.h"
#include "view/presenters.h"

namespace vavazav::view {

std::string RequestText(const Request& request) {
  std::string text;
  switch (request.kind) {
    case Kind::kQuote:
      return "最新行情";
    case Kind::kTicks:
      return "分笔";
    case Kind::kExRights:
      return "除权";
    case Kind::kFinance:
      return "财务";
    case Kind::kDividends:
      return "分红送配";
    case Kind::kDay:
      // A count of 1 is left out of the text, while 5 gives "5日线".
      if (!request.period) {
        text = (request.count == 1 ? std::string() : platform::IntText(request.count)) + "日线";
        break;
      }
      switch (*request.period) {
        case data::CalendarPeriod::kWeek:
          text = "周线";
          break;
        case data::CalendarPeriod::kMonth:
          text = "月线";
          break;
        case data::CalendarPeriod::kQuarter:
          text = "季线";
          break;
        case data::CalendarPeriod::kYear:
          text = "年线";
          break;
      }
      break;
    case Kind::kMinute:
      text = platform::IntText(request.count) + "分钟";
      break;
  }
  // Only the bar kinds get here, since the others have returned above, so a stray adjust flag
  // cannot alter their titles.
  if (request.adjust) {
    text += request.direction == data::AdjustMode::kBackward ? " (后复权)" : " (前复权)";
  }
  return text;
}

std::string Present(const Request& request, const std::shared_ptr<data::IZongLi>& catalog,
                    StringGrid& grid, Table* table_out) {
  Table table;
  std::string label;
  platform::TextStyle style = request.style;
  try {
    label = Tabulate(request, catalog, table);
    style = StyleForTable(request, catalog, table);
  } catch (...) {
    // If Tabulate threw, the style is still the request's own, as StyleForTable has not run.
    // Passing false leaves the column widths alone for a partial table.
    if (table.shaped) WriteGrid(table, style, grid, false);
    if (table_out != nullptr) *table_out = std::move(table);
    throw;
  }
  WriteRequestGrid(request, table, style, grid);
  // The table is moved out only after the grid is written from it; the move leaves it unusable for
  // that.
  if (table_out != nullptr) *table_out = std::move(table);
  return label;
}

void WriteRequestGrid(const Request& request, const Table& table, const platform::TextStyle& style,
                      StringGrid& grid) {
  if (!table.shaped) return;
  WriteGrid(table, style, grid, true,
            request.kind == Kind::kDividends ? ColumnFit::kEveryRow : ColumnFit::kSample);
}

}  // namespace vavazav::view
