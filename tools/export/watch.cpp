/*
 * Polls one request on a timer and tabulates it again only after the watcher sees a change. In the
 * data layout the row count of the last output carries over to the next round, so that ticks go on
 * where they stopped; otherwise the whole table goes out.
 */
#include "tools/export/watch.h"

#include <chrono>
#include <exception>
#include <string>

#include "tools/export/data_layout.h"
#include "tools/export/table_format.h"
#include "view/column_roles.h"
#include "view/live_watch.h"
#include "view/request.h"

namespace vavazav::tools {

void Watch(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
           Console& console, int32_t rows_shown) {
  const view::Request request = StyledRequest(options);
  view::LiveWatch watch(catalog);
  watch.Watch(request);
  for (int32_t checks = 0; options.watch_limit < 0 || checks < options.watch_limit; ++checks) {
    console.Wait(std::chrono::seconds(options.watch_seconds));
    try {
      if (!watch.Changed()) continue;
      view::Table table;
      const std::string label = view::Tabulate(request, catalog, table);
      std::string out;
      if (IsDataLayout(options)) {
        const bool grows = request.kind == view::Kind::kTicks && table.rows >= rows_shown;
        AppendDataRows(out, table, options.format, {}, grows ? rows_shown : 0);
        // Also set when the table got shorter: after 500 rows shown, a table of 3 writes all 3 and
        // counts on from 3.
        rows_shown = table.rows;
      } else {
        AppendTable(out, table, view::StyleForTable(request, catalog, table), options.format);
      }
      if (!options.quiet) console.Err("label: " + OneLine(label) + "\n");
      console.Out(out);
      console.Flush();
    } catch (const std::exception& e) {
      WriteError(console, OneLine(e.what()));
    }
  }
}

}  // namespace vavazav::tools
