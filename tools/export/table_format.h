#pragma once

// Grids and listings as csv (RFC 4180, CRLF) or tsv (tabs, LF, no quoting). Output is appended to
// one std::string so that a whole grid goes out in one write.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "data/ivek.h"
#include "platform/date_time_texts.h"
#include "platform/text.h"
#include "view/columns.h"
#include "view/string_grid.h"

namespace vavazav::tools {

// kJsonl: JSON lines, always in the data layout (tools/export/data_layout.h).
enum class OutputFormat { kCsv, kTsv, kJsonl };

// What --bom puts before the first byte, for spreadsheets that need it.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// csv: a field holding a comma, a double quote, CR or LF is quoted and its quotes doubled.
// tsv: a tab, CR or LF inside a field becomes a blank.
void AppendField(std::string& out, std::string_view cell, OutputFormat format);
// A text that another program wrote (a code, a name, a market's name; never a number we
// formatted): a leading = + - or @ (or a tab or CR, which some spreadsheets skip before one) gets
// an apostrophe before it in csv and tsv, so a spreadsheet shows the text instead of running it
// as a formula.
void AppendTextField(std::string& out, std::string_view text, OutputFormat format);
void AppendSeparator(std::string& out, OutputFormat format);
void AppendLineEnd(std::string& out, OutputFormat format);

// Every row from 0 to RowCount-1, each with exactly ColCount cells.
void AppendGrid(std::string& out, const view::StringGrid& grid, OutputFormat format);

// A typed table as csv or tsv: exactly the bytes AppendGrid writes for a fresh grid the table
// was written into (view::WriteGrid), without the grid. Row 0 the headers (empty where the grid
// writes none), then every row in the grid's order, each value in `style`. A table that is not
// shaped leaves a fresh grid as it is: its empty cells are written. `dates` keeps the date
// texts for the next table (a whole-market export: the same days in every stock).
void AppendTable(std::string& out, const view::Table& table, const platform::TextStyle& style,
                 OutputFormat format, platform::DateTimeTexts* dates = nullptr);

// Header market,slot,code,name, then every stock of every market: markets in catalog order,
// slots in order from 0. A slot whose code is empty or holds a control byte (a record not written
// yet, or a file caught in a rewrite) names no stock: it is left out and `warn` is told which,
// for the first kListingWarnings such slots, then once how many more there were.
inline constexpr int32_t kListingWarnings = 20;
void AppendStocksListing(std::string& out, data::IZongLi& catalog, OutputFormat format,
                         const std::function<void(const std::string&)>& warn = {});

// The warnings of a listing's skipped slots: Skipped() for view::ForEachListedStock tells `warn`
// of the first ones, Finish() the count of the rest.
class ListingWarnings {
 public:
  explicit ListingWarnings(std::function<void(const std::string&)> warn) : warn_(std::move(warn)) {}
  std::function<void(const std::string&, int32_t, data::IGuPiao*)> Skipped();
  void Finish();

 private:
  std::function<void(const std::string&)> warn_;
  int32_t skipped_ = 0;
};

}  // namespace vavazav::tools
