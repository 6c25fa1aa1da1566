#include "tools/export/naming.h"

#include <utility>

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

std::string ExportFileName(const std::string& key, OutputFormat format) {
  return key + (format == OutputFormat::kCsv ? ".csv" : ".tsv");
}

const std::string* UsedNames::Claim(const std::string& name, const std::string& key) {
  std::string folded = name;
  for (char& c : folded) c = FoldAscii(c);
  auto [it, fresh] = keys_.emplace(std::move(folded), key);
  return fresh ? nullptr : &it->second;
}

}  // namespace vavazav::tools
