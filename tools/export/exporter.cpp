#include "tools/export/exporter.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "data/catalog/stock_key.h"
#include "data/catalog/zong_li.h"
#include "platform/file_system.h"
#include "platform/keep_at_exit.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/utf8_path.h"
#include "tools/export/change_detection.h"
#include "tools/export/data_layout.h"
#include "tools/export/export_keys.h"
#include "tools/export/output_file.h"
#include "tools/export/sqlite_export.h"
#include "tools/export/table_format.h"
#include "tools/export/watch.h"
#include "view/column_roles.h"
#include "view/indicator_columns.h"
#include "view/presenters.h"
#include "view/request.h"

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

namespace {

// A key as the catalog knows it: "000001.SZ", and a bare code that one market has, as
// "SZ000001"; a key that finds no stock stays as written (its message names it so). A bare code
// that several markets have: the problem, naming their keys.
std::optional<std::string> ResolveKey(std::string& key, data::IZongLi& catalog) {
  std::vector<std::string> found;
  for (std::string& candidate : data::catalog::StockKeyCandidates(key, catalog)) {
    if (catalog.FindStock(candidate)) found.push_back(std::move(candidate));
  }
  if (found.size() == 1) key = std::move(found[0]);
  if (found.size() <= 1) return std::nullopt;
  std::string keys;
  for (size_t i = 0; i < found.size(); ++i) {
    keys += (i == 0 ? "" : i + 1 == found.size() ? " and " : ", ") + found[i];
  }
  return OneLine(platform::Trim(key)) + " is a code of several markets (" + keys +
         "): write the key with its market";
}

}  // namespace

int RunExport(const ExportOptions& given, platform::Environment env, Console& console) {
  ExportOptions options = given;  // its keys as the catalog knows them, once it is loaded
  if (auto problem = CheckOptions(options)) {
    WriteUsageError(console, *problem);
    return kExitUsage;
  }
  auto sink = std::make_shared<ConsoleMessageSink>(console);
  env.messages = sink;
  try {
    // Before the catalog is built: a folder we cannot make is not worth loading for. It is
    // opened once; every file of the run goes into that open folder.
    std::unique_ptr<OutputFolder> out_folder;
    if (!options.out_dir.empty() && !options.sqlite) {
      std::string error;
      out_folder = OutputFolder::Open(options.out_dir, options.sync, error);
      if (!out_folder) {
        WriteError(console, OneLine(error));
        return kExitFailure;
      }
    }
    // However the run ends, the catalog goes as KeepAtExit says (with the process, in programs).
    struct Owner {
      std::shared_ptr<data::IZongLi> catalog;
      ~Owner() { platform::KeepAtExit(std::move(catalog)); }
    } owner{LoadCatalog(env, console)};
    std::shared_ptr<data::IZongLi>& catalog = owner.catalog;
    if (sink->shown() > 0 && catalog->GetMarketCount() == 0) return kExitFailure;
    if (!options.request.key.empty()) {
      if (auto problem = ResolveKey(options.request.key, *catalog)) {
        WriteUsageError(console, *problem);
        return kExitUsage;
      }
    }
    for (std::string& key : options.keys) {
      if (auto problem = ResolveKey(key, *catalog)) {
        WriteUsageError(console, *problem);
        return kExitUsage;
      }
    }

    // The output of one export: to standard output, or complete into the file of -o.
    const auto deliver = [&](const std::string& bytes) {
      if (options.output_file.empty()) {
        console.Out(bytes);
        return true;
      }
      std::string error;
      if (WriteOutputFile(options.output_file, bytes, options.sync, error)) return true;
      WriteError(console, OneLine(error));
      return false;
    };
    if (options.sqlite) return ExportSqlite(options, catalog, console, &env);
    if (options.all) {
      return ExportAll(options, catalog, *out_folder, console, &env).failed > 0 ? kExitFailure
                                                                                : kExitOk;
    }
    if (out_folder) return ExportKeys(options, catalog, *out_folder, console);
    if (!options.keys.empty()) return ExportKeysAsOneTable(options, catalog, console);
    // What is printed is read again over a fresh stock list whenever the list changed while it
    // was read (the writer may have given the stock's slot to another stock meanwhile), and a
    // key missed while the list changes is no missing stock.
    std::string out, label;
    bool found = true;
    int32_t rows = 0;
    // The listing's warnings are of the list it printed: an attempt over a list that changed
    // meanwhile is printed by no one, and neither are its warnings.
    std::vector<std::string> warnings;
    LoadTime read_over{};
    const std::optional<std::string> change = ReadUnchanged(
        catalog, env, console,
        [&] {
          out.clear();
          warnings.clear();
          read_over = catalog->StockListLoadedAt();
          if (options.bom) out.append(kUtf8Bom);
          if (options.stocks) {
            const auto warn = [&](const std::string& warning) {
              warnings.push_back("warning: " + OneLine(warning));
            };
            if (IsDataLayout(options)) {
              AppendOutput(out, StockListingTable(*catalog, warn), options,
                           StyledRequest(options).style);
            } else {
              AppendStocksListing(out, *catalog, options.format, warn);
            }
            return true;
          }
          // One look-up for the whole read, so that no later one loads a changed list unseen.
          const std::shared_ptr<data::IGuPiao> stock = catalog->FindStock(options.request.key);
          found = stock != nullptr;
          read_over = catalog->StockListLoadedAt();
          if (!found) return false;
          const view::Request request = StyledRequest(options);
          view::Table table;
          label = view::Tabulate(*stock, request, table);
          view::AppendIndicatorColumns(table, options.indicators);
          AppendOutput(out, table, options,
                       view::StyleForTable(request.style, request.kind, stock.get(), table));
          rows = table.rows;
          return true;
        },
        // The listing too: a list loaded while the other application rewrote two slots' records
        // may show one code twice, until the stamp moves.
        options.stocks || view::ReadsStockBlock(options.request), &read_over);
    if (change) {
      WriteError(console, OneLine(*change));
      return kExitFailure;
    }
    for (const std::string& warning : warnings) WriteError(console, warning);
    if (!found) {
      WriteError(console, "no stock: " + OneLine(options.request.key));
      return kExitNoStock;
    }
    if (!options.stocks && !options.quiet) console.Err("label: " + OneLine(label) + "\n");
    if (!deliver(out)) return kExitFailure;
    if (options.watch_seconds > 0) {
      console.Flush();
      Watch(options, catalog, console, rows);
    }
    return kExitOk;
  } catch (const std::exception& e) {
    WriteError(console, OneLine(e.what()));
    return kExitFailure;
  }
}

}  // namespace vavazav::tools
