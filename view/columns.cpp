#include "view/columns.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vavazav::view {

namespace {

[[noreturn]] void WrongType(const TableColumn& column, const char* value) {
  throw std::logic_error(std::string("column ") + (column.name ? column.name : "(grid)") +
                         " of type " + std::string(ColumnTypeName(column.type)) + " given a " +
                         value);
}

}  // namespace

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

void TableColumn::Append(int64_t value) {
  if (type != ColumnType::kInt && type != ColumnType::kDate && type != ColumnType::kDateTime) {
    WrongType(*this, "integer");
  }
  ints.push_back(value);
}

void TableColumn::Append(bool value) {
  if (type != ColumnType::kBool) WrongType(*this, "Boolean");
  ints.push_back(value ? 1 : 0);
}

void TableColumn::Append(float value) {
  if (type != ColumnType::kFloat32) WrongType(*this, "float32");
  floats.push_back(value);
}

void TableColumn::Append(double value) {
  if (type != ColumnType::kDouble) WrongType(*this, "double");
  doubles.push_back(value);
}

void TableColumn::Append(std::string value) {
  if (type != ColumnType::kText) WrongType(*this, "text");
  texts.push_back(std::move(value));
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

void TableColumn::Clear() {
  ints.clear();
  floats.clear();
  doubles.clear();
  texts.clear();
}

const TableColumn* Table::Find(std::string_view name) const {
  for (const TableColumn& column : columns) {
    if (column.name != nullptr && column.name == name) return &column;
  }
  return nullptr;
}

std::string_view CellText::operator()(const TableColumn& column, size_t row) {
  switch (column.type) {
    case ColumnType::kInt:
      text_ = platform::IntText(column.ints[row]);
      return text_;
    case ColumnType::kBool:
      return column.ints[row] != 0 ? "-1" : "0";
    case ColumnType::kFloat32:
      return floats_.Text(column.floats[row]);
    case ColumnType::kDouble:
      // NaN is a value that does not exist (an indicator before it has enough bars).
      if (std::isnan(column.doubles[row])) return {};
      text_ = platform::FloatText(column.doubles[row], style_);
      return text_;
    case ColumnType::kDate:
    case ColumnType::kDateTime:
      text_ = platform::DateTimeText(platform::DateTime{column.ints[row]}, style_.formats);
      return text_;
    case ColumnType::kText:
      return column.texts[row];
  }
  return {};
}

}  // namespace vavazav::view
