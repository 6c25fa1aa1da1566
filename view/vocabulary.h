#pragma once

// The names of what a request asks for, as the exporter's command line, the Python module and
// the window's settings write them, and the one range of period counts. Parsed here only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/ivek.h"
#include "view/request.h"

namespace vavazav::view {

// "quote", "ticks", "day", "minute", "finance", "exrights", "dividends".
std::string_view KindName(Kind kind);
// The kind of a name above; nullopt for any other text (no other spelling, no case folding).
std::optional<Kind> KindFromName(std::string_view name);
// Every kind's name in Kind's order, comma separated: "quote, ticks, ..., dividends".
std::string KindNames();

// "week", "month", "quarter", "year".
std::string_view PeriodName(data::CalendarPeriod period);
std::optional<data::CalendarPeriod> PeriodFromName(std::string_view name);

// "forward" (前复权) and "backward" (后复权); kNone has no name.
std::string_view DirectionName(data::AdjustMode direction);
std::optional<data::AdjustMode> DirectionFromName(std::string_view name);

// The period counts of day and minute bars: 1 (daily or 1-minute bars), 5 (5-minute bars) and
// the multi-period series of every other count up to kMaxCount.
inline constexpr int32_t kMinCount = 1;
inline constexpr int32_t kMaxCount = 9999;
constexpr bool CountInRange(int32_t count) { return count >= kMinCount && count <= kMaxCount; }

// What a request of a bar kind may not combine, in English for the front-ends to word as their
// own: a count out of range, a calendar period beside minute bars or beside a count other than
// 1. nullopt when the request is sound (and for the kinds without bars, which read neither).
enum class RequestProblem { kCountOutOfRange, kPeriodNeedsDay, kPeriodTakesNoCount };
std::optional<RequestProblem> CheckBarRequest(const Request& request);

}  // namespace vavazav::view
