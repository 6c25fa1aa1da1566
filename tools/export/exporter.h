#pragma once

// vavazav-export: runs the viewer's catalog and presenters without a window and prints the grid
// a freshly opened window would show, for scripts and spreadsheets.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/ivek.h"
#include "platform/environment.h"
#include "platform/text.h"
#include "tools/export/table_format.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace vavazav::tools {

// Exit statuses scripts rely on.
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoStock = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFailure = 3;

// The kind of grid named on the command line ("quote", "ticks", ...); nullopt for any other text,
// "stocks" included (the listing is no grid).
std::optional<view::Kind> KindFromName(std::string_view name);

// The command-line name of the listing of every market's stocks.
inline constexpr std::string_view kStocksName = "stocks";

struct ExportOptions {
  // The grid to print, as the viewer would request it (key handed to FindStock unchanged).
  view::Request request;
  // Instead of a grid: every market's stocks.
  bool stocks = false;
  std::optional<std::string> registry_file;
  OutputFormat format = OutputFormat::kCsv;
  bool system_formats = false;
  // Short by default: a price stored as 6.98 reads 6.98 in a spreadsheet, not 6.98000001907349.
  platform::NumberStyle numbers = platform::NumberStyle::kShort;
  bool bom = false;
  bool all = false;
  std::string out_dir;
  // --all: the threads that format and write the files; 0: one per core, at most 8.
  int threads = 0;
  // --watch SECONDS (quote and ticks): after the grid, every SECONDS the grid again whenever the
  // stock's data changed, until interrupted. 0: print once.
  int32_t watch_seconds = 0;
  // Hidden --watch-limit N: stop after N checks (tests); negative: until interrupted.
  int32_t watch_limit = -1;
};

// Where the program talks to; the program uses stdout and stderr, tests use strings.
class Console {
 public:
  virtual ~Console() = default;
  virtual void Out(std::string_view bytes) = 0;
  virtual void Err(std::string_view bytes) = 0;
  // Progress lines are drawn only for a person watching.
  virtual bool ErrIsTerminal() = 0;
  // The pause between two checks of --watch; tests change the files here instead of sleeping.
  virtual void Wait(std::chrono::milliseconds span);
};

// Parses the command line and runs. --help and --version print on Out and answer kExitOk.
int ExporterMain(int argc, const char* const* argv, Console& console);

// The registry and file system the options name: --registry FILE is read as a .reg file and
// "C:\..." paths map through FILE's folder; without it, the platform's own store.
platform::Environment EnvironmentForOptions(const ExportOptions& options);

// Runs parsed options against an environment (its message sink is replaced by one that writes
// discovery's messages to the console).
int RunExport(const ExportOptions& options, platform::Environment env, Console& console);

// A file name stem may hold only [0-9A-Za-z._-] and may not start with '.': it never leaves the
// output folder and never names a hidden or temporary file.
bool IsSafeFileStem(std::string_view text);

struct AllSummary {
  int written = 0;
  int skipped = 0;
  int failed = 0;
};

// --all --out DIR: one file per stock of every market, DIR/<market><code>.csv (.tsv for tsv).
// Each file is written under a temporary name and renamed when complete. A stock whose code is
// unsafe as a file name, or whose key finds another stock (a duplicate code), is skipped with a
// warning; a stock that raises is reported and counted as failed. With `env` (the catalog's own),
// stocks are written by several threads, each over a catalog of its own loaded from `env`; the
// warnings, failures and progress still come in slot order, from the calling thread.
AllSummary ExportAll(const ExportOptions& options, const std::shared_ptr<data::IZongLi>& catalog,
                     Console& console, const platform::Environment* env = nullptr);

}  // namespace vavazav::tools
