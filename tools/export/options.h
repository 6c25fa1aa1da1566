#pragma once

// What the exporter is asked for, the kinds it knows by name, and the combinations it refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "data/ivek.h"
#include "platform/text.h"
#include "tools/export/table_format.h"
#include "view/request.h"

namespace vavazav::tools {

// The kind of grid named on the command line ("quote", "ticks", ...); nullopt for any other text,
// "stocks" included (the listing is no grid).
std::optional<view::Kind> KindFromName(std::string_view name);

// The command-line name of the listing of every market's stocks.
inline constexpr std::string_view kStocksName = "stocks";

// Every kind's name, for messages: "quote, ticks, ..., stocks".
inline constexpr std::string_view kKindNames =
    "quote, ticks, day, minute, finance, exrights, dividends, stocks";

// The "Kinds:" paragraph of --help: each name with what it prints.
std::string KindsHelp();

// --period's names: week, month, quarter, year.
std::optional<data::CalendarPeriod> PeriodFromName(std::string_view name);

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
  // --all: each file reaches the disk before it gets its name (--no-sync: the names come as soon
  // as the bytes are written; a crash of the machine may then leave empty files under them).
  bool sync = true;
  // --all: the threads that format and write the files; 0: one per core, at most 8.
  int threads = 0;
  // --watch SECONDS (quote and ticks): after the grid, every SECONDS the grid again whenever the
  // stock's data changed, until interrupted. 0: print once.
  int32_t watch_seconds = 0;
  // Hidden --watch-limit N: stop after N checks (tests); negative: until interrupted.
  int32_t watch_limit = -1;
};

// The combinations the exporter rules out; the text is the usage error.
std::optional<std::string> CheckOptions(const ExportOptions& options);

}  // namespace vavazav::tools
