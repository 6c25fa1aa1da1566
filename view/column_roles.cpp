/*
 * Decides for each column of a table whether it holds a price, a quantity, a yyyymmdd date or none
 * of these, from the kind and the column's name. StyleForTable stores that decision in the columns
 * and returns a copy of the style, with the stock's decimals filled in when prices are asked for.
 * The roles alone change no text; whoever writes the cells combines them with the returned style.
 */
#include "view/column_roles.h"

#include <string_view>

#include "platform/price_text.h"

namespace vavazav::view {

namespace {

// A text shorter than the prefix compares unequal; substr from 0 never throws.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsLevelPrice(std::string_view name) {
  return StartsWith(name, "ask_price_") || StartsWith(name, "bid_price_");
}

// The same name can differ by kind, so each kind lists its own. Nameless columns are settled
// first, because a string_view can't be built from null.
bool IsPrice(Kind kind, const TableColumn& column) {
  if (column.name == nullptr) {
    // The quote shows its open price a second time, as a grid column only.
    return kind == Kind::kQuote && column.header != nullptr &&
           std::string_view(column.header) == "开盘价";
  }
  const std::string_view name = column.name;
  switch (kind) {
    case Kind::kQuote:
      return name == "close" || name == "open" || name == "high" || name == "low" ||
             name == "limit_up" || name == "limit_down" || name == "prev_close" ||
             IsLevelPrice(name);
    case Kind::kTicks:
      return name == "price" || IsLevelPrice(name);
    case Kind::kDay:
    case Kind::kMinute:
      return name == "open" || name == "high" || name == "low" || name == "close";
    case Kind::kExRights:
      return name == "rights_price";
    case Kind::kFinance:
    case Kind::kDividends:
      return false;
  }
  return false;
}

// Matches any name containing "volume", so numbered level volumes are covered too, but "amount"
// only as the whole name.
bool IsQuantity(Kind kind, const TableColumn& column) {
  if (column.name == nullptr || kind == Kind::kFinance || kind == Kind::kDividends) return false;
  const std::string_view name = column.name;
  return name.find("volume") != std::string_view::npos || name == "amount";
}

bool IsDigitsDate(Kind kind, const TableColumn& column) {
  if (kind != Kind::kFinance || column.name == nullptr) return false;
  const std::string_view name = column.name;
  return name == "report_date" || name == "update_date" || name == "listing_date";
}

}  // namespace

// The tests run in order and the first match wins. Each role is overwritten, so a table can be
// marked again for another kind.
void MarkColumnRoles(Kind kind, Table& table) {
  for (TableColumn& column : table.columns) {
    column.role = IsPrice(kind, column)        ? ColumnRole::kPrice
                  : IsQuantity(kind, column)   ? ColumnRole::kQuantity
                  : IsDigitsDate(kind, column) ? ColumnRole::kDigitsDate
                                               : ColumnRole::kPlain;
  }
}

// The quote is refreshed before its precision is read. A precision outside the range falls back to
// 2 and is not clamped to the nearest limit.
int PriceDecimals(data::IGuPiao& stock) {
  constexpr int kDefault = 2;
  const std::shared_ptr<data::Ihq0> quote = stock.GetHq0();
  if (!quote) return kDefault;
  quote->Refresh();
  const int32_t precision = quote->GetPrecision();
  return precision >= 0 && precision <= platform::kMaxPriceDecimals ? precision : kDefault;
}

platform::TextStyle StyleForTable(const platform::TextStyle& style, Kind kind, data::IGuPiao* stock,
                                  Table& table) {
  // Roles are set even when prices are off, since digit grouping and date texts depend on them as
  // well.
  MarkColumnRoles(kind, table);
  platform::TextStyle styled = style;
  // If any condition fails, the decimals already in the caller's style stay.
  if (styled.prices && stock != nullptr && table.shaped)
    styled.price_decimals = PriceDecimals(*stock);
  return styled;
}

platform::TextStyle StyleForTable(const Request& request,
                                  const std::shared_ptr<data::IZongLi>& catalog, Table& table) {
  // The lookup is skipped unless prices are asked for, as the stock serves only to find the
  // decimals. The shared pointer keeps the stock alive while the call below uses the raw one.
  const std::shared_ptr<data::IGuPiao> stock =
      request.style.prices && catalog ? catalog->FindStock(request.key) : nullptr;
  return StyleForTable(request.style, request.kind, stock.get(), table);
}

}  // namespace vavazav::view
