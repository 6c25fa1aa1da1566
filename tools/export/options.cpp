#include "tools/export/options.h"

#include <array>

namespace vavazav::tools {

namespace {

using view::Kind;

struct KindName {
  std::string_view name;
  Kind kind;
  std::string_view help;
};
constexpr std::array<KindName, 7> kKinds = {{
    {"quote", Kind::kQuote, "the latest quote (最新行情); --watch SECONDS"},
    {"ticks", Kind::kTicks, "the ticks of the day (分笔); --watch SECONDS"},
    {"day", Kind::kDay,
     "daily bars (日线); --count N days or --period week|month|quarter|year, --adjust[=backward]"},
    {"minute", Kind::kMinute, "minute bars (分钟); --count N minutes, --adjust[=backward]"},
    {"finance", Kind::kFinance, "the financial data (财务)"},
    {"exrights", Kind::kExRights, "the ex-rights records (除权)"},
    {"dividends", Kind::kDividends, "dividends, bonus and rights issues per 10 shares (分红送配)"},
}};
constexpr std::string_view kStocksHelp = "every market's stocks: market,slot,code,name (no KEY)";

}  // namespace

std::optional<Kind> KindFromName(std::string_view name) {
  for (const KindName& k : kKinds) {
    if (k.name == name) return k.kind;
  }
  return std::nullopt;
}

std::string KindsHelp() {
  std::string text = "Kinds:\n";
  const auto line = [&text](std::string_view name, std::string_view help) {
    text += "  ";
    text += name;
    text.append(10 - name.size(), ' ');
    text += help;
    text += '\n';
  };
  for (const KindName& k : kKinds) line(k.name, k.help);
  line(kStocksName, kStocksHelp);
  return text;
}

std::optional<data::CalendarPeriod> PeriodFromName(std::string_view name) {
  if (name == "week") return data::CalendarPeriod::kWeek;
  if (name == "month") return data::CalendarPeriod::kMonth;
  if (name == "quarter") return data::CalendarPeriod::kQuarter;
  if (name == "year") return data::CalendarPeriod::kYear;
  return std::nullopt;
}

platform::TextStyle StyleOf(const ExportOptions& options) {
  return platform::TextStyle{
      options.numbers, options.system_formats ? platform::SystemFormats() : platform::IsoFormats()};
}

view::Request StyledRequest(const ExportOptions& options) {
  view::Request request = options.request;
  request.style = StyleOf(options);
  return request;
}

std::optional<std::string> CheckOptions(const ExportOptions& o) {
  const view::Request& r = o.request;
  const bool several = !o.keys.empty();
  if (o.sqlite) {
    if (!o.all) return "--format sqlite writes the whole installation: --all --out FILE.db";
    if (o.out_dir.empty()) return "--format sqlite needs --out FILE.db";
    if (o.request.count != 1 || o.request.period || o.request.adjust) {
      return "--format sqlite writes the stored series: no --count, --period or --adjust";
    }
    if (o.watch_seconds != 0 || !o.output_file.empty() || o.layout == Layout::kData) {
      return "--format sqlite takes --out FILE.db and --kinds only";
    }
    return std::nullopt;
  }
  if (!o.tables.empty()) return "--kinds chooses the tables of --format sqlite";
  if (IsDataLayout(o)) {
    if (o.system_formats) return "--layout data writes ISO dates and '.': no --system-formats";
    if (o.numbers == platform::NumberStyle::kExact) {
      return "--layout data writes the short numbers the Python module reads: no --numbers exact";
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
    if (several && o.out_dir.empty() && !IsDataLayout(o)) {
      return "several keys need --out DIR (one file per stock) or --layout data (one table with "
             "a key column)";
    }
  }
  if (!o.output_file.empty() && !o.out_dir.empty()) {
    return "-o FILE names the one output file, --out DIR a folder of files: not both";
  }
  // The stock hands out no daily series for a count below 1; the caller must ask for at least
  // one day. (Minute counts below 1 select the 5-minute series, as in the viewer.)
  if (!o.stocks && r.kind == Kind::kDay && r.count < 1) {
    return "day needs a --count of at least 1";
  }
  const bool bars = !o.stocks && view::IsBarKind(r.kind);
  if (r.period) {
    if (o.stocks || r.kind != Kind::kDay) return "--period works with the kind day only";
    if (r.count != 1) return "--period groups daily bars by the calendar and takes no --count";
  }
  // A plain --adjust beside other kinds has always been ignored; a direction asks for bars.
  if (r.direction == data::AdjustMode::kBackward && !bars) {
    return "--adjust=backward works with the kinds day and minute only";
  }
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
