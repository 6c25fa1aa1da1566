#include "tools/export/naming.h"

#include <string>
#include <utility>

namespace vavazav::tools {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

const char* PeriodName(data::CalendarPeriod period) {
  switch (period) {
    case data::CalendarPeriod::kWeek:
      return "week";
    case data::CalendarPeriod::kMonth:
      return "month";
    case data::CalendarPeriod::kQuarter:
      return "quarter";
    case data::CalendarPeriod::kYear:
      return "year";
  }
  return "period";
}

}  // namespace

bool IsSafeFileStem(std::string_view text) {
  if (text.empty() || text.front() == '.') return false;
  for (char c : text) {
    const bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '.' || c == '_' || c == '-';
    if (!safe) return false;
  }
  return true;
}

std::string RequestFileStem(const view::Request& request) {
  using view::Kind;
  std::string stem;
  switch (request.kind) {
    case Kind::kQuote:
      return "quote";
    case Kind::kTicks:
      return "ticks";
    case Kind::kFinance:
      return "finance";
    case Kind::kExRights:
      return "exrights";
    case Kind::kDividends:
      return "dividends";
    case Kind::kDay:
      stem = request.period ? PeriodName(*request.period) : "day";
      break;
    case Kind::kMinute:
      stem = "minute";
      break;
  }
  if (!(request.kind == Kind::kDay && request.period) && request.count != 1) {
    stem += std::to_string(request.count);
  }
  if (request.adjust) {
    stem += request.direction == data::AdjustMode::kBackward ? ".backward" : ".forward";
  }
  return stem;
}

std::string ExportFileName(const std::string& key, const view::Request& request,
                           OutputFormat format) {
  const char* extension = format == OutputFormat::kCsv   ? ".csv"
                          : format == OutputFormat::kTsv ? ".tsv"
                                                         : ".jsonl";
  return key + "." + RequestFileStem(request) + extension;
}

const std::string* UsedNames::Claim(const std::string& name, const std::string& key) {
  std::string folded = name;
  for (char& c : folded) c = FoldAscii(c);
  auto [it, fresh] = keys_.emplace(std::move(folded), key);
  return fresh ? nullptr : &it->second;
}

}  // namespace vavazav::tools
