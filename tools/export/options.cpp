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

std::optional<std::string> CheckOptions(const ExportOptions& o) {
  const view::Request& r = o.request;
  if (o.all) {
    if (o.stocks || !view::IsBarKind(r.kind))
      return "--all works with the kinds day and minute only";
    if (o.out_dir.empty()) return "--all needs --out DIR";
    if (!r.key.empty()) return "--all exports every stock and takes no KEY";
  } else {
    if (!o.out_dir.empty()) return "--out is used with --all only";
    if (o.stocks) {
      if (!r.key.empty()) return "stocks lists every stock and takes no KEY";
    } else if (r.key.empty()) {
      return "KEY is required (a market and a code, for example SZ000001)";
    }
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
    if (o.stocks || (r.kind != Kind::kQuote && r.kind != Kind::kTicks)) {
      return "--watch works with the kinds quote and ticks only";
    }
    if (o.watch_seconds < 1) return "--watch needs a number of seconds of at least 1";
  }
  return std::nullopt;
}

}  // namespace vavazav::tools
