/*
 * Forms the file name of a stock's export and finds names that would clash. ExportFileName puts
 * the key, RequestFileStem's text and the format's extension together without checking the key, as
 * IsSafeFileStem is a separate test. UsedNames compares whole names, extension included, after
 * folding their case.
 */
#include "tools/export/naming.h"

#include <string>
#include <utility>

#include "view/vocabulary.h"

namespace vavazav::tools {

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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
  if (!view::IsBarKind(request.kind)) return std::string(view::KindName(request.kind));
  const bool calendar = request.kind == Kind::kDay && request.period;
  // A calendar period replaces the kind's name and its count is left out: minute bars with count
  // 15 give "minute15", a day request by week gives "week".
  std::string stem(calendar ? view::PeriodName(*request.period) : view::KindName(request.kind));
  if (!calendar && request.count != 1) stem += std::to_string(request.count);
  if (request.adjust) stem.append(".").append(view::DirectionName(request.direction));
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
  // emplace leaves an existing entry alone, so the first key keeps the name. The returned pointer
  // stays valid over later claims, since map nodes do not move.
  auto [it, fresh] = keys_.emplace(std::move(folded), key);
  return fresh ? nullptr : &it->second;
}

}  // namespace vavazav::tools
