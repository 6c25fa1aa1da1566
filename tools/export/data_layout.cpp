/*
 * Turns typed tables into text for programs, appending to a string the caller owns and never
 * clearing it. AppendOutput chooses between the grid's text and the data layout, which is a header
 * followed by rows. Each cell passes through AppendValue, which picks the column's vector and the
 * spelling by column type. Header and rows skip the same non-data columns, so names and values
 * stay aligned. StockListingTable works at the other end: it walks the catalog and builds such a
 * table.
 */
#include "tools/export/data_layout.h"

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/civil_date.h"
#include "platform/shortest_decimal.h"
#include "platform/text.h"
#include "view/stock_listing.h"

namespace vavazav::tools {

namespace {

// Fills exactly `width` places from the right, padding with zeros and writing no terminator: 7 in
// width 2 gives "07". Digits beyond the width are dropped, so the caller picks a width that fits,
// and `value` must not be negative because its remainders would not be digits.
char* Digits(char* out, int64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

// A float in the short style, '.'; NaN empty and the infinities "inf" in csv (what pandas and
// SQL tools read), null in JSON, which has neither.
template <typename T>
void AppendNumber(std::string& out, T value, OutputFormat format) {
  if (!std::isfinite(value)) {
    if (format == OutputFormat::kJsonl) {
      out += "null";
    } else if (!std::isnan(value)) {
      out += value < 0 ? "-inf" : "inf";
    }
    return;
  }
  char text[platform::kShortestDecimalRoom];
  out.append(text, platform::WriteShortestDecimal(text, value, '.'));
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  for (char ch : text) {
    // Compared as unsigned: where char is signed, the bytes of a multi-byte UTF-8 character would
    // be negative and fall under the control-character test below.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20) {
      out += "\\u00";
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
}

void AppendText(std::string& out, std::string_view text, OutputFormat format) {
  if (format == OutputFormat::kJsonl) {
    AppendJsonString(out, text);
  } else {
    AppendField(out, text, format);
  }
}

void AppendValue(std::string& out, const view::TableColumn& column, size_t row,
                 OutputFormat format) {
  using view::ColumnType;
  // `ints` backs four of the types: whole numbers, Booleans, and both date types as seconds since
  // 1970. There is no default case, so a type added to the enum appends nothing until it gets a
  // case here.
  switch (column.type) {
    case ColumnType::kInt:
      out += platform::IntText(column.ints[row]);
      return;
    case ColumnType::kBool:
      out += column.ints[row] != 0 ? "true" : "false";
      return;
    case ColumnType::kFloat32:
      AppendNumber(out, column.floats[row], format);
      return;
    case ColumnType::kDouble:
      AppendNumber(out, column.doubles[row], format);
      return;
    case ColumnType::kDate:
    case ColumnType::kDateTime: {
      char text[32];
      const std::string_view iso(text, WriteIsoDateTime(text, column.ints[row]) - text);
      if (format == OutputFormat::kJsonl) {
        AppendJsonString(out, iso);
      } else {
        // Needs no AppendField: the text holds only digits, '-', ':' and a blank.
        out += iso;
      }
      return;
    }
    case ColumnType::kText:
      AppendText(out, column.texts[row], format);
      return;
  }
}

}  // namespace

char* WriteIsoDateTime(char* out, int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // C++ division rounds toward zero, so times before 1970 need a step down to the previous
  // midnight. For -1, days 0 and rest -1 become days -1 and rest 86399, which is 1969-12-31
  // 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const platform::CivilDate date = platform::CivilFromDays(days);
  const int64_t m = date.month;
  const int64_t d = date.day;
  int64_t y = date.year;
  if (y < 0) {
    *out++ = '-';
    y = -y;
  }
  // Digits has a fixed width, so the year's is chosen first: four places up to 9999, then five,
  // then six. The longest result is 22 bytes: sign, six year digits, "-MM-DD" and " HH:MM:SS".
  out = Digits(out, y, y >= 10000 ? (y >= 100000 ? 6 : 5) : 4);
  *out++ = '-';
  out = Digits(out, m, 2);
  *out++ = '-';
  out = Digits(out, d, 2);
  // Decided by the value, not by the column's type, so one date-time column can hold both forms.
  if (rest == 0) return out;
  *out++ = ' ';
  // For example, 45296 seconds give 12, then 754 % 60 = 34, then 56: "12:34:56".
  out = Digits(out, rest / 3600, 2);
  *out++ = ':';
  out = Digits(out, rest / 60 % 60, 2);
  *out++ = ':';
  return Digits(out, rest % 60, 2);
}

void AppendDataHeader(std::string& out, const view::Table& table, OutputFormat format,
                      bool key_column) {
  if (format == OutputFormat::kJsonl) return;
  bool first = true;
  if (key_column) {
    AppendField(out, "key", format);
    first = false;
  }
  for (const view::TableColumn& column : table.columns) {
    // The same test as in AppendDataRows; changing only one of them would shift the names against
    // the values.
    if (!column.IsData()) continue;
    if (!first) AppendSeparator(out, format);
    AppendField(out, column.name, format);
    first = false;
  }
  AppendLineEnd(out, format);
}

void AppendDataRows(std::string& out, const view::Table& table, OutputFormat format,
                    std::string_view key, int32_t first_row) {
  const bool json = format == OutputFormat::kJsonl;
  for (int32_t r = first_row < 0 ? 0 : first_row; r < table.rows; ++r) {
    const auto row = static_cast<size_t>(r);
    bool first = true;
    if (json) out.push_back('{');
    // The key column depends on the key being non-empty, while the header has its own flag.
    // Callers keep the two in step, or the rows have one cell more or less than the header.
    if (!key.empty()) {
      if (json) out += "\"key\":";
      AppendText(out, key, format);
      first = false;
    }
    for (const view::TableColumn& column : table.columns) {
      if (!column.IsData()) continue;
      if (!first) out.push_back(json ? ',' : (format == OutputFormat::kCsv ? ',' : '\t'));
      first = false;
      if (json) {
        AppendJsonString(out, column.name);
        out.push_back(':');
      }
      AppendValue(out, column, row, format);
    }
    if (json) {
      out += "}\n";
    } else {
      AppendLineEnd(out, format);
    }
  }
}

void AppendOutput(std::string& out, const view::Table& table, const ExportOptions& options,
                  const platform::TextStyle& style, platform::DateTimeTexts* dates) {
  if (!IsDataLayout(options)) {
    AppendTable(out, table, style, options.format, dates);
    return;
  }
  // No key column in either call; `style` and `dates` matter only to the grid's text above.
  AppendDataHeader(out, table, options.format, false);
  AppendDataRows(out, table, options.format, {});
}

view::Table StockListingTable(data::IZongLi& catalog,
                              const std::function<void(const std::string&)>& warn) {
  ListingWarnings warnings(warn);
  using view::ColumnType;
  view::Table table;
  const auto add = [&table](const char* name, ColumnType type) {
    view::TableColumn& column = table.columns.emplace_back();
    column.header = name;
    column.name = name;
    column.type = type;
  };
  add("key", ColumnType::kText);
  add("market", ColumnType::kText);
  add("slot", ColumnType::kInt);
  add("code", ColumnType::kText);
  add("name", ColumnType::kText);
  view::ForEachListedStock(
      catalog,
      [&](const std::string& market, int32_t slot, const std::string& code, data::IGuPiao& stock) {
        // The indexes follow the order of the add calls above. Each stock appends to all five
        // columns before the row count goes up, since AppendDataRows indexes every data column up
        // to `rows`.
        table.columns[0].Append(market + code);
        table.columns[1].Append(market);
        table.columns[2].Append(slot);
        table.columns[3].Append(code);
        table.columns[4].Append(stock.GetName());
        ++table.rows;
      },
      warnings.Skipped());
  warnings.Finish();
  table.shaped = true;
  table.header_count = static_cast<int32_t>(table.columns.size());
  return table;
}

}  // namespace vavazav::tools
