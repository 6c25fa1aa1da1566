/*
 * Maps request enums to their text names and back, and checks which options a bar request may
 * combine. One constant table per enum serves both directions through two shared lookup templates,
 * so a name written out parses back to the same value. The request check stands apart from the
 * tables and reports only the first problem it meets.
 */
#include "view/vocabulary.h"

#include <array>
#include <utility>

namespace vavazav::view {

namespace {

// Row order is visible to callers, since KindNames joins the rows as they stand.
constexpr std::array<std::pair<Kind, std::string_view>, 7> kKinds = {{
    {Kind::kQuote, "quote"},
    {Kind::kTicks, "ticks"},
    {Kind::kDay, "day"},
    {Kind::kMinute, "minute"},
    {Kind::kFinance, "finance"},
    {Kind::kExRights, "exrights"},
    {Kind::kDividends, "dividends"},
}};

constexpr std::array<std::pair<data::CalendarPeriod, std::string_view>, 4> kPeriods = {{
    {data::CalendarPeriod::kWeek, "week"},
    {data::CalendarPeriod::kMonth, "month"},
    {data::CalendarPeriod::kQuarter, "quarter"},
    {data::CalendarPeriod::kYear, "year"},
}};

constexpr std::array<std::pair<data::AdjustMode, std::string_view>, 2> kDirections = {{
    {data::AdjustMode::kForward, "forward"},
    {data::AdjustMode::kBackward, "backward"},
}};

// The returned view points into a string literal, so it outlives the call; a value without a row,
// such as kNone in kDirections, gives an empty view.
template <typename Table, typename Value>
std::string_view NameIn(const Table& table, Value value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return {};
}

template <typename Table>
auto ValueIn(const Table& table, std::string_view name)
    -> std::optional<typename Table::value_type::first_type> {
  for (const auto& [v, n] : table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view KindName(Kind kind) { return NameIn(kKinds, kind); }
std::optional<Kind> KindFromName(std::string_view name) { return ValueIn(kKinds, name); }

std::string KindNames() {
  std::string text;
  for (const auto& [kind, name] : kKinds) {
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::string_view PeriodName(data::CalendarPeriod period) { return NameIn(kPeriods, period); }
std::optional<data::CalendarPeriod> PeriodFromName(std::string_view name) {
  return ValueIn(kPeriods, name);
}

std::string_view DirectionName(data::AdjustMode direction) {
  return NameIn(kDirections, direction);
}
std::optional<data::AdjustMode> DirectionFromName(std::string_view name) {
  return ValueIn(kDirections, name);
}

std::optional<RequestProblem> CheckBarRequest(const Request& request) {
  if (!IsBarKind(request.kind)) return std::nullopt;
  // Period rules come before the range test: a day request with a period and count 0 yields
  // kPeriodTakesNoCount, not kCountOutOfRange.
  if (request.period) {
    if (request.kind != Kind::kDay) return RequestProblem::kPeriodNeedsDay;
    if (request.count != 1) return RequestProblem::kPeriodTakesNoCount;
  }
  if (!CountInRange(request.count)) return RequestProblem::kCountOutOfRange;
  return std::nullopt;
}

}  // namespace vavazav::view
