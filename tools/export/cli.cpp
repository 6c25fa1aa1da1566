// The command line: CLI11 reads it into ExportOptions, the option rules check them.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/errors.h"
#include "platform/text.h"
#include "tools/export/console.h"
#include "tools/export/export_keys.h"
#include "tools/export/exporter.h"
#include "tools/export/options.h"
#include "tools/export/sqlite_export.h"
#include "view/vocabulary.h"

#ifndef VAVAZAV_VERSION
// Used when the build defines no version of its own; --version then prints "unknown".
#define VAVAZAV_VERSION "unknown"
#endif

namespace vavazav::tools {

namespace {

using view::Kind;

constexpr std::string_view kExamples =
    "Examples:\n"
    "  vavazav-export day SZ000001\n"
    "  vavazav-export --count 5 minute sh600000 > sh600000-5min.csv\n"
    "  vavazav-export --adjust --format tsv day SZ000001\n"
    "  vavazav-export --adjust=backward --period week day SZ000001\n"
    "  vavazav-export --count 15 minute SZ000001\n"
    "  vavazav-export --watch 3 ticks SZ000001\n"
#ifdef _WIN32
    // A copy of a Wine prefix, or the demo installation vavazav-demo wrote.
    "  vavazav-export --registry C:\\vavazav-demo\\system.reg stocks\n"
#else
    "  vavazav-export --registry ~/.wine/system.reg stocks\n"
#endif
    "  vavazav-export --system-formats --bom quote SZ000001 > quote.csv\n"
    "  vavazav-export --all --out exported day\n"
    "  vavazav-export --adjust --indicators ma,macd,kdj,rsi,boll day SZ000001\n"
    "  vavazav-export --out exported day SZ000001 SH600000\n"
    "  vavazav-export -o SZ000001.csv day SZ000001\n"
    "  cut -d, -f1 keys.csv | vavazav-export --out exported --period week day -\n"
    "  vavazav-export --layout data day SZ000001 SH600000 > two-stocks.csv\n"
    "  vavazav-export --format jsonl --watch 3 ticks SZ000001\n"
    "  vavazav-export --all --format sqlite --out market.db\n"
    "\n"
    "Exit status: 0 success, 1 the key names no stock, 2 usage error, 3 the data could not be\n"
    "read (installation not found, a missing or damaged file) or kept changing while it was\n"
    "read (data changed while reading).\n";

}  // namespace

// Works in stages: declare the options, parse, turn the texts into ExportOptions, check the
// options against each other, build the environment, run. Each stage returns as soon as it finds a
// problem, so no environment is built for a command line that is refused. Mistakes in the
// arguments end with kExitUsage, a failure to build the environment with kExitFailure.
int ExporterMain(int argc, const char* const* argv, Console& console) {
  CLI::App app(
      "Prints what the vavazav viewer shows for a stock, as csv or tsv, in the data layout or as "
      "JSON lines for programs, or the whole installation as one SQLite database.",
      std::string(kProgramName));
  app.footer(KindsHelp() + "\n" + IndicatorsHelp() + "\n" + std::string(kExamples));
  app.set_version_flag("--version", std::string(kProgramName) + " " + VAVAZAV_VERSION);

  // Options with a fixed set of words are first read as plain text and translated after parsing,
  // so that the messages for wrong words are written here. A text variable with an initial value
  // holds the default, which then goes through the same translation as a given one.
  ExportOptions options;
  std::string kind_text;
  std::string count_text = "1";
  std::string format_text = "csv";
  std::string registry_file;
  app.add_option("--registry", registry_file,
                 "a registry in .reg text form (a Wine prefix's system.reg or a regedit export); "
                 "C:\\ maps through its folder when that holds dosdevices/ or drive_c/")
      ->type_name("FILE");
  app.add_option("--format", format_text,
                 "csv (RFC 4180, CRLF), tsv (tabs, LF), jsonl (JSON lines: one object per row, "
                 "typed values, ISO times) or sqlite (with --all: one database of the whole "
                 "installation, --out FILE.db)")
      ->type_name("csv|tsv|jsonl|sqlite");
  std::string layout_text = "sheet";
  app.add_option("--layout", layout_text,
                 "sheet (default): the grid as the viewer shows it; data: for programs, the "
                 "English column names of the Python module, no row numbers, oldest first, "
                 "short numbers, ISO times (several keys: one table with a key column)")
      ->type_name("sheet|data");
  std::string kinds_text;
  app.add_option("--kinds", kinds_text,
                 "--format sqlite: the tables to write, comma-separated (default all: stocks, "
                 "bars_day, bars_min1, bars_min5, ticks, quotes, exrights, finance)")
      ->type_name("LIST");
  app.add_flag("--system-formats", options.system_formats,
               "the system's date, time and decimal formats instead of ISO");
  std::string numbers_text = "short";
  app.add_option("--numbers", numbers_text,
                 "short (default): the fewest digits that read back as the stored value, 6.98; "
                 "exact: the stored value widened, 15 digits, 6.98000001907349; "
                 "price: prices with the stock's decimals (its 精度, else 2) as the viewer "
                 "writes them, 6.98 and 10.50, other numbers short")
      ->type_name("short|exact|price");
  app.add_option("--count", count_text, "the period count of day and minute, 1 to 9999 (default 1)")
      ->type_name("N");
  // A flag that may carry a direction: --adjust alone is forward, as it always was, and a value
  // comes only with "=", so "--adjust day KEY" still reads day as the kind.
  std::string adjust_text;
  // Bound to a string so that the flag can stand alone or carry a word. The text is interpreted
  // after parsing, where app.count tells an absent flag from a given one.
  app.add_flag("--adjust", adjust_text,
               "adjust bar prices for ex-rights events (除权): --adjust or --adjust=forward "
               "(前复权, earlier prices brought to today's level), --adjust=backward (后复权, "
               "later prices brought to the level before the events)")
      ->type_name("[=forward|backward]");
  std::string period_text;
  app.add_option("--period", period_text,
                 "day: bars of a calendar week (ISO, Monday to Sunday), month, quarter or year")
      ->type_name("week|month|quarter|year");
  std::string indicators_text;
  app.add_option("--indicators", indicators_text,
                 "day and minute: the columns of these indicators after the bars' (ma: MA5 MA10 "
                 "MA20 MA60, macd: DIF DEA MACD, kdj: K D J, rsi: RSI6 RSI12 RSI24, boll: BOLL UB "
                 "LB), in the number style")
      ->type_name("LIST");
  std::string watch_text;
  app.add_option("--watch", watch_text,
                 "quote and ticks: print the grid, then every SECONDS print it again whenever "
                 "the stock's data changed, until interrupted")
      ->type_name("SECONDS");
  // For tests: a bounded watch.
  app.add_option("--watch-limit", options.watch_limit)->group("");
  app.add_flag("--bom", options.bom, "start the output with a UTF-8 byte order mark");
  app.add_flag("--all", options.all, "day or minute of every stock, one file each, into --out");
  app.add_option("--out", options.out_dir,
                 "the folder for --all or several keys, one file per stock, named after the "
                 "stock and the request (SZ000001.day.csv; created when missing; a symbolic "
                 "link there is refused unless named as DIR/.)")
      ->type_name("DIR");
  app.add_option("-o,--output", options.output_file,
                 "write the output of one stock to FILE instead of standard output")
      ->type_name("FILE");
  app.add_flag("-q,--quiet", options.quiet, "no label line and no summary on stderr");
  // The flag is named for the negative while the field is positive, so a callback clears the field
  // instead of binding it directly.
  app.add_flag(
      "--no-sync", [&options](int64_t) { options.sync = false; },
      "--all, --out and -o: name each file once written, without waiting for it to reach the "
      "disk (faster; after a crash of the machine a name may show an empty file)");
  // Required but for --format sqlite, whose tables --kinds chooses.
  app.add_option("KIND", kind_text, AllKindNames());
  // Declared after KIND, so the first free word becomes the kind and the rest become keys: in "day
  // SZ000001 SH600000" the keys are the last two.
  std::vector<std::string> keys;
  app.add_option("KEY", keys,
                 "a market and a code, for example SZ000001 (also 000001.SZ, or 000001 when one "
                 "market has the code); several keys, or - for the keys on standard input "
                 "(separated by blanks or lines)");

  try {
    // CLI11 reports help and version by exceptions too. Both derive from ParseError, so their
    // handlers must stand before its own, or --help would end as a usage error.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    console.Out(app.help());
    return kExitOk;
  } catch (const CLI::CallForVersion& e) {
    // For this exception what() is the version text set above, not an error message.
    console.Out(std::string(e.what()) + "\n");
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    WriteUsageError(console, e.what());
    return kExitUsage;
  }

  // "day" is a placeholder that lets the kind lookup below succeed. It is set only when no KIND
  // was given, so a word typed by the user is reported rather than silently replaced.
  if (format_text == "sqlite" && app.count("KIND") == 0) {
    kind_text = "day";  // no grid: the database's tables are --kinds
  } else if (format_text == "sqlite") {
    // The first free word counts as KIND, so "--format sqlite SZ000001" ends here as well.
    WriteUsageError(console, "--format sqlite takes no KIND: --kinds chooses its tables (" +
                                 std::string(kSqliteTableNames) + ")");
    return kExitUsage;
  } else if (app.count("KIND") == 0) {
    WriteUsageError(console, "KIND is required (" + AllKindNames() + ")");
    return kExitUsage;
  }
  // Stocks is a listing with a flag of its own, so two results describe the word: a Kind, or
  // options.stocks. The word is unknown only when neither is set.
  const std::optional<Kind> kind = KindFromName(kind_text);
  options.stocks = kind_text == kStocksName;
  // Catches "--adjust backward day SZ000001", where "backward" lands in KIND and "day" among the
  // keys. It has to come before the general test below, which would only call "backward" an
  // unknown kind.
  if (!kind && !options.stocks && app.count("--adjust") > 0 &&
      (kind_text == "forward" || kind_text == "backward")) {
    WriteUsageError(console, "--adjust takes its direction after \"=\": --adjust=" + kind_text +
                                 " (\"" + kind_text + "\" was read as the kind)");
    return kExitUsage;
  }
  if (!kind && !options.stocks) {
    WriteUsageError(console, "unknown kind \"" + kind_text + "\" (" + AllKindNames() + ")");
    return kExitUsage;
  }
  // For the stocks listing there may be no Kind, and request.kind then keeps its default.
  if (kind) options.request.kind = *kind;
  if (format_text == "csv") {
    options.format = OutputFormat::kCsv;
  } else if (format_text == "tsv") {
    options.format = OutputFormat::kTsv;
  } else if (format_text == "jsonl") {
    options.format = OutputFormat::kJsonl;
  } else if (format_text == "sqlite") {
    // sqlite sets a flag of its own and leaves options.format at its default, so code that reads
    // the format has to look at options.sqlite first.
    options.sqlite = true;
  } else {
    // OneLine shortens a very long value and escapes control characters before it is echoed to the
    // terminal.
    WriteUsageError(console,
                    "--format is csv, tsv, jsonl or sqlite, not \"" + OneLine(format_text) + "\"");
    return kExitUsage;
  }
  if (layout_text == "data") {
    options.layout = Layout::kData;
  } else if (layout_text != "sheet") {
    // "sheet" passes both tests without an assignment: options.layout then keeps the value it was
    // created with.
    WriteUsageError(console, "--layout is sheet or data, not \"" + OneLine(layout_text) + "\"");
    return kExitUsage;
  }
  // Asks whether the option was given, not whether its text is empty. Without --kinds,
  // options.tables stays as it was created.
  if (app.count("--kinds") > 0) {
    options.tables = SplitList(kinds_text);
    // UnknownTable returns the first problem as a name to quote, or nothing when the list is
    // accepted.
    if (const auto unknown = UnknownTable(options.tables)) {
      WriteUsageError(console, "--kinds takes " + std::string(kSqliteTableNames) + ", not \"" +
                                   OneLine(*unknown) + "\"");
      return kExitUsage;
    }
  }
  // "price" is not a number style but a combination: short numbers plus the flag for prices. It is
  // therefore handled before the lookup of style names.
  if (numbers_text == "price") {
    options.numbers = platform::NumberStyle::kShort;
    options.prices = true;
  } else if (const auto numbers = platform::NumberStyleFromName(numbers_text)) {
    options.numbers = *numbers;
  } else {
    WriteUsageError(console, "--numbers is short, exact or price, not \"" + numbers_text + "\"");
    return kExitUsage;
  }
  if (app.count("--adjust") > 0) {
    // CLI11 hands a plain flag over as "true"; the Boolean words of the earlier on/off flag
    // keep their meaning.
    constexpr std::array<std::string_view, 4> kOn = {"true", "1", "yes", "on"};
    constexpr std::array<std::string_view, 4> kOff = {"false", "0", "no", "off"};
    const auto is_one_of = [&adjust_text](const auto& words) {
      return std::find(words.begin(), words.end(), adjust_text) != words.end();
    };
    // Tried in turn: a word for on, a direction, a word for off. A bare --adjust arrives as "true"
    // and so means forward, --adjust=backward goes through the direction lookup, and --adjust=no
    // is the same as leaving the flag out.
    if (is_one_of(kOn)) {
      options.request.adjust = true;
      options.request.direction = data::AdjustMode::kForward;
    } else if (const auto direction = view::DirectionFromName(adjust_text)) {
      options.request.adjust = true;
      options.request.direction = *direction;
    } else if (is_one_of(kOff)) {
      options.request.adjust = false;
    } else {
      WriteUsageError(console, "--adjust is forward or backward, not \"" + adjust_text + "\"");
      return kExitUsage;
    }
  }
  if (app.count("--watch") > 0) {
    try {
      // A text that is no number becomes 0 and so fails the same test as a number that is too
      // small: "abc", "0" and "-3" get one message.
      options.watch_seconds = platform::StrToInt(watch_text);
    } catch (const platform::ConvertError&) {
      options.watch_seconds = 0;
    }
    if (options.watch_seconds < 1) {
      WriteUsageError(console, "--watch needs a number of seconds of at least 1, not \"" +
                                   OneLine(watch_text) + "\"");
      return kExitUsage;
    }
  }
  if (app.count("--period") > 0) {
    // Without --period the request's period is left untouched.
    if (const auto period = view::PeriodFromName(period_text)) {
      options.request.period = *period;
    } else {
      WriteUsageError(console,
                      "--period is week, month, quarter or year, not \"" + period_text + "\"");
      return kExitUsage;
    }
  }
  // The default "1" is converted here like a given value. This step checks only that the text
  // converts; the converter's own reason is passed on in the message.
  try {
    // The same conversion as the viewer's 多日线数 edit.
    options.request.count = platform::StrToInt(count_text);
  } catch (const platform::ConvertError& e) {
    WriteUsageError(console, std::string("--count: ") + e.what());
    return kExitUsage;
  }
  if (app.count("--indicators") > 0) {
    // The list is taken whole or not at all: when IndicatorsFromText gives nothing, the message
    // quotes the full text and the run ends.
    if (auto list = IndicatorsFromText(indicators_text)) {
      options.indicators = std::move(*list);
    } else {
      WriteUsageError(console, "--indicators is a list of ma, macd, kdj, rsi and boll, not \"" +
                                   indicators_text + "\"");
      return kExitUsage;
    }
  }
  // Given means given: an empty name is a file that cannot be opened, not the platform's store.
  if (app.count("--registry") > 0) options.registry_file = registry_file;
  // One plain key goes into request.key; several keys, or a lone "-", go into options.keys. So
  // "day SZ000001" fills the first and "day SZ000001 SH600000" the second. With no key at all both
  // stay empty, and CheckOptions sees them that way.
  if (keys.size() == 1 && keys[0] != "-") {
    options.request.key = keys[0];
  } else if (!keys.empty()) {
    options.keys = KeysOfArguments(keys, console);
    // Keys were given as arguments, so an empty result means that "-" was among them and standard
    // input brought none.
    if (options.keys.empty()) {
      WriteUsageError(console, "no KEY on standard input");
      return kExitUsage;
    }
  }

  // Runs once every field is filled, because its rules can concern several options together. It
  // returns the text of the problem, or nothing when the options are accepted.
  if (auto problem = CheckOptions(options)) {
    WriteUsageError(console, *problem);
    return kExitUsage;
  }
  // Declared outside the try block because RunExport needs it afterwards. A failure here is
  // reported as kExitFailure, not as a usage error: the command line was well formed, but its
  // environment could not be set up.
  platform::Environment env;
  try {
    env = EnvironmentForOptions(options);
  } catch (const std::exception& e) {
    WriteError(console, OneLine(e.what()));
    return kExitFailure;
  }
  // The environment is handed over by move, so it must not be used here afterwards. The result of
  // the export is the exit status.
  return RunExport(options, std::move(env), console);
}

}  // namespace vavazav::tools
