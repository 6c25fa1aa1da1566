/*
 * Turns grids, typed tables and the stock listing into CSV or TSV text appended to a caller's
 * string. Cells pass through AppendField, which quotes for CSV and blanks out breaking characters
 * for TSV, while free text in the listing first goes through AppendTextField to disarm formula
 * starts. AppendTable has a faster path: it decides per column whether escaping can be skipped and
 * gathers such cells in a local buffer that must be flushed before anything else is appended to
 * the output. The listing walk reports skipped slots through ListingWarnings, whose Finish has to
 * run after the walk.
 */
#include "tools/export/table_format.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "view/stock_listing.h"

namespace vavazav::tools {

namespace {

// Cells are short; a guess per cell keeps a grid from regrowing the buffer many times.
constexpr size_t kBytesPerCellGuess = 12;
// The rows of a table are written into a buffer of this size, then appended.
constexpr size_t kBufferBytes = 16384;

bool NeedsCsvQuotes(std::string_view cell) {
  for (char c : cell) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// The prefix goes inside the quotes but is not itself examined, so it must not hold a character
// that needs quoting. With prefix ' the cell =a"b becomes "'=a""b".
void AppendCsvField(std::string& out, std::string_view prefix, std::string_view cell) {
  if (!NeedsCsvQuotes(cell)) {
    out.append(prefix);
    out.append(cell);
    return;
  }
  out.push_back('"');
  out.append(prefix);
  size_t start = 0;
  for (size_t i = 0; i < cell.size(); ++i) {
    if (cell[i] == '"') {
      out.append(cell.substr(start, i + 1 - start));  // the quote itself ...
      out.push_back('"');                             // ... doubled
      start = i + 1;
    }
  }
  out.append(cell.substr(start));
  out.push_back('"');
}

// TSV has no quoting here, so a tab or line break inside a cell would split the row; each such
// byte becomes one blank, and a CR LF pair therefore two.
void AppendTsvField(std::string& out, std::string_view cell) {
  size_t start = 0;
  for (size_t i = 0; i < cell.size(); ++i) {
    const char c = cell[i];
    if (c == '\t' || c == '\r' || c == '\n') {
      out.append(cell.substr(start, i - start));
      out.push_back(' ');
      start = i + 1;
    }
  }
  out.append(cell.substr(start));
}

// Spreadsheets may evaluate a cell that begins with one of these characters. A leading minus
// counts too, which is why numbers go through AppendField and keep their sign unprefixed.
bool StartsLikeFormula(std::string_view text) {
  if (text.empty()) return false;
  const char c = text.front();
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

}  // namespace

void AppendField(std::string& out, std::string_view cell, OutputFormat format) {
  if (format == OutputFormat::kCsv) {
    AppendCsvField(out, {}, cell);
  } else {
    AppendTsvField(out, cell);
  }
}

void AppendTextField(std::string& out, std::string_view text, OutputFormat format) {
  if (!StartsLikeFormula(text)) {
    AppendField(out, text, format);
  } else if (format == OutputFormat::kCsv) {
    AppendCsvField(out, "'", text);
  } else {
    // The test ran on the raw text, so a leading tab still gets the apostrophe even though
    // AppendTsvField then turns that tab into a blank.
    out.push_back('\'');
    AppendTsvField(out, text);
  }
}

void AppendSeparator(std::string& out, OutputFormat format) {
  out.push_back(format == OutputFormat::kCsv ? ',' : '\t');
}

void AppendLineEnd(std::string& out, OutputFormat format) {
  if (format == OutputFormat::kCsv) out.push_back('\r');
  out.push_back('\n');
}

void AppendGrid(std::string& out, const view::StringGrid& grid, OutputFormat format) {
  const int rows = grid.RowCount();
  const int cols = grid.ColCount();
  // Only a size guess: a wrong one costs a regrowth or spare memory, not correctness. The factors
  // are widened to size_t before multiplying so that a large grid does not overflow int.
  out.reserve(out.size() +
              static_cast<size_t>(rows) * static_cast<size_t>(cols + 1) * kBytesPerCellGuess);
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols; ++col) {
      if (col > 0) AppendSeparator(out, format);
      AppendField(out, grid.Cell(col, row), format);
    }
    AppendLineEnd(out, format);
  }
}

// Whether a column's texts never need the format's quoting or replacing, so that they go in
// without a scan: the numbers we write hold digits, '-', 'E', the letters of NAN and INF and the
// decimal separator, and the ISO dates digits, '-', ':' and a blank, unless the separator is a
// character the format treats.
std::vector<bool> PlainColumns(const view::Table& table, const platform::TextStyle& style,
                               OutputFormat format) {
  const char separator = style.formats.decimal_separator;
  // A decimal comma makes 1,5 two fields in CSV, so number columns then need the quoting path; in
  // TSV the same comma is harmless and they stay plain.
  const bool treated =
      separator == '\r' || separator == '\n' ||
      (format == OutputFormat::kCsv ? separator == ',' || separator == '"' : separator == '\t');
  const bool iso_dates = style.formats == platform::IsoFormats();
  std::vector<bool> plain;
  // AppendTable looks the result up by column position, so every case has to push exactly one
  // entry.
  for (const view::TableColumn& column : table.columns) {
    switch (column.type) {
      case view::ColumnType::kInt:
      case view::ColumnType::kBool:
      case view::ColumnType::kFloat32:
      case view::ColumnType::kDouble:
        plain.push_back(!treated);
        break;
      case view::ColumnType::kDate:
      case view::ColumnType::kDateTime:
        plain.push_back(iso_dates);
        break;
      case view::ColumnType::kText:
        plain.push_back(false);
        break;
    }
  }
  return plain;
}

void AppendTable(std::string& out, const view::Table& table, const platform::TextStyle& style,
                 OutputFormat format, platform::DateTimeTexts* dates) {
  if (!table.shaped) {
    AppendGrid(out, view::StringGrid(), format);
    return;
  }
  const size_t cols = table.columns.size();
  out.reserve(out.size() + static_cast<size_t>(table.rows + 1) * (cols + 1) * kBytesPerCellGuess);
  for (size_t c = 0; c < cols; ++c) {
    if (c > 0) AppendSeparator(out, format);
    const char* header = table.columns[c].header;
    // A missing header leaves an empty field; its separator is already written, so later headers
    // stay above their columns.
    if (header != nullptr && static_cast<int32_t>(c) < table.header_count) {
      AppendField(out, header, format);
    }
  }
  AppendLineEnd(out, format);

  // The cells whose texts CellText writes, and that need no quoting, go straight into a buffer
  // that is appended to `out` when it is nearly full; the others are appended one by one.
  view::CellText cell(style, dates);
  const std::vector<bool> plain = PlainColumns(table, style, format);
  enum class Way : uint8_t { kWritten, kAppended, kField };
  struct Column {
    const view::TableColumn* column;
    size_t size;
    Way way;
  };
  std::vector<Column> columns;
  // Upper bound of the buffer bytes one row can take. Cells that bypass the buffer add nothing,
  // and a new kind of buffered output must be counted here.
  size_t row_room = cols + 2;  // the separators and the line end
  for (size_t c = 0; c < cols; ++c) {
    const view::TableColumn& column = table.columns[c];
    const Way way = !plain[c] ? Way::kField : cell.Writes(column) ? Way::kWritten : Way::kAppended;
    if (way == Way::kWritten) row_room += view::CellText::kRoom;
    columns.push_back({&column, column.size(), way});
  }
  // Wide tables get a larger buffer, so at least four rows of the greatest size fit between
  // flushes.
  const size_t size = std::max<size_t>(kBufferBytes, 4 * row_room);
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(size);
  char* const begin = buffer.get();
  // The last position at which a whole row still fits. The check at the start of a row is
  // therefore enough, and the writes within the row need no bounds test.
  char* const full = begin + size - row_room;
  char* at = begin;
  const auto flush = [&] {
    out.append(begin, static_cast<size_t>(at - begin));
    at = begin;
  };
  const char separator = format == OutputFormat::kCsv ? ',' : '\t';
  const bool csv = format == OutputFormat::kCsv;
  for (int32_t grid_row = 1; grid_row <= table.rows; ++grid_row) {
    // Grid row 0 is the header, so data starts at 1; TableRow gives the index into the columns'
    // values.
    const auto row = static_cast<size_t>(table.TableRow(grid_row));
    if (at > full) flush();
    for (size_t c = 0; c < cols; ++c) {
      if (c > 0) *at++ = separator;
      const Column& column = columns[c];
      // A column shorter than the table yields an empty field, as the separator before it is
      // already in place.
      if (row >= column.size) continue;
      if (column.way == Way::kWritten) {
        at = cell.Write(at, *column.column, row);
        continue;
      }
      // The separator and earlier cells of this row may still be in the buffer; without this flush
      // the cell would land in front of them.
      flush();
      if (column.way == Way::kAppended) {
        out.append(cell(*column.column, row));
      } else {
        AppendField(out, cell(*column.column, row), format);
      }
    }
    if (csv) *at++ = '\r';
    *at++ = '\n';
  }
  // The last rows are still in the buffer, since the loop flushes only when room runs short or a
  // cell bypasses it.
  flush();
}

void AppendStocksListing(std::string& out, data::IZongLi& catalog, OutputFormat format,
                         const std::function<void(const std::string&)>& warn) {
  for (std::string_view header : {"market", "slot", "code", "name"}) {
    if (header != "market") AppendSeparator(out, format);
    AppendField(out, header, format);
  }
  AppendLineEnd(out, format);
  ListingWarnings warnings(warn);
  // The skip callback holds a pointer to the local warnings object, which must outlive this walk.
  view::ForEachListedStock(
      catalog,
      [&](const std::string& market_name, int32_t slot, const std::string& code,
          data::IGuPiao& stock) {
        AppendTextField(out, market_name, format);
        AppendSeparator(out, format);
        AppendField(out, platform::IntText(slot), format);
        AppendSeparator(out, format);
        AppendTextField(out, code, format);
        AppendSeparator(out, format);
        AppendTextField(out, stock.GetName(), format);
        AppendLineEnd(out, format);
      },
      warnings.Skipped());
  warnings.Finish();
}

// The returned function captures this, so the object must stay alive and in place while it is
// used. Slots without a stock are neither told nor counted, because the null test comes before the
// increment.
std::function<void(const std::string&, int32_t, data::IGuPiao*)> ListingWarnings::Skipped() {
  return [this](const std::string& market_name, int32_t slot, data::IGuPiao* stock) {
    // A damaged list may have thousands of such slots: the first ones are told, then the count.
    if (!warn_ || stock == nullptr || ++skipped_ > kListingWarnings) return;
    const std::string code = stock->GetCode();
    warn_(
        "skipped slot " + platform::IntText(slot) + " of " + market_name +
        (code.empty() ? ": the code is empty" : ": the code \"" + code + "\" holds control bytes"));
  };
}

void ListingWarnings::Finish() {
  // Uses the same limit as Skipped, so the number given is exactly the slots counted but not told:
  // with a limit of 5 and 8 skips it says 3 more.
  if (warn_ && skipped_ > kListingWarnings) {
    warn_(platform::IntText(skipped_ - kListingWarnings) + " more slots skipped");
  }
}

}  // namespace vavazav::tools
