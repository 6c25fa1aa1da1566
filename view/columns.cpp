/*
 * Stores table columns by type and turns their cells into text. Date, datetime, bool and int cells
 * share one integer vector, and the column's type decides how they are read. CellText offers two
 * paths: operator() handles every column and tries the role's text first, while Write puts plain
 * text straight into a caller's buffer. Writes tells whether the direct path suits a column, so it
 * has to be asked before Write is used from outside.
 */
#include "view/columns.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "platform/civil_date.h"
#include "platform/price_text.h"
#include "platform/shortest_decimal.h"

namespace vavazav::view {

// Always throws. A column without a name is reported as "(grid)", because adding a null pointer to
// a string is undefined.
void TableColumn::WrongType(const char* value) const {
  throw std::logic_error(std::string("column ") + (name ? name : "(grid)") + " of type " +
                         std::string(ColumnTypeName(type)) + " given a " + value);
}

// The whole text must be a number that fits: "20260618" gives 20260618, while "2026-06-18" stops
// at the first dash and gives 0. Empty and overflowing texts give 0 too, so 0 can't be told from a
// real zero.
int64_t DateNumber(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

std::string_view ColumnTypeName(ColumnType type) {
  switch (type) {
    case ColumnType::kInt:
      return "int";
    case ColumnType::kFloat32:
      return "float32";
    case ColumnType::kDouble:
      return "double";
    case ColumnType::kDate:
      return "date";
    case ColumnType::kDateTime:
      return "datetime";
    case ColumnType::kText:
      return "text";
    case ColumnType::kBool:
      return "bool";
  }
  return "text";
}

// Only the vector that belongs to the type is counted. The default branch covers int, bool, date
// and datetime, and Reserve has to group the types the same way.
size_t TableColumn::size() const {
  switch (type) {
    case ColumnType::kFloat32:
      return floats.size();
    case ColumnType::kDouble:
      return doubles.size();
    case ColumnType::kText:
      return texts.size();
    default:
      return ints.size();
  }
}

void TableColumn::Reserve(size_t rows) {
  switch (type) {
    case ColumnType::kFloat32:
      floats.reserve(rows);
      break;
    case ColumnType::kDouble:
      doubles.reserve(rows);
      break;
    case ColumnType::kText:
      texts.reserve(rows);
      break;
    default:
      ints.reserve(rows);
      break;
  }
}

// Empties all four vectors whatever the type is, and keeps their capacity for the next fill.
void TableColumn::Clear() {
  ints.clear();
  floats.clear();
  doubles.clear();
  texts.clear();
}

// Nameless grid columns are skipped and can't be found. The first match wins, and the result
// points into this table, so it must not outlive the column.
const TableColumn* Table::Find(std::string_view name) const {
  for (const TableColumn& column : columns) {
    if (column.name != nullptr && column.name == name) return &column;
  }
  return nullptr;
}

CellText::CellText(const platform::TextStyle& style, platform::DateTimeTexts* dates)
    : style_(style),
      floats_(style),
      dates_(dates != nullptr ? *dates : own_dates_),
      iso_dates_(style.formats == platform::IsoFormats()) {
  // Sets the formats on the date texts in use, including a caller's. When several CellText objects
  // share them, the formats of the one built last apply.
  dates_.Use(style.formats);
}

// Says whether RoleText might replace the plain text, and must stay in step with its cases. For
// digit dates it answers yes before looking at any cell, though a cell that is no date still falls
// back to plain text.
bool CellText::RoleInForce(const TableColumn& column) const {
  switch (column.role) {
    case ColumnRole::kPrice:
      return style_.prices && column.type == ColumnType::kFloat32;
    case ColumnRole::kQuantity:
      return style_.group_digits &&
             (column.type == ColumnType::kFloat32 || column.type == ColumnType::kInt);
    case ColumnRole::kDigitsDate:
      return style_.digit_dates;
    case ColumnRole::kPlain:
      break;
  }
  return false;
}

// True only where Write gives the same text as operator(). Hence doubles need the short number
// style, dates need the ISO formats, and text columns are left to operator().
bool CellText::Writes(const TableColumn& column) const {
  if (RoleInForce(column)) return false;
  switch (column.type) {
    case ColumnType::kInt:
    case ColumnType::kBool:
    case ColumnType::kFloat32:
      return true;
    case ColumnType::kDouble:
      return style_.numbers == platform::NumberStyle::kShort;
    case ColumnType::kDate:
    case ColumnType::kDateTime:
      // ISO texts are at most a 13-digit year with its sign and a time: 30 bytes.
      return iso_dates_;
    case ColumnType::kText:
      break;
  }
  return false;
}

// Needs kRoom bytes at out and returns the end of what it wrote, with no terminating zero. It
// ignores the column's role. Returning out unchanged means an empty cell.
char* CellText::Write(char* out, const TableColumn& column, size_t row) {
  static_assert(kRoom >= platform::FloatFormatter::kRoom &&
                kRoom >= platform::kShortestDecimalRoom);
  switch (column.type) {
    case ColumnType::kInt:
      return std::to_chars(out, out + kRoom, column.ints[row]).ptr;  // as IntText
    case ColumnType::kBool:
      // True is written as -1, and any nonzero value counts as true.
      if (column.ints[row] != 0) {
        out[0] = '-';
        out[1] = '1';
        return out + 2;
      }
      *out = '0';
      return out + 1;
    case ColumnType::kFloat32:
      return floats_.Write(out, column.floats[row]);
    case ColumnType::kDouble:
      // NaN is a value that does not exist (an indicator before it has enough bars).
      if (std::isnan(column.doubles[row])) return out;
      // The short style's FloatText.
      return platform::WriteShortestDecimal(out, column.doubles[row],
                                            style_.formats.decimal_separator);
    case ColumnType::kDate:
    case ColumnType::kDateTime: {
      const std::string_view text = dates_.Text(platform::DateTime{column.ints[row]});
      // The copy is capped at kRoom, so an over-long date text is cut and does not run past the
      // buffer.
      const size_t size = text.size() < kRoom ? text.size() : kRoom;
      std::memcpy(out, text.data(), size);
      return out + size;
    }
    case ColumnType::kText:
      break;
  }
  return out;
}

// The view points into this object's buffers, its date texts or the column itself. Use or copy it
// before the next call, which may overwrite it.
std::string_view CellText::operator()(const TableColumn& column, size_t row) {
  if (column.role != ColumnRole::kPlain) {
    // No role text means the style doesn't ask for it or the cell doesn't fit, and the plain text
    // below is used.
    if (const std::optional<std::string_view> text = RoleText(column, row)) return *text;
  }
  switch (column.type) {
    case ColumnType::kInt:
    case ColumnType::kBool:
    case ColumnType::kFloat32:
      return {buffer_, static_cast<size_t>(Write(buffer_, column, row) - buffer_)};
    case ColumnType::kDouble:
      // NaN is a value that does not exist (an indicator before it has enough bars).
      if (std::isnan(column.doubles[row])) return {};
      text_ = platform::FloatText(column.doubles[row], style_);
      return text_;
    case ColumnType::kDate:
    case ColumnType::kDateTime:
      return dates_.Text(platform::DateTime{column.ints[row]});
    case ColumnType::kText:
      return column.texts[row];
  }
  return {};
}

// An empty optional means "write it plainly", which differs from an empty text.
std::optional<std::string_view> CellText::RoleText(const TableColumn& column, size_t row) {
  const char separator = style_.formats.decimal_separator;
  switch (column.role) {
    case ColumnRole::kPrice:
      if (!style_.prices || column.type != ColumnType::kFloat32) return std::nullopt;
      text_ = platform::PriceText(column.floats[row], style_.price_decimals, separator);
      return text_;
    case ColumnRole::kQuantity:
      if (!style_.group_digits) return std::nullopt;
      if (column.type == ColumnType::kFloat32) {
        // Grouping works on the finished plain text and is given the decimal separator that text
        // was written with.
        text_ = platform::GroupedDigits(floats_.Text(column.floats[row]), separator);
      } else if (column.type == ColumnType::kInt) {
        text_ = platform::GroupedDigits(platform::IntText(column.ints[row]), separator);
      } else {
        return std::nullopt;
      }
      return text_;
    case ColumnRole::kDigitsDate: {
      if (!style_.digit_dates) return std::nullopt;
      std::optional<platform::DateTime> date;
      // The number has to have eight digits: 20260618 passes, while 0 becomes "0" and is shown
      // plainly.
      if (column.type == ColumnType::kInt) date = DigitsDate(platform::IntText(column.ints[row]));
      if (column.type == ColumnType::kText) date = DigitsDate(column.texts[row]);
      if (!date) return std::nullopt;
      text_ = platform::DateTimeText(*date, style_.formats);
      return text_;
    }
    case ColumnRole::kPlain:
      break;
  }
  return std::nullopt;
}

// Accepts exactly eight digits that form a real date from 1970 on. Anything else gives no date, so
// the caller can keep the original text.
std::optional<platform::DateTime> DigitsDate(std::string_view digits) {
  if (digits.size() != 8) return std::nullopt;
  int value[3] = {0, 0, 0};
  for (size_t i = 0; i < 8; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return std::nullopt;
    // Digits 0 to 3 build the year, 4 and 5 the month, 6 and 7 the day: "20260618" gives 2026, 6
    // and 18.
    int& field = value[i < 4 ? 0 : i < 6 ? 1 : 2];
    field = field * 10 + (digits[i] - '0');
  }
  const int year = value[0], month = value[1], day = value[2];
  if (year < 1970 || month < 1 || month > 12 || day < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap years only when divisible by 400. So 20240229 is allowed, with 28 + 1
  // days, while 20260229 and 21000229 are refused.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Midnight of that day in seconds: 19700102 gives 86400.
  return platform::DateTime{platform::DaysFromCivil(year, month, day) * 86400};
}

}  // namespace vavazav::view
