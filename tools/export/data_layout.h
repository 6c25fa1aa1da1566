#pragma once

// The data layout (--layout data) and JSON lines (--format jsonl): a typed table for programs
// rather than for a spreadsheet. The English snake_case names of the table's columns (the names
// of the Python module's columns) instead of the grid's headers, no row-number column, oldest
// row first, numbers in the short style with '.', ISO dates and times, texts as they are (no
// formula guard), Booleans as true and false. JSON lines: one object per row, typed values.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "data/ivek.h"
#include "tools/export/options.h"
#include "tools/export/table_format.h"
#include "view/columns.h"

namespace vavazav::tools {

// "YYYY-MM-DD" for a time at midnight, else "YYYY-MM-DD HH:MM:SS" (seconds since 1970, no
// time-zone shift). `out` has room for 32 bytes; returns the end.
char* WriteIsoDateTime(char* out, int64_t seconds);

// The header line of csv or tsv: "key" first when `key_column`, then the data columns' names.
// JSON lines have none: nothing is appended.
void AppendDataHeader(std::string& out, const view::Table& table, OutputFormat format,
                      bool key_column);

// Rows [first_row, table.rows) in table order; with a non-empty `key`, a key column first.
void AppendDataRows(std::string& out, const view::Table& table, OutputFormat format,
                    std::string_view key, int32_t first_row = 0);

// One table as the options ask: the grid's csv or tsv (AppendTable, in `style`, keeping date
// texts in `dates`), or the data layout with its header.
void AppendOutput(std::string& out, const view::Table& table, const ExportOptions& options,
                  const platform::TextStyle& style, platform::DateTimeTexts* dates = nullptr);

// Every listed stock as a typed table: key, market, slot, code, name (the Python module's
// cat.stocks()); the slots left out are told to `warn` as the csv listing tells them.
view::Table StockListingTable(data::IZongLi& catalog,
                              const std::function<void(const std::string&)>& warn);

}  // namespace vavazav::tools
