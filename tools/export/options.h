#pragma once

// What the exporter is asked for, the kinds it knows by name, and the combinations it refuses.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/indicators.h"
#include "data/ivek.h"
#include "platform/text.h"
#include "tools/export/table_format.h"
#include "view/request.h"

namespace vavazav::tools {

// The kind of grid named on the command line (view::KindFromName); nullopt for any other text,
// "stocks" included (the listing is no grid).
std::optional<view::Kind> KindFromName(std::string_view name);

// The command-line name of the listing of every market's stocks.
inline constexpr std::string_view kStocksName = "stocks";

// Every kind's name, for messages: "quote, ticks, ..., stocks".
std::string AllKindNames();

// The "Kinds:" paragraph of --help: each name with what it prints.
std::string KindsHelp();

// --layout: the grid as the viewer shows it (the default), or the data layout for programs.
enum class Layout { kSheet, kData };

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
  // --numbers price: price columns with the stock's decimals, as the window writes them.
  bool prices = false;
  bool bom = false;
  Layout layout = Layout::kSheet;
  // --format sqlite: --all into the database --out FILE (tools/export/sqlite_export.h), of the
  // tables in `tables` (--kinds; empty: all of them).
  bool sqlite = false;
  std::vector<std::string> tables;
  bool all = false;
  // --all, or several keys: the folder of the files, one per stock.
  std::string out_dir;
  // Several keys (KEY ... or "-" for the keys on standard input), in the order given; empty for
  // one key, which is request.key.
  std::vector<std::string> keys;
  // -o FILE: the output of one export goes to FILE (written complete, then renamed into place).
  std::string output_file;
  // --quiet: no label line and no summary; warnings and errors stay.
  bool quiet = false;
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
  // --indicators ma,macd,...: the indicators' columns after the bars' (day and minute).
  std::vector<analysis::Indicator> indicators;
};

// --indicators' list: names from "ma, macd, kdj, rsi, boll" separated by commas, each once, in
// the order given; nullopt for an unknown or empty name.
std::optional<std::vector<analysis::Indicator>> IndicatorsFromText(std::string_view text);

// The "Indicators:" paragraph of --help: each name with its columns.
std::string IndicatorsHelp();

// The style the options ask for: --numbers, and ISO or (--system-formats) the system's formats.
// The request's own style is not looked at.
platform::TextStyle StyleOf(const ExportOptions& options);

// The options' request with StyleOf(options) as its style.
view::Request StyledRequest(const ExportOptions& options);

// Whether the output is in the data layout: --layout data, or JSON lines.
inline bool IsDataLayout(const ExportOptions& options) {
  return options.layout == Layout::kData || options.format == OutputFormat::kJsonl;
}

// The combinations the exporter rules out; the text is the usage error.
std::optional<std::string> CheckOptions(const ExportOptions& options);

}  // namespace vavazav::tools
