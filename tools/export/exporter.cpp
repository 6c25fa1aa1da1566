#include "tools/export/exporter.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "data/catalog/zong_li.h"
#include "platform/file_system.h"
#include "platform/keep_at_exit.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/utf8_path.h"
#include "tools/export/change_detection.h"
#include "tools/export/direct_export.h"
#include "tools/export/output_file.h"
#include "tools/export/table_format.h"
#include "tools/export/watch.h"
#include "view/presenters.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::tools {

namespace fs = std::filesystem;

platform::Environment EnvironmentForOptions(const ExportOptions& options) {
  platform::Environment env;
  if (options.registry_file) {
    env.registry = platform::LoadRegistryFile(*options.registry_file);
    // A Wine prefix's system.reg (or a prefix copied to the machine): C:\ is the prefix's drive;
    // any other file's paths are the machine's own, on every platform.
    env.files =
        platform::MakeNativeFileSystem(platform::WinePrefixOfRegistryFile(*options.registry_file));
  } else {
    env.registry = platform::MakeNativeRegistry();
    env.files = platform::MakeNativeFileSystem();
  }
  return env;
}

int RunExport(const ExportOptions& options, platform::Environment env, Console& console) {
  if (auto problem = CheckOptions(options)) {
    WriteUsageError(console, *problem);
    return kExitUsage;
  }
  platform::SetFormats(options.system_formats ? platform::SystemFormats() : platform::IsoFormats());
  platform::SetNumberStyle(options.numbers);
  auto sink = std::make_shared<ConsoleMessageSink>(console);
  env.messages = sink;
  try {
    // Before the catalog is built: a folder we cannot make is not worth loading for. It is
    // opened once; every file of the run goes into that open folder.
    std::unique_ptr<OutputFolder> out_folder;
    if (options.all) {
      std::string error;
      out_folder = OutputFolder::Open(options.out_dir, options.sync, error);
      if (!out_folder) {
        console.Err(OneLine(error) + "\n");
        return kExitFailure;
      }
    }
    // However the run ends, the catalog goes as KeepAtExit says (with the process, in programs).
    struct Owner {
      std::shared_ptr<data::IZongLi> catalog;
      ~Owner() { platform::KeepAtExit(std::move(catalog)); }
    } owner{std::make_shared<data::catalog::TZongLi>(env)};
    std::shared_ptr<data::IZongLi>& catalog = owner.catalog;
    if (sink->shown() > 0 && catalog->GetMarketCount() == 0) return kExitFailure;
    std::vector<InfoState> loaded = InfoStates(*catalog);

    std::string out;
    if (options.bom) out.append(kUtf8Bom);
    if (options.stocks) {
      AppendStocksListing(out, *catalog, options.format, [&](const std::string& warning) {
        console.Err("warning: " + OneLine(warning) + "\n");
      });
      console.Out(out);
      return kExitOk;
    }
    if (options.all) {
      return ExportAll(options, catalog, *out_folder, console, &env).failed > 0 ? kExitFailure
                                                                                : kExitOk;
    }
    // The presenters answer a label for an unknown key; a script needs the exit status. A stock
    // list loaded from a stkInfo60.dat in the middle of a rewrite can miss a stock that exists:
    // then the list is loaded once more, and a file still changing is told apart from a key that
    // names no stock.
    std::shared_ptr<data::IGuPiao> stock = catalog->FindStock(options.request.key);
    if (!stock) {
      std::vector<InfoState> now = InfoStates(*catalog);
      if (now != loaded || StampsMoved(*catalog, now) || AnyPartLength(now)) {
        catalog = std::make_shared<data::catalog::TZongLi>(env);
        loaded = InfoStates(*catalog);
        stock = catalog->FindStock(options.request.key);
        if (!stock) {
          const std::vector<InfoState> after = InfoStates(*catalog);
          if (after != loaded || StampsMoved(*catalog, after)) {
            console.Err("data changed while reading: stkInfo60.dat kept changing while " +
                        OneLine(options.request.key) + " was looked for\n");
            return kExitFailure;
          }
        }
      }
    }
    if (!stock) {
      console.Err("no stock: " + OneLine(options.request.key) + "\n");
      return kExitNoStock;
    }
    std::string label;
    if (WritesDirectly(options.request)) {
      label = AppendDirectly(out, *stock, options.request, options.format);
    } else {
      view::StringGrid grid;
      label = view::Present(options.request, catalog, grid);
      AppendGrid(out, grid, options.format);
    }
    console.Err("label: " + OneLine(label) + "\n");
    console.Out(out);
    if (options.watch_seconds > 0) Watch(options, catalog, console);
    return kExitOk;
  } catch (const std::exception& e) {
    console.Err(OneLine(e.what()) + "\n");
    return kExitFailure;
  }
}

}  // namespace vavazav::tools
