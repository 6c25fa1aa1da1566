// vavazav._core: the data layer for Python. The package vavazav (python/vavazav/__init__.py)
// turns what these functions return into DataFrames.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/catalog/zong_li.h"
#include "data/ivek.h"
#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/float_widening.h"
#include "platform/messages.h"
#include "platform/registry.h"
#include "platform/shortest_decimal.h"
#include "platform/text.h"
#include "python/src/series_request.h"
#include "view/stock_listing.h"

namespace py = pybind11;

namespace vavazav::python {

namespace {

// The data layer runs on one thread at a time; every stock of a catalog shares its streams and
// its ex-rights switch, so one lock guards the whole catalog. It is taken with the GIL released.
using Lock = std::shared_ptr<std::mutex>;
using platform::WidenShortest;

// Discovery's messages ("无Korvel路径", "无市场") become the text of the error open() raises.
class CollectingSink : public platform::MessageSink {
 public:
  void ShowMessage(const std::string& text) override {
    if (!text_.empty()) text_ += "; ";
    text_ += text;
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Texts from the files (codes) may hold any bytes; they reach Python without raising.
py::str FileText(const std::string& bytes) {
  PyObject* text =
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "surrogateescape");
  if (!text) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(text);
}

// A column of doubles or integers handed to numpy without a copy.
template <typename T>
py::array_t<T> ToArray(std::vector<T>&& values) {
  auto* owned = new std::vector<T>(std::move(values));
  py::capsule free(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>({static_cast<py::ssize_t>(owned->size())}, {sizeof(T)}, owned->data(),
                        free);
}

// Named columns in order, filled without the GIL and turned into numpy arrays with it. Deques:
// a column's reference stays valid while later columns are added.
struct Columns {
  std::deque<std::pair<std::string, std::vector<double>>> floats;
  std::deque<std::pair<std::string, std::vector<int64_t>>> integers;
  std::deque<std::pair<std::string, std::vector<uint8_t>>> flags;
  std::vector<std::string> order;

  template <typename T>
  static std::vector<T>& Add(std::deque<std::pair<std::string, std::vector<T>>>& to,
                             std::vector<std::string>& order, const std::string& name, size_t n) {
    order.push_back(name);
    to.emplace_back(name, std::vector<T>());
    to.back().second.reserve(n);
    return to.back().second;
  }
  std::vector<double>& Float(const std::string& name, size_t n) {
    return Add(floats, order, name, n);
  }
  std::vector<int64_t>& Integer(const std::string& name, size_t n) {
    return Add(integers, order, name, n);
  }
  std::vector<uint8_t>& Flag(const std::string& name, size_t n) {
    return Add(flags, order, name, n);
  }

  // (names in order, {name: array}); flags as numpy bool.
  py::tuple ToPython() {
    py::dict arrays;
    for (auto& [name, v] : floats) arrays[py::str(name)] = ToArray(std::move(v));
    for (auto& [name, v] : integers) arrays[py::str(name)] = ToArray(std::move(v));
    for (auto& [name, v] : flags)
      arrays[py::str(name)] = ToArray(std::move(v)).attr("astype")("bool");
    return py::make_tuple(order, arrays);
  }
};

std::string LevelName(const char* stem, int level) {
  return std::string(stem) + "_" + std::to_string(level);
}

int64_t DateNumber(const std::string& text) {
  int64_t value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() ? value : 0;
}

// One bar of bars_numpy: datetime64[s] and six float64, 56 bytes without padding.
struct BarRow {
  int64_t time;
  double open, high, low, close, volume, amount;
};
static_assert(sizeof(BarRow) == 56);

class Stock {
 public:
  Stock(std::shared_ptr<data::IGuPiao> stock, std::string market, Lock lock)
      : stock_(std::move(stock)), market_(std::move(market)), lock_(std::move(lock)) {
    std::lock_guard guard(*lock_);
    code_ = stock_->GetCode();
    name_ = stock_->GetName();
  }

  py::str Code() const { return FileText(code_); }
  const std::string& Name() const { return name_; }
  const std::string& Market() const { return market_; }

  // The bars of a request, oldest first, converted once into their final rows.
  std::vector<BarRow> LoadBars(const BarRequest& request) {
    py::gil_scoped_release released;
    std::lock_guard guard(*lock_);
    std::shared_ptr<data::Imin> series = SelectSeries(*stock_, request);
    std::vector<BarRow> rows;
    if (!series) return rows;
    data::Imin& s = *series;
    const int32_t n = s.GetCount();
    rows.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    for (int32_t i = 1; i <= n; ++i) {
      rows.push_back({s.GetTime(i), WidenShortest(s.GetOpen(i)), WidenShortest(s.GetHigh(i)),
                      WidenShortest(s.GetLow(i)), WidenShortest(s.GetClose(i)),
                      WidenShortest(s.GetVolume(i)), WidenShortest(s.GetAmount(i))});
    }
    return rows;
  }

  py::array BarsArray(const BarRequest& request) {
    std::vector<BarRow> rows = LoadBars(request);
    py::list fields;
    for (const char* name : {"open", "high", "low", "close", "volume", "amount"}) {
      fields.append(py::make_tuple(name, "f8"));
    }
    fields.insert(0, py::make_tuple("time", "M8[s]"));
    const auto dtype =
        py::reinterpret_borrow<py::dtype>(py::module_::import("numpy").attr("dtype")(fields));
    auto* owned = new std::vector<BarRow>(std::move(rows));
    py::capsule free(owned, [](void* p) { delete static_cast<std::vector<BarRow>*>(p); });
    return py::array(dtype, {static_cast<py::ssize_t>(owned->size())},
                     {static_cast<py::ssize_t>(sizeof(BarRow))}, owned->data(), free);
  }

  py::tuple Ticks() {
    Columns c;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(*lock_);
      std::shared_ptr<data::IFenBi> ticks = stock_->GetFenBi();
      const int32_t count = ticks ? ticks->GetCount() : 0;
      const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
      auto& time = c.Integer("time", n);
      auto& trade_count = c.Integer("trade_count", n);
      auto& price = c.Float("price", n);
      auto& current_volume = c.Float("current_volume", n);
      auto& is_buy = c.Flag("is_buy", n);
      using Getter = float (data::IFenBi::*)(int32_t);
      using F = data::IFenBi;
      const std::pair<const char*, std::array<Getter, 5>> levels[] = {
          {"ask_price",
           {&F::GetAskPrice1, &F::GetAskPrice2, &F::GetAskPrice3, &F::GetAskPrice4,
            &F::GetAskPrice5}},
          {"bid_price",
           {&F::GetBidPrice1, &F::GetBidPrice2, &F::GetBidPrice3, &F::GetBidPrice4,
            &F::GetBidPrice5}},
          {"ask_volume",
           {&F::GetAskVolume1, &F::GetAskVolume2, &F::GetAskVolume3, &F::GetAskVolume4,
            &F::GetAskVolume5}},
          {"bid_volume",
           {&F::GetBidVolume1, &F::GetBidVolume2, &F::GetBidVolume3, &F::GetBidVolume4,
            &F::GetBidVolume5}},
      };
      std::vector<std::pair<std::vector<double>*, Getter>> figures;
      for (const auto& [stem, getters] : levels) {
        for (int k = 0; k < 5; ++k)
          figures.emplace_back(&c.Float(LevelName(stem, k + 1), n), getters[k]);
      }
      figures.emplace_back(&c.Float("volume", n), &F::GetVolume);
      figures.emplace_back(&c.Float("amount", n), &F::GetAmount);
      for (int32_t i = 1; i <= count; ++i) {
        F& t = *ticks;
        time.push_back(t.GetTime(i));
        trade_count.push_back(t.GetTradeCount(i));
        price.push_back(WidenShortest(t.GetPrice(i)));
        current_volume.push_back(WidenShortest(t.GetCurrentVolume(i)));
        is_buy.push_back(t.IsBuy(i) ? 1 : 0);
        for (const auto& [column, get] : figures) column->push_back(WidenShortest((t.*get)(i)));
      }
    }
    return c.ToPython();
  }

  // The latest quote, read afresh: {name: value}.
  py::dict Quote() {
    using Q = data::Ihq0;
    using Getter = float (Q::*)();
    struct Figure {
      std::string name;
      Getter get;
    };
    static const std::vector<Figure> kFigures = [] {
      std::vector<Figure> f = {
          {"close", &Q::GetClose}, {"open", &Q::GetOpen}, {"current_volume", &Q::GetCurrentVolume}};
      const std::pair<const char*, std::array<Getter, 5>> levels[] = {
          {"ask_price",
           {&Q::GetAskPrice1, &Q::GetAskPrice2, &Q::GetAskPrice3, &Q::GetAskPrice4,
            &Q::GetAskPrice5}},
          {"bid_price",
           {&Q::GetBidPrice1, &Q::GetBidPrice2, &Q::GetBidPrice3, &Q::GetBidPrice4,
            &Q::GetBidPrice5}},
          {"ask_volume",
           {&Q::GetAskVolume1, &Q::GetAskVolume2, &Q::GetAskVolume3, &Q::GetAskVolume4,
            &Q::GetAskVolume5}},
          {"bid_volume",
           {&Q::GetBidVolume1, &Q::GetBidVolume2, &Q::GetBidVolume3, &Q::GetBidVolume4,
            &Q::GetBidVolume5}},
      };
      for (const auto& [stem, getters] : levels) {
        for (int k = 0; k < 5; ++k) f.push_back({LevelName(stem, k + 1), getters[k]});
      }
      const Figure rest[] = {{"volume", &Q::GetVolume},
                             {"amount", &Q::GetAmount},
                             {"high", &Q::GetHigh},
                             {"low", &Q::GetLow},
                             {"inside_volume", &Q::GetInsideVolume},
                             {"outside_volume", &Q::GetOutsideVolume},
                             {"limit_up", &Q::GetLimitUp},
                             {"limit_down", &Q::GetLimitDown},
                             {"prev_close", &Q::GetPrevClose}};
      f.insert(f.end(), std::begin(rest), std::end(rest));
      return f;
    }();
    int64_t time = 0;
    int64_t precision = 0;
    int64_t trade_count = 0;
    std::vector<double> values;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(*lock_);
      std::shared_ptr<Q> quote = stock_->GetHq0();
      if (quote) {
        quote->Refresh();
        time = quote->GetTime();
        precision = quote->GetPrecision();
        trade_count = quote->GetTradeCount();
        for (const Figure& f : kFigures) values.push_back(WidenShortest(((*quote).*f.get)()));
      }
    }
    py::dict out;
    if (values.empty()) return out;
    out["time"] = time;
    out["precision"] = precision;
    for (size_t k = 0; k < kFigures.size(); ++k) out[py::str(kFigures[k].name)] = values[k];
    out["trade_count"] = trade_count;
    return out;
  }

  py::tuple ExRights() {
    Columns c;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(*lock_);
      std::shared_ptr<data::IChuQuan> records = stock_->GetChuQuan();
      const int32_t count = records ? records->GetCount() : 0;
      const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
      auto& date = c.Integer("date", n);
      auto& bonus = c.Float("bonus_ratio", n);
      auto& rights = c.Float("rights_ratio", n);
      auto& rights_price = c.Float("rights_price", n);
      auto& dividend = c.Float("dividend", n);
      for (int32_t r = 1; r <= count; ++r) {
        records->SelectRecord(r);
        date.push_back(records->GetDate());
        bonus.push_back(WidenShortest(records->GetBonusRatio()));
        rights.push_back(WidenShortest(records->GetRightsRatio()));
        rights_price.push_back(WidenShortest(records->GetRightsPrice()));
        dividend.push_back(WidenShortest(records->GetDividend()));
      }
    }
    return c.ToPython();
  }

  // The financial block: {name: value}, the three dates as the stored integers.
  py::dict Finance(const std::vector<std::string>& figure_names) {
    using C = data::Icw0;
    static const std::array<float (C::*)(), 48> kFigures = {&C::GetEarningsPerShare,
                                                            &C::GetNetAssetsPerShare,
                                                            &C::GetReturnOnEquity,
                                                            &C::GetOperatingCashPerShare,
                                                            &C::GetReservePerShare,
                                                            &C::GetUndistributedPerShare,
                                                            &C::GetEquityRatio,
                                                            &C::GetNetProfitGrowth,
                                                            &C::GetMainRevenueGrowth,
                                                            &C::GetGrossMargin,
                                                            &C::GetAdjustedNetAssetsPerShare,
                                                            &C::GetTotalAssets,
                                                            &C::GetCurrentAssets,
                                                            &C::GetFixedAssets,
                                                            &C::GetIntangibleAssets,
                                                            &C::GetCurrentLiabilities,
                                                            &C::GetLongTermLiabilities,
                                                            &C::GetTotalLiabilities,
                                                            &C::GetShareholdersEquity,
                                                            &C::GetCapitalReserve,
                                                            &C::GetOperatingCashFlow,
                                                            &C::GetInvestingCashFlow,
                                                            &C::GetFinancingCashFlow,
                                                            &C::GetCashIncrease,
                                                            &C::GetMainRevenue,
                                                            &C::GetMainProfit,
                                                            &C::GetOperatingProfit,
                                                            &C::GetInvestmentIncome,
                                                            &C::GetNonOperatingBalance,
                                                            &C::GetTotalProfit,
                                                            &C::GetNetProfit,
                                                            &C::GetUndistributedProfit,
                                                            &C::GetTotalShares,
                                                            &C::GetUnrestrictedShares,
                                                            &C::GetAShares,
                                                            &C::GetBShares,
                                                            &C::GetOverseasListedShares,
                                                            &C::GetOtherTradableShares,
                                                            &C::GetRestrictedShares,
                                                            &C::GetStateShares,
                                                            &C::GetStateLegalPersonShares,
                                                            &C::GetDomesticLegalPersonShares,
                                                            &C::GetDomesticNaturalPersonShares,
                                                            &C::GetOtherPromoterShares,
                                                            &C::GetRaisedLegalPersonShares,
                                                            &C::GetForeignLegalPersonShares,
                                                            &C::GetForeignNaturalPersonShares,
                                                            &C::GetPreferredOrOtherShares};
    if (figure_names.size() != kFigures.size())
      throw std::logic_error("finance: 48 names expected");
    std::array<int64_t, 3> dates{};
    std::vector<double> values;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(*lock_);
      std::shared_ptr<C> finance = stock_->GetCw0();
      if (finance) {
        dates = {DateNumber(finance->GetReportDateText()), DateNumber(finance->GetUpdateDateText()),
                 DateNumber(finance->GetListingDateText())};
        for (auto get : kFigures) values.push_back(WidenShortest(((*finance).*get)()));
      }
    }
    py::dict out;
    if (values.empty()) return out;
    out["report_date"] = dates[0];
    out["update_date"] = dates[1];
    out["listing_date"] = dates[2];
    for (size_t k = 0; k < values.size(); ++k) out[py::str(figure_names[k])] = values[k];
    return out;
  }

 private:
  std::shared_ptr<data::IGuPiao> stock_;
  std::string market_;
  Lock lock_;
  std::string code_;
  std::string name_;
};

class Catalog {
 public:
  // Over the registry file given (Wine layout: the file's folder holds dosdevices/), or the
  // platform's registry as the viewer reads it.
  explicit Catalog(const std::optional<std::string>& registry_file)
      : lock_(std::make_shared<std::mutex>()) {
    auto sink = std::make_shared<CollectingSink>();
    platform::Environment env;
    if (registry_file) {
      env.registry = platform::LoadRegistryFile(*registry_file);
      const std::filesystem::path folder =
          std::filesystem::absolute(std::filesystem::path(*registry_file)).parent_path();
      env.files = platform::MakeNativeFileSystem(folder.string());
    } else {
      env = platform::DefaultEnvironment();
    }
    env.messages = sink;
    py::gil_scoped_release released;
    root_ = std::make_shared<data::catalog::TZongLi>(env);
    // Discovery shows a message exactly when it fails.
    if (!sink->text().empty() && root_->GetMarketCount() == 0) throw platform::Error(sink->text());
  }

  py::list Markets() {
    std::vector<std::string> names;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(*lock_);
      for (int32_t m = 0; m < root_->GetMarketCount(); ++m) {
        if (auto market = root_->GetMarket(m)) names.push_back(market->GetName());
      }
    }
    py::list out;
    for (const std::string& name : names) out.append(FileText(name));
    return out;
  }

  std::string InstPath() {
    std::lock_guard guard(*lock_);
    return root_->GetInstPath();
  }

  // (market, slot, code, name) columns of every stock.
  py::tuple Listing() {
    std::vector<std::string> markets;
    std::vector<int64_t> slots;
    std::vector<std::string> codes;
    std::vector<std::string> names;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(*lock_);
      // As the exporter's listing: a stock whose code is empty is left out.
      view::ForEachListedStock(*root_, [&](const std::string& market, int32_t slot,
                                           const std::string& code, data::IGuPiao& stock) {
        markets.push_back(market);
        slots.push_back(slot);
        codes.push_back(code);
        names.push_back(stock.GetName());
      });
    }
    py::list market_list(markets.size());
    py::list code_list(codes.size());
    py::list name_list(names.size());
    // One str per market name, shared by its rows.
    py::dict interned;
    for (size_t i = 0; i < markets.size(); ++i) {
      py::str key = FileText(markets[i]);
      if (!interned.contains(key)) interned[key] = key;
      market_list[i] = interned[key];
      code_list[i] = FileText(codes[i]);
      name_list[i] = py::str(names[i]);
    }
    return py::make_tuple(market_list, ToArray(std::move(slots)), code_list, name_list);
  }

  std::optional<Stock> Find(const std::string& key) {
    std::shared_ptr<data::IGuPiao> stock;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(*lock_);
      stock = root_->FindStock(key);
    }
    if (!stock) return std::nullopt;
    return Stock(stock, platform::UpperAZ(platform::Trim(key).substr(0, 2)), lock_);
  }

 private:
  Lock lock_;
  std::shared_ptr<data::IZongLi> root_;
};

BarRequest MakeRequest(const std::string& kind, const std::optional<std::string>& period,
                       int32_t count, const std::optional<std::string>& adjust) {
  BarRequest r;
  if (kind == "day") {
    r.kind = BarKind::kDay;
  } else if (kind == "minute") {
    r.kind = BarKind::kMinute;
  } else {
    throw py::value_error("kind is \"day\" or \"minute\", not \"" + kind + "\"");
  }
  if (count < 1) throw py::value_error("count must be at least 1, not " + std::to_string(count));
  r.count = count;
  if (period && *period != kind) {
    if (r.kind != BarKind::kDay) {
      throw py::value_error("period=\"" + *period + "\" works with daily bars only");
    }
    if (count != 1) {
      throw py::value_error("period=\"" + *period +
                            "\" takes no count; calendar bars are whole periods");
    }
    if (*period == "week") {
      r.period = Period::kWeek;
    } else if (*period == "month") {
      r.period = Period::kMonth;
    } else if (*period == "quarter") {
      r.period = Period::kQuarter;
    } else if (*period == "year") {
      r.period = Period::kYear;
    } else {
      throw py::value_error(
          "period is \"day\", \"week\", \"month\", \"quarter\" or \"year\", not \"" + *period +
          "\"");
    }
  }
  if (!adjust) {
    r.adjust = Adjust::kNone;
  } else if (*adjust == "forward") {
    r.adjust = Adjust::kForward;
  } else if (*adjust == "backward") {
    r.adjust = Adjust::kBackward;
  } else {
    throw py::value_error("adjust is \"forward\", \"backward\" or None, not \"" + *adjust + "\"");
  }
  return r;
}

}  // namespace
}  // namespace vavazav::python

PYBIND11_MODULE(_core, m) {
  using namespace vavazav::python;
  m.doc() = "The vavazav data layer; use the package vavazav, which builds DataFrames from it.";

  static py::exception<vavazav::platform::Error> data_error(m, "DataError");
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const vavazav::platform::Error& e) {
      data_error(e.what());
    }
  });

  py::class_<Stock>(m, "Stock")
      .def_property_readonly("code", &Stock::Code)
      .def_property_readonly("name", &Stock::Name)
      .def_property_readonly("market", &Stock::Market)
      .def(
          "bars",
          [](Stock& s, const std::string& kind, const std::optional<std::string>& period,
             int32_t count, const std::optional<std::string>& adjust) {
            return s.BarsArray(MakeRequest(kind, period, count, adjust));
          },
          py::arg("kind"), py::arg("period"), py::arg("count"), py::arg("adjust"))
      .def("ticks", &Stock::Ticks)
      .def("quote", &Stock::Quote)
      .def("exrights", &Stock::ExRights)
      .def("finance", &Stock::Finance);

  py::class_<Catalog>(m, "Catalog")
      .def(py::init<const std::optional<std::string>&>(), py::arg("registry"))
      .def("markets", &Catalog::Markets)
      .def("inst_path", &Catalog::InstPath)
      .def("listing", &Catalog::Listing)
      .def("find", &Catalog::Find, py::arg("key"));

  // For the package's tests only; not part of its interface.
  py::module_ testing = m.def_submodule("_testing", "Checks of the module's tests");
  testing.def("widen_shortest", &WidenShortest, "float32 to float64 through the shortest text");
  testing.def(
      "count_widening_mismatches",
      [](uint64_t first, uint64_t last, uint64_t step) {
        py::gil_scoped_release released;
        uint64_t mismatches = 0;
        for (uint64_t b = first; b <= last; b += step) {
          const float f = std::bit_cast<float>(static_cast<uint32_t>(b));
          if (f != f || f == 0) continue;  // NaN payloads and the sign of -0 have no text
          char text[vavazav::platform::kShortestDecimalRoom];
          char* end = vavazav::platform::WriteShortestDecimal(text, f, '.');
          double written = 0;
          std::from_chars(text, end, written);
          if (std::bit_cast<uint64_t>(WidenShortest(f)) != std::bit_cast<uint64_t>(written))
            ++mismatches;
        }
        return mismatches;
      },
      "bit patterns first..last by step where the module's value and the CSV's short text "
      "disagree");
}
