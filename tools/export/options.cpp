/*
 * Turns the exporter's options into what the rest of the run uses, and refuses combinations that
 * make no sense together. CheckOptions looks at plain option values only, so RunExport can call it
 * before any folder is opened or catalog loaded. StyledRequest joins the grid request with the
 * style from StyleOf, leaving the options unchanged. The help texts take their names from the
 * vocabulary and the indicator library, so they match what the parsers accept.
 */
#include "tools/export/options.h"

#include <algorithm>
#include <array>

#include "view/vocabulary.h"

namespace vavazav::tools {

namespace {

using view::Kind;

// What each kind prints, for --help; the names are the vocabulary's.
struct KindHelp {
  Kind kind;
  std::string_view help;
};
constexpr std::array<KindHelp, 7> kKinds = {{
    {Kind::kQuote, "the latest quote (最新行情); --watch SECONDS"},
    {Kind::kTicks, "the ticks of the day (分笔); --watch SECONDS"},
    {Kind::kDay,
     "daily bars (日线); --count N days or --period week|month|quarter|year, --adjust[=backward]"},
    {Kind::kMinute, "minute bars (分钟); --count N minutes, --adjust[=backward]"},
    {Kind::kFinance, "the financial data (财务)"},
    {Kind::kExRights, "the ex-rights records (除权)"},
    {Kind::kDividends, "dividends, bonus and rights issues per 10 shares (分红送配)"},
}};
constexpr std::string_view kStocksHelp = "every market's stocks: market,slot,code,name (no KEY)";

}  // namespace

std::optional<Kind> KindFromName(std::string_view name) { return view::KindFromName(name); }

std::string AllKindNames() { return view::KindNames() + ", " + std::string(kStocksName); }

std::string KindsHelp() {
  std::string text = "Kinds:\n";
  const auto line = [&text](std::string_view name, std::string_view help) {
    text += "  ";
    text += name;
    // Pads the name to a column of 10: "stocks" gets four blanks. A name may have at most 10
    // characters, because the difference is unsigned and would wrap to a huge count.
    text.append(10 - name.size(), ' ');
    text += help;
    text += '\n';
  };
  for (const KindHelp& k : kKinds) line(view::KindName(k.kind), k.help);
  line(kStocksName, kStocksHelp);
  return text;
}

platform::TextStyle StyleOf(const ExportOptions& options) {
  platform::TextStyle style{
      options.numbers, options.system_formats ? platform::SystemFormats() : platform::IsoFormats()};
  style.prices = options.prices;
  return style;
}

view::Request StyledRequest(const ExportOptions& options) {
  view::Request request = options.request;
  request.style = StyleOf(options);
  return request;
}

std::optional<std::vector<analysis::Indicator>> IndicatorsFromText(std::string_view text) {
  std::vector<analysis::Indicator> out;
  size_t from = 0;
  // The bound is <= so that the empty name after a trailing comma is still looked up and refused:
  // for "ma," the second round starts at 3, the text's size. For "ma,kdj" the last round sets from
  // to 7, past the size of 6, and the loop ends. An empty text gets one round too.
  while (from <= text.size()) {
    const size_t comma = std::min(text.find(',', from), text.size());
    analysis::Indicator indicator{};
    if (!analysis::IndicatorFromName(platform::Trim(text.substr(from, comma - from)), indicator))
      return std::nullopt;
    // A repeated name is dropped and keeps its first place: "ma,kdj,ma" gives ma, kdj.
    if (std::find(out.begin(), out.end(), indicator) == out.end()) out.push_back(indicator);
    from = comma + 1;
  }
  return out;
}

std::string IndicatorsHelp() {
  std::string text =
      "Indicators (--indicators, day and minute; the viewer's chart computes the same):\n";
  const analysis::Params defaults;
  const std::vector<double> none;
  for (analysis::Indicator indicator : analysis::kAllIndicators) {
    std::string line = "  " + std::string(analysis::IndicatorName(indicator));
    // Two blanks and the name fill a column of 8; resize would also cut a name longer than six
    // characters.
    line.resize(8, ' ');
    std::string columns;
    // Computed over empty series just for the names of the resulting lines, so the help lists the
    // columns the computation itself produces.
    for (const analysis::Line& l : analysis::Compute(indicator, {none, none, none}, defaults))
      columns += (columns.empty() ? "" : ", ") + l.name;
    text += line + columns + "\n";
  }
  return text + "  Empty cells where an indicator has no value yet.\n";
}

// The first problem found is the one reported, so the order of the checks decides the message.
// Later checks rely on earlier ones having returned.
std::optional<std::string> CheckOptions(const ExportOptions& o) {
  const view::Request& r = o.request;
  const bool several = !o.keys.empty();
  // This branch always returns, so whatever sqlite does not take has to be refused inside it; none
  // of the checks below are reached.
  if (o.sqlite) {
    if (!o.all) return "--format sqlite writes the whole installation: --all --out FILE.db";
    if (o.out_dir.empty()) return "--format sqlite needs --out FILE.db";
    // A count of 1 is the plain series, so an explicit --count 1 passes like no count.
    if (o.request.count != 1 || o.request.period || o.request.adjust) {
      return "--format sqlite writes the stored series: no --count, --period or --adjust";
    }
    if (o.watch_seconds != 0 || !o.output_file.empty() || o.layout == Layout::kData) {
      return "--format sqlite takes --out FILE.db and --kinds only";
    }
    return std::nullopt;
  }
  if (!o.tables.empty()) return "--kinds chooses the tables of --format sqlite";
  // JSON lines count as the data layout, so these limits hold for them even without --layout data.
  if (IsDataLayout(o)) {
    if (o.system_formats) return "--layout data writes ISO dates and '.': no --system-formats";
    if (o.numbers == platform::NumberStyle::kExact || o.prices) {
      return "--layout data writes the short numbers the Python module reads: no --numbers "
             "exact or price";
    }
  }
  if (o.all) {
    if (o.stocks || !view::IsBarKind(r.kind))
      return "--all works with the kinds day and minute only";
    if (o.out_dir.empty()) return "--all needs --out DIR";
    if (!r.key.empty() || several) return "--all exports every stock and takes no KEY";
    if (!o.output_file.empty()) return "--all writes one file per stock into --out, not -o";
  } else if (o.stocks) {
    if (!r.key.empty() || several) return "stocks lists every stock and takes no KEY";
    if (!o.out_dir.empty()) return "stocks prints one listing: -o FILE, not --out";
  } else {
    if (r.key.empty() && !several) {
      return "KEY is required (a market and a code, for example SZ000001)";
    }
    // Sheet output has no key column, so the rows of several stocks in one table could not be told
    // apart.
    if (several && o.out_dir.empty() && !IsDataLayout(o)) {
      return "several keys need --out DIR (one file per stock) or --layout data (one table with "
             "a key column)";
    }
  }
  if (!o.output_file.empty() && !o.out_dir.empty()) {
    return "-o FILE names the one output file, --out DIR a folder of files: not both";
  }
  // With stocks the request's kind is not used, so it must not make the listing pass for bars.
  const bool bars = !o.stocks && view::IsBarKind(r.kind);
  if (r.period && !bars) return "--period works with the kind day only";
  // Other kinds skip the bar rules, so a count given with them is not checked here. Minute bars
  // with a period pass the line above and are left to CheckBarRequest.
  if (const auto problem = bars ? view::CheckBarRequest(r) : std::nullopt) {
    switch (*problem) {
      case view::RequestProblem::kPeriodNeedsDay:
        return "--period works with the kind day only";
      case view::RequestProblem::kPeriodTakesNoCount:
        return "--period groups daily bars by the calendar and takes no --count";
      case view::RequestProblem::kCountOutOfRange:
        return "--count is from " + platform::IntText(view::kMinCount) + " to " +
               platform::IntText(view::kMaxCount) + ", not " + platform::IntText(r.count);
    }
  }
  // A plain --adjust beside other kinds has always been ignored; a direction asks for bars.
  if (r.direction == data::AdjustMode::kBackward && !bars) {
    return "--adjust=backward works with the kinds day and minute only";
  }
  if (!o.indicators.empty() && !bars)
    return "--indicators works with the kinds day and minute only";
  // Tested against 0, not for a positive value, so that a negative number also gets here: -5 for
  // quote passes the checks on kind and output and is refused by the last one. RunExport would
  // otherwise print once and ignore it.
  if (o.watch_seconds != 0) {
    if (o.all) return "--watch works with a single stock, not with --all";
    if (several) return "--watch works with a single stock, not with several keys";
    if (!o.output_file.empty() || !o.out_dir.empty()) {
      return "--watch writes to standard output (redirect it), not to -o or --out";
    }
    if (o.stocks || (r.kind != Kind::kQuote && r.kind != Kind::kTicks)) {
      return "--watch works with the kinds quote and ticks only";
    }
    if (o.watch_seconds < 1) return "--watch needs a number of seconds of at least 1";
  }
  return std::nullopt;
}

}  // namespace vavazav::tools
