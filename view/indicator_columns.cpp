#include "view/indicator_columns.h"

#include <cctype>
#include <mutex>
#include <set>
#include <string>

namespace vavazav::view {
namespace {

// Table columns name their header by pointer: each line name is kept for the process, once
// (there are a handful, whatever the parameters), and the exporter's threads may ask at once.
const char* Kept(const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> texts;
  const std::lock_guard<std::mutex> lock(mutex);
  return texts.insert(text).first->c_str();
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<double> Widened(const TableColumn& column) {
  std::vector<double> out(column.floats.begin(), column.floats.end());
  return out;
}

}  // namespace

void AppendIndicatorColumns(Table& table, const std::vector<analysis::Indicator>& indicators,
                            const analysis::Params& params) {
  if (!table.shaped || indicators.empty()) return;
  const TableColumn* high = table.Find("high");
  const TableColumn* low = table.Find("low");
  const TableColumn* close = table.Find("close");
  if (!high || !low || !close) return;
  for (const TableColumn* c : {high, low, close})
    if (c->type != ColumnType::kFloat32) return;
  const std::vector<double> h = Widened(*high), l = Widened(*low), c = Widened(*close);
  const bool all_headers = table.header_count == static_cast<int32_t>(table.columns.size());
  for (analysis::Indicator indicator : indicators) {
    for (analysis::Line& line : analysis::Compute(indicator, {h, l, c}, params)) {
      TableColumn column;
      column.header = Kept(line.name);
      column.name = Kept(Lower(line.name));
      column.type = ColumnType::kDouble;
      // A row the prices did not reach (a failing read) has no value either.
      line.values.resize(static_cast<size_t>(table.rows));
      column.doubles = std::move(line.values);
      table.columns.push_back(std::move(column));
    }
  }
  if (all_headers) table.header_count = static_cast<int32_t>(table.columns.size());
}

}  // namespace vavazav::view
