#pragma once

// --watch SECONDS: the grid of a quote or the ticks again whenever the stock's data changed.

#include <memory>

#include "data/ivek.h"
#include "tools/export/console.h"
#include "tools/export/options.h"

namespace vavazav::tools {

// After the first grid was printed: each time the stock's data changed, the grid again, whole and
// header first; in the data layout only the rows that are new (ticks after the `rows_shown`
// printed so far, all of them again when the day starts afresh; a quote's one row each time),
// without a header. Each output is flushed at once. A read that fails (a file caught in the
// middle of a write) is reported and tested again next time. Runs until interrupted, or for
// options.watch_limit checks.
void Watch(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
           Console& console, int32_t rows_shown = 0);

}  // namespace vavazav::tools
