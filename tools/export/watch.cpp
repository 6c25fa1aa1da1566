#include "tools/export/watch.h"

#include <chrono>
#include <exception>
#include <string>

#include "tools/export/table_format.h"
#include "view/live_watch.h"
#include "view/presenters.h"
#include "view/string_grid.h"

namespace vavazav::tools {

void Watch(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
           Console& console) {
  view::LiveWatch watch(catalog);
  watch.Watch(options.request);
  for (int32_t checks = 0; options.watch_limit < 0 || checks < options.watch_limit; ++checks) {
    console.Wait(std::chrono::seconds(options.watch_seconds));
    try {
      if (!watch.Changed()) continue;
      view::StringGrid grid;
      const std::string label = view::Present(options.request, catalog, grid);
      std::string out;
      AppendGrid(out, grid, options.format);
      console.Err("label: " + OneLine(label) + "\n");
      console.Out(out);
    } catch (const std::exception& e) {
      console.Err(OneLine(e.what()) + "\n");
    }
  }
}

}  // namespace vavazav::tools
