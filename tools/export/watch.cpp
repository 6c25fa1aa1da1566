#include "tools/export/watch.h"

#include <chrono>
#include <exception>
#include <string>

#include "tools/export/table_format.h"
#include "view/column_roles.h"
#include "view/live_watch.h"
#include "view/request.h"

namespace vavazav::tools {

void Watch(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
           Console& console) {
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
      AppendTable(out, table, view::StyleForTable(request, catalog, table), options.format);
      if (!options.quiet) console.Err("label: " + OneLine(label) + "\n");
      console.Out(out);
      console.Flush();
    } catch (const std::exception& e) {
      WriteError(console, OneLine(e.what()));
    }
  }
}

}  // namespace vavazav::tools
