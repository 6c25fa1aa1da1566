/*
 * Maps model rows to grid rows through one permutation, order_, which data, the vertical header
 * and the price colours read by way of GridRow. Sorting never moves a cell: it builds a new
 * permutation, from typed table values where the column has them, else from keys parsed out of the
 * texts, and SetOrder installs it while moving persistent indexes along. Update is the way to
 * change the contents: it drops permutation and table first, because both describe the old rows,
 * and wraps the change in a model reset.
 */
#include "app/grid_model.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

#include "platform/text.h"
#include "view/columns.h"

namespace vavazav::app {

namespace {

// The grid column of the ticks' buy mark, found by its getter in the column table.
int TickBuyMarkGridColumn() {
  for (int c = 0; c < view::ColumnCount(view::kTickColumns); ++c) {
    if (view::kTickColumns[static_cast<size_t>(c)].fill == view::kValueOf<&data::IFenBi::IsBuy>) {
      return c;
    }
  }
  return -1;
}

// Compares table rows a and b of a column by value; NaN after every number.
int CompareValues(const view::TableColumn& column, size_t a, size_t b) {
  // Only NaN differs from itself, so the test is false for integers. Two NaNs compare equal, which
  // keeps the order consistent for stable_sort.
  const auto compare = [](auto x, auto y) {
    const bool x_nan = x != x;
    const bool y_nan = y != y;
    if (x_nan || y_nan) return static_cast<int>(x_nan) - static_cast<int>(y_nan);
    return x < y ? -1 : (y < x ? 1 : 0);
  };
  switch (column.type) {
    case view::ColumnType::kFloat32:
      return compare(column.floats[a], column.floats[b]);
    case view::ColumnType::kDouble:
      return compare(column.doubles[a], column.doubles[b]);
    case view::ColumnType::kText:
      return QString::fromStdString(column.texts[a])
          .localeAwareCompare(QString::fromStdString(column.texts[b]));
    default:
      return compare(column.ints[a], column.ints[b]);
  }
}

// How a cell sorts: empty cells first, then numbers, then dates and times, then other texts.
struct SortKey {
  int rank = 0;
  double number = 0;
  std::vector<int64_t> parts;  // a date's year, month, day, then the time's fields
  std::string text;
};

// At least one digit is required, so a lone "-" or "--" is left to sort as text.
bool DigitsAndSeparatorsOnly(std::string_view text) {
  bool digit = false;
  for (char ch : text) {
    if (ch >= '0' && ch <= '9') {
      digit = true;
    } else if (ch != '-' && ch != '/' && ch != '.' && ch != ':' && ch != ' ') {
      return false;
    }
  }
  return digit;
}

// Where year, month and day stand among the numbers of a date in the short date format in force
// (order[0] year, order[1] month, order[2] day).
std::array<int, 3> DateFieldOrder(const std::string& format) {
  std::vector<int> fields;  // 0 year, 1 month, 2 day, in the order the date writes them
  for (size_t i = 0; i + 1 < format.size(); ++i) {
    if (format[i] != '%') continue;
    // Skips flags between the percent sign and its letter, so "%-d" counts as a day.
    size_t j = i + 1;
    while (j < format.size() && (format[j] == '-' || format[j] == 'E' || format[j] == 'O')) ++j;
    if (j >= format.size()) break;
    switch (format[j]) {
      case 'Y':
      case 'y':
      case 'C':
        fields.push_back(0);
        break;
      case 'm':
      case 'b':
      case 'B':
        fields.push_back(1);
        break;
      case 'd':
      case 'e':
        fields.push_back(2);
        break;
      case 'F':
        fields.insert(fields.end(), {0, 1, 2});
        break;
      case 'D':
        fields.insert(fields.end(), {1, 2, 0});
        break;
      default:
        break;
    }
    // Continues after the letter, so the second sign of "%%" does not start a new field.
    i = j;
  }
  // Year, month, day is the fallback when the format does not name exactly three fields. For
  // "%m/%d/%y" the fields are {1, 2, 0}, and inverting them gives order {2, 0, 1}: the year stands
  // third, the month first, the day second.
  std::array<int, 3> order{0, 1, 2};
  if (fields.size() != 3) return order;
  for (int position = 0; position < 3; ++position) {
    order[static_cast<size_t>(fields[static_cast<size_t>(position)])] = position;
  }
  return order;
}

SortKey KeyOf(const std::string& text, const std::array<int, 3>& date_order, char separator) {
  SortKey key;
  if (text.empty()) return key;
  // Numbers are tried before dates, so "20240105" sorts as a number, while "2024-01-05" fails
  // there and is split into fields below.
  if (ParseNumber(text, &key.number, separator)) {
    key.rank = 1;
    return key;
  }
  if (DigitsAndSeparatorsOnly(text)) {
    std::vector<int64_t> numbers;
    // -1 means that no number is open; 0 could not say so, being a value a field such as "00" can
    // have.
    int64_t current = -1;
    for (char ch : text) {
      if (ch >= '0' && ch <= '9') {
        current = (current < 0 ? 0 : current) * 10 + (ch - '0');
        // The cap keeps a long run of digits from overflowing: the next step reaches at most
        // 10'000'000'009, well within 64 bits.
        if (current > 1'000'000'000) current = 1'000'000'000;
      } else if (current >= 0) {
        numbers.push_back(current);
        current = -1;
      }
    }
    if (current >= 0) numbers.push_back(current);
    if (numbers.size() >= 3) {
      key.rank = 2;
      // Puts the year first, so that comparing the parts from the left is chronological. With
      // order {2, 1, 0}, "5/1/2024 09:30" gives {2024, 1, 5, 9, 30}.
      for (int field = 0; field < 3; ++field) {
        key.parts.push_back(numbers[static_cast<size_t>(date_order[static_cast<size_t>(field)])]);
      }
      key.parts.insert(key.parts.end(), numbers.begin() + 3, numbers.end());
    } else {
      key.rank = 2;
      key.parts = numbers;  // a time alone
    }
    return key;
  }
  key.rank = 3;
  key.text = text;
  return key;
}

bool Less(const SortKey& a, const SortKey& b) {
  if (a.rank != b.rank) return a.rank < b.rank;
  switch (a.rank) {
    case 1:
      return a.number < b.number;
    case 2:
      // Vectors compare field by field and a prefix comes first, so a date without a time precedes
      // the same date with one.
      return a.parts < b.parts;
    case 3:
      return QString::fromStdString(a.text).localeAwareCompare(QString::fromStdString(b.text)) < 0;
    default:
      return false;
  }
}

}  // namespace

bool ParseNumber(std::string_view text, double* value, char separator) {
  // The limit is the size of the buffer below, which the loop fills without a further check.
  if (text.empty() || text.size() > 64) return false;
  double parsed = 0;
  if (text == "NAN" || text == "INF" || text == "-INF") {
    parsed = text == "NAN" ? std::numeric_limits<double>::quiet_NaN()
                           : (text[0] == '-' ? -1 : 1) * std::numeric_limits<double>::infinity();
  } else {
    char buffer[64];
    for (size_t i = 0; i < text.size(); ++i) {
      const char ch = text[i];
      if (ch == separator && separator != '.') {
        // from_chars knows only the point as decimal mark, so "1,5" with separator ',' is parsed
        // as "1.5". A real point is refused in that case.
        buffer[i] = '.';
      } else if ((ch >= '0' && ch <= '9') || ch == '-' || ch == 'E' || ch == '.') {
        if (ch == '.' && separator != '.') return false;
        buffer[i] = ch;
      } else {
        return false;
      }
    }
    const auto [end, error] = std::from_chars(buffer, buffer + text.size(), parsed);
    // The whole text must be consumed: "2024-01-05" stops after 2024 and is no number. On failure
    // `value` stays untouched.
    if (error != std::errc() || end != buffer + text.size()) return false;
  }
  if (value != nullptr) *value = parsed;
  return true;
}

QString BuyMarkText(std::string_view cell) {
  if (cell == "-1") return QString::fromUtf8("买");
  if (cell == "0") return QString::fromUtf8("卖");
  return QString::fromUtf8("—");
}

GridModel::GridModel(view::StringGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

int GridModel::rowCount(const QModelIndex& parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  if (parent.isValid()) return 0;
  return std::max(grid_->RowCount() - 1, 0);
}

int GridModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return std::max(grid_->ColCount() - 1, 0);
}

int GridModel::GridRow(int model_row) const {
  // Without a permutation, and for rows outside it, the mapping is the plain shift past the header
  // row.
  if (order_.empty() || model_row < 0 || static_cast<size_t>(model_row) >= order_.size()) {
    return model_row + 1;
  }
  return order_[static_cast<size_t>(model_row)];
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  const std::string& cell = grid_->Cell(index.column() + 1, GridRow(index.row()));
  // While no buy mark is shown the stored column is negative, so it equals no valid index.
  const bool buy_mark = index.column() == buy_mark_column_;
  if (role == Qt::DisplayRole) {
    if (buy_mark) return BuyMarkText(cell);
    return QString::fromStdString(cell);
  }
  if (role == Qt::TextAlignmentRole) {
    if (buy_mark) return QVariant::fromValue(Qt::AlignHCenter | Qt::AlignVCenter);
    if (NumberColumn(index.column() + 1, cell)) {
      return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (role == Qt::ForegroundRole) return PriceColour(index.column() + 1, GridRow(index.row()));
  return {};
}

QVariant GridModel::PriceColour(int grid_col, int grid_row) const {
  const view::TableColumn* price = TypedColumn(grid_col);
  if (price == nullptr || price->role != view::ColumnRole::kPrice ||
      price->type != view::ColumnType::kFloat32 || !kind_) {
    return {};
  }
  // The previous close: the quote's 昨收, else the close (the tick's price) of the row before.
  const int row = table_.TableRow(grid_row);
  const view::TableColumn* reference = nullptr;
  // The row before is meant in the table's order, not on screen, so sorting does not change a
  // cell's colour. The first row gets -1 and stays uncoloured.
  int reference_row = row - 1;
  switch (*kind_) {
    case view::Kind::kQuote:
      reference = table_.Find("prev_close");
      reference_row = row;
      break;
    case view::Kind::kTicks:
      reference = table_.Find("price");
      break;
    case view::Kind::kDay:
    case view::Kind::kMinute:
      reference = table_.Find("close");
      break;
    default:
      return {};
  }
  // The size test also covers a reference column that keeps its values elsewhere than in `floats`.
  if (reference == nullptr || reference_row < 0 ||
      static_cast<size_t>(reference_row) >= reference->floats.size()) {
    return {};
  }
  const float previous = reference->floats[static_cast<size_t>(reference_row)];
  const float value = price->floats[static_cast<size_t>(row)];
  // Written as a negation so that a NaN reference is rejected along with zero and negative ones.
  // With 10.00 before, 10.05 is red and 9.95 green.
  if (!(previous > 0) || !std::isfinite(value) || value == previous) return {};
  return value > previous ? kUpColour : kDownColour;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  if (orientation == Qt::Horizontal) {
    if (section >= columnCount()) return {};
    return QString::fromStdString(grid_->Cell(section + 1, 0));
  }
  if (section >= rowCount()) return {};
  return QString::fromStdString(grid_->Cell(0, GridRow(section)));
}

const view::TableColumn* GridModel::TypedColumn(int grid_col) const {
  // A table that was not filled, or whose row count differs from the grid's, is ignored as a
  // whole; callers then fall back to the texts.
  if (!table_.shaped || grid_col < 0 || static_cast<size_t>(grid_col) >= table_.columns.size() ||
      table_.rows != rowCount()) {
    return nullptr;
  }
  const view::TableColumn& column = table_.columns[static_cast<size_t>(grid_col)];
  return column.size() == static_cast<size_t>(table_.rows) ? &column : nullptr;
}

bool GridModel::NumberColumn(int grid_col, const std::string& cell) const {
  // A typed column is aligned alike in all its rows; without one, each cell is judged by its own
  // text.
  if (const view::TableColumn* typed = TypedColumn(grid_col)) {
    return typed->type == view::ColumnType::kInt || typed->type == view::ColumnType::kFloat32 ||
           typed->type == view::ColumnType::kDouble;
  }
  return ParseNumber(cell, nullptr, formats_.decimal_separator);
}

void GridModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  const int rows = rowCount();
  std::vector<int> sorted(static_cast<size_t>(rows));
  // Starts from the presenter's order, not from the current one, so an earlier sort leaves no
  // trace among equal cells.
  std::iota(sorted.begin(), sorted.end(), 0);
  if (const view::TableColumn* typed = TypedColumn(column + 1)) {
    // Model row r shows grid row r + 1.
    const auto row_of = [this](int r) { return static_cast<size_t>(table_.TableRow(r + 1)); };
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
      const int c = CompareValues(*typed, row_of(a), row_of(b));
      // Descending order turns the test round instead of reversing the result, which would also
      // reverse equal cells.
      return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
  } else {
    const std::array<int, 3> date_order = DateFieldOrder(formats_.short_date);
    // Keys are built once per row, so that the comparisons do not parse the texts again.
    std::vector<SortKey> keys(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
      keys[static_cast<size_t>(r)] =
          KeyOf(grid_->Cell(column + 1, r + 1), date_order, formats_.decimal_separator);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
      const SortKey& ka = keys[static_cast<size_t>(a)];
      const SortKey& kb = keys[static_cast<size_t>(b)];
      return order == Qt::AscendingOrder ? Less(ka, kb) : Less(kb, ka);
    });
  }
  std::vector<int> grid_rows(sorted.size());
  for (size_t r = 0; r < sorted.size(); ++r) grid_rows[r] = sorted[r] + 1;
  SetOrder(std::move(grid_rows));
}

void GridModel::SetOrder(std::vector<int> grid_rows) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Selections and the current cell follow their rows.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> grid_rows_before;
  grid_rows_before.reserve(static_cast<size_t>(before.size()));
  // The grid rows must be read before order_ is replaced, since GridRow answers from it.
  for (const QModelIndex& index : before) grid_rows_before.push_back(GridRow(index.row()));
  order_ = std::move(grid_rows);
  // The inverse of the permutation; grid rows count from 1, so slot 0 is unused. For order_ {3, 1,
  // 2}, grid row 3 maps to model row 0, 1 to 1 and 2 to 2.
  std::vector<int> model_row_of(static_cast<size_t>(rowCount() + 1), 0);
  for (int r = 0; r < rowCount(); ++r) model_row_of[static_cast<size_t>(GridRow(r))] = r;
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype i = 0; i < before.size(); ++i) {
    const int grid_row = grid_rows_before[static_cast<size_t>(i)];
    after.push_back(index(model_row_of[static_cast<size_t>(grid_row)], before[i].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int GridModel::ModelRow(int grid_row) const {
  if (grid_row < 1 || grid_row > rowCount()) return -1;
  if (order_.empty()) return grid_row - 1;
  // A linear search, as only the direction from model row to grid row is stored.
  const auto at = std::find(order_.begin(), order_.end(), grid_row);
  return at == order_.end() ? -1 : static_cast<int>(at - order_.begin());
}

void GridModel::RestoreOrder() {
  if (!order_.empty()) SetOrder({});
}

QString GridModel::CornerText() const { return QString::fromStdString(grid_->Cell(0, 0)); }

void GridModel::Update(const std::function<void()>& change, std::optional<view::Kind> kind) {
  beginResetModel();
  // All of this happens inside the reset, before the change runs, so old rows are never paired
  // with new cells.
  order_.clear();
  table_ = view::Table();
  kind_ = kind;
  buy_mark_column_ = -1;
  if (kind == view::Kind::kTicks) buy_mark_column_ = TickBuyMarkGridColumn() - 1;
  try {
    change();
  } catch (...) {
    // Each beginResetModel needs its end, or attached views would stay in the middle of a reset;
    // the exception still reaches the caller.
    endResetModel();
    throw;
  }
  endResetModel();
}

}  // namespace vavazav::app
