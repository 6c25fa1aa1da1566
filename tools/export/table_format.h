#pragma once

// Grids and listings as csv (RFC 4180, CRLF) or tsv (tabs, LF, no quoting). Output is appended to
// one std::string so that a whole grid goes out in one write.

#include <string>
#include <string_view>

#include "data/ivek.h"
#include "view/string_grid.h"

namespace vavazav::tools {

enum class OutputFormat { kCsv, kTsv };

// What --bom puts before the first byte, for spreadsheets that need it.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// csv: a field holding a comma, a double quote, CR or LF is quoted and its quotes doubled.
// tsv: a tab, CR or LF inside a field becomes a blank.
void AppendField(std::string& out, std::string_view cell, OutputFormat format);
// A name that another program wrote: in csv, a leading = + - or @ gets an apostrophe before it,
// so a spreadsheet shows the text instead of running it as a formula.
void AppendNameField(std::string& out, std::string_view name, OutputFormat format);
void AppendSeparator(std::string& out, OutputFormat format);
void AppendLineEnd(std::string& out, OutputFormat format);

// Every row from 0 to RowCount-1, each with exactly ColCount cells.
void AppendGrid(std::string& out, const view::StringGrid& grid, OutputFormat format);

// Header market,slot,code,name, then every stock of every market: markets in catalog order,
// slots in order from 0.
void AppendStocksListing(std::string& out, data::IZongLi& catalog, OutputFormat format);

}  // namespace vavazav::tools
