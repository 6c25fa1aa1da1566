#include "tools/export/direct_export.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>

#include "view/columns.h"
#include "view/presenters.h"
#include "view/string_grid.h"

namespace vavazav::tools {

namespace {

// A bar row's texts are some 60 bytes; reserving by this guess keeps a stock's text from
// regrowing many times.
constexpr size_t kBytesPerRowGuess = 72;

}  // namespace

bool WritesDirectly(const view::Request& request) { return view::IsBarKind(request.kind); }

std::string AppendDirectly(std::string& out, data::IGuPiao& stock, const view::Request& request,
                           OutputFormat format) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // The same arguments as view::Present hands the bar presenter: minute bars know no calendar
  // period.
  const bool daily = request.kind == view::Kind::kDay;
  const std::shared_ptr<data::Imin> series =
      view::SelectBarSeries(stock, daily, request.count, request.adjust, request.direction,
                            daily ? request.period : std::nullopt);
  if (!series) {
    // The presenter leaves the fresh grid as it is.
    AppendGrid(out, view::StringGrid(), format);
    return view::NoDataText(request.key);
  }
  const int32_t n = std::max(series->GetCount(), 0);
  const auto stop = Clock::now();

  const auto& columns = view::kBarColumns;
  out.reserve(out.size() + static_cast<size_t>(n + 1) * kBytesPerRowGuess);
  // Row 0: the headers; a column without one is empty in a fresh grid.
  for (size_t c = 0; c < columns.size(); ++c) {
    if (c > 0) AppendSeparator(out, format);
    if (columns[c].header != nullptr) AppendField(out, columns[c].header, format);
  }
  AppendLineEnd(out, format);
  // Then the bars, newest first, each cell the text the presenter's column table makes of it.
  view::CellText cell;
  for (int32_t i = n; i >= 1; --i) {
    for (size_t c = 0; c < columns.size(); ++c) {
      if (c > 0) AppendSeparator(out, format);
      if (columns[c].text != nullptr) AppendField(out, columns[c].text(*series, cell, i), format);
    }
    AppendLineEnd(out, format);
  }
  return view::BarsLabel(stock, n, stop - start, request.adjust);
}

}  // namespace vavazav::tools
