// vavazav._core: the data layer for Python. The package vavazav (python/vavazav/__init__.py)
// turns what these functions return into DataFrames.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <array>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "data/catalog/stock_key.h"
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
#include "view/columns.h"
#include "view/request.h"
#include "view/stock_listing.h"
#include "view/unchanged_read.h"
#include "view/vocabulary.h"

namespace py = pybind11;

namespace vavazav::python {

namespace {

// The data layer runs on one thread at a time; every stock of a catalog shares its streams and
// its ex-rights switch, so one lock (Root's) guards the whole catalog. It is taken with the GIL
// released.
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

// The style the module reads tables in: its values are typed, the texts (the dividends'
// description) in the short style, as the exporter writes them.
const platform::TextStyle kStyle{platform::NumberStyle::kShort, platform::IsoFormats()};

// The data columns of a table as (names in order, {name: array}): float32 values widened through
// their shortest text, integers, dates and times (int64 seconds) as int64, Booleans as bool,
// doubles as they are, texts as str. Called with the GIL.
py::tuple TableToPython(view::Table& table) {
  py::list names;
  py::dict arrays;
  for (view::TableColumn& c : table.columns) {
    if (!c.IsData()) continue;
    py::str name(c.name);
    names.append(name);
    switch (c.type) {
      case view::ColumnType::kFloat32: {
        std::vector<double> widened;
        widened.reserve(c.floats.size());
        for (const float v : c.floats) widened.push_back(WidenShortest(v));
        arrays[name] = ToArray(std::move(widened));
        break;
      }
      case view::ColumnType::kDouble:
        arrays[name] = ToArray(std::move(c.doubles));
        break;
      case view::ColumnType::kText: {
        py::list texts;
        for (const std::string& t : c.texts) texts.append(FileText(t));
        arrays[name] = py::module_::import("numpy").attr("array")(texts, "object");
        break;
      }
      case view::ColumnType::kBool:
        arrays[name] = ToArray(std::move(c.ints)).attr("astype")("bool");
        break;
      default:
        arrays[name] = ToArray(std::move(c.ints));
        break;
    }
  }
  return py::make_tuple(names, arrays);
}

// The data columns of a kind's definitions: [(name, header, type name)].
template <typename Defs>
py::list DefinitionList(const Defs& defs) {
  py::list out;
  for (const auto& d : defs) {
    if (d.name != nullptr) {
      out.append(py::make_tuple(d.name, d.header, std::string(view::ColumnTypeName(d.type))));
    }
  }
  return out;
}

py::list ColumnsOf(const std::string& kind) {
  if (kind == "bars") return DefinitionList(view::kBarColumns);
  if (kind == "ticks") return DefinitionList(view::kTickColumns);
  if (kind == "quote") return DefinitionList(view::kQuoteColumns);
  if (kind == "exrights") return DefinitionList(view::kExRightsColumns);
  if (kind == "finance") return DefinitionList(view::kFinanceColumns);
  if (kind == "dividends") return DefinitionList(view::kDividendColumns);
  throw py::value_error("no columns of \"" + kind + "\"");
}

// One bar of bars_numpy: datetime64[s] and six float64, 56 bytes without padding.
struct BarRow {
  int64_t time;
  double open, high, low, close, volume, amount;
};
static_assert(sizeof(BarRow) == 56);

// A catalog's root and the lock that guards it; shared by the catalog and every stock taken
// from it, so that a stock outlives its catalog and still finds itself in the list as it is.
struct Root {
  std::mutex mutex;
  std::shared_ptr<data::IZongLi> catalog;
};

class Stock {
 public:
  Stock(std::string key, std::shared_ptr<data::IGuPiao> stock, std::string market,
        std::shared_ptr<Root> root)
      : key_(std::move(key)), market_(std::move(market)), root_(std::move(root)) {
    std::lock_guard guard(root_->mutex);
    code_ = stock->GetCode();
    name_ = stock->GetName();
  }

  py::str Code() const { return FileText(code_); }
  const std::string& Name() const { return name_; }
  const std::string& Market() const { return market_; }

  // The bars of a request, oldest first, converted once into their final rows.
  std::vector<BarRow> LoadBars(const view::Request& request) {
    std::vector<BarRow> rows;
    ReadSettled(
        [&](data::IGuPiao& stock) {
          rows.clear();
          std::shared_ptr<data::Imin> series = view::SeriesOf(stock, request);
          if (!series) return;
          data::Imin& s = *series;
          const int32_t n = s.GetCount();
          rows.reserve(n > 0 ? static_cast<size_t>(n) : 0);
          // Grouped bars keep their volume and amount as double sums, as the exporter writes
          // them.
          const bool sums = s.HasSums();
          for (int32_t i = 1; i <= n; ++i) {
            rows.push_back({s.GetTime(i), WidenShortest(s.GetOpen(i)), WidenShortest(s.GetHigh(i)),
                            WidenShortest(s.GetLow(i)), WidenShortest(s.GetClose(i)),
                            sums ? s.GetVolumeSum(i) : WidenShortest(s.GetVolume(i)),
                            sums ? s.GetAmountSum(i) : WidenShortest(s.GetAmount(i))});
          }
        },
        [] {}, view::ReadsStockBlock(request));
    return rows;
  }

  py::array BarsArray(const view::Request& request) {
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

  // A kind's typed table (view::Tabulate over this stock) as (names, {name: array}).
  py::tuple TableOf(view::Kind kind) {
    py::tuple columns;
    ReadTable(kind, columns, nullptr);
    return columns;
  }

  // A one-row table as {name: value}, empty when the stock has no reader.
  static py::dict FirstRow(const py::tuple& columns) {
    py::dict out;
    const py::dict arrays = columns[1];
    for (const py::handle name : py::list(columns[0])) {
      py::object values = arrays[name];
      if (py::len(values) == 0) return py::dict();
      out[name] = values.attr("__getitem__")(0).attr("item")();
    }
    return out;
  }

  py::dict RowOf(view::Kind kind) { return FirstRow(TableOf(kind)); }

  // The latest quote, read afresh: the grid's columns and the trade count, which the grid does
  // not show, from the same read.
  py::dict Quote() {
    py::tuple columns;
    int64_t trade_count = 0;
    ReadTable(view::Kind::kQuote, columns, [&](data::IGuPiao& stock) {
      if (const std::shared_ptr<data::Ihq0> quote = stock.GetHq0()) {
        trade_count = quote->GetTradeCount();
      }
    });
    py::dict out = FirstRow(columns);
    if (out.empty()) return out;
    out["trade_count"] = trade_count;
    return out;
  }

 private:
  // view::Tabulate of `kind` (and `more` over the same stock, when given), turned into
  // (names, {name: array}) before the list is asked whether it changed.
  void ReadTable(view::Kind kind, py::tuple& columns,
                 const std::function<void(data::IGuPiao&)>& more) {
    view::Table table;
    view::Request request;
    request.kind = kind;
    request.key = market_ + code_;
    request.style = kStyle;
    ReadSettled(
        [&](data::IGuPiao& stock) {
          table = view::Table();
          view::Tabulate(stock, request, table);
          if (more) more(stock);
        },
        [&] { columns = TableToPython(table); }, view::ReadsStockBlock(request));
  }

  // Runs `read` over the stock the key finds in the list as it is now (under the lock, the GIL
  // released), then `convert` (with the GIL), and only then asks whether the stock list changed
  // meanwhile: read again when it did (view::ReadUnchanged), DataError "data changed while
  // reading" when it kept changing or the stock has left the list. A stock taken
  // before a rearrangement so follows its key to its new slot. `stock_block`: the read takes
  // the stock's per-stock block, asked again once the list is view::kSlotSettle old.
  void ReadSettled(const std::function<void(data::IGuPiao&)>& read,
                   const std::function<void()>& convert, bool stock_block) {
    std::shared_ptr<data::IGuPiao> used;
    view::UnchangedRead how;
    how.read = [&] {
      {
        py::gil_scoped_release released;
        std::lock_guard guard(root_->mutex);
        used = root_->catalog->FindStock(key_);
        if (!used) return false;
        read(*used);
      }
      convert();
      return true;
    };
    // Another thread's read may have loaded the list again meanwhile: then the key finds
    // another stock object, which is a change too.
    how.changed = [&] {
      py::gil_scoped_release released;
      std::lock_guard guard(root_->mutex);
      return root_->catalog->StockListChanged() || root_->catalog->FindStock(key_) != used;
    };
    how.wait = [](std::chrono::milliseconds span) {
      py::gil_scoped_release released;
      std::this_thread::sleep_for(span);
    };
    if (stock_block) {
      how.list_loaded = [&] {
        py::gil_scoped_release released;
        std::lock_guard guard(root_->mutex);
        return root_->catalog->StockListWrittenAt();
      };
    }
    view::ReadUnchangedOrThrow(how);
    // The stock was there when it was taken: a list that no longer holds it has changed.
    if (!used) {
      throw platform::DataChangedError("the stock list no longer holds " + key_);
    }
  }

  std::string key_;
  std::string market_;
  std::shared_ptr<Root> root_;
  std::string code_;
  std::string name_;
};

class Catalog {
 public:
  // Over the registry file given (Wine layout: the file's folder holds dosdevices/), or the
  // platform's registry as the viewer reads it.
  explicit Catalog(const std::optional<std::string>& registry_file)
      : root_(std::make_shared<Root>()) {
    auto sink = std::make_shared<CollectingSink>();
    platform::Environment env;
    if (registry_file) {
      env.registry = platform::LoadRegistryFile(*registry_file);
      const std::filesystem::path folder =
          std::filesystem::absolute(std::filesystem::path(*registry_file)).parent_path();
      env.files = platform::MakeNativeFileSystem(folder.string());
    } else {
      env = platform::NativeEnvironment();
    }
    env.messages = sink;
    env_ = env;
    py::gil_scoped_release released;
    root_->catalog = std::make_shared<data::catalog::TZongLi>(env);
    // Discovery shows a message exactly when it fails.
    if (!sink->text().empty() && root_->catalog->GetMarketCount() == 0) {
      throw platform::Error(sink->text());
    }
  }

  py::list Markets() {
    std::vector<std::string> names;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(root_->mutex);
      data::IZongLi& catalog = *root_->catalog;
      for (int32_t m = 0; m < catalog.GetMarketCount(); ++m) {
        if (auto market = catalog.GetMarket(m)) names.push_back(market->GetName());
      }
    }
    py::list out;
    for (const std::string& name : names) out.append(FileText(name));
    return out;
  }

  std::string InstPath() {
    std::lock_guard guard(root_->mutex);
    return root_->catalog->GetInstPath();
  }

  // (market, slot, code, name) columns of every stock.
  py::tuple Listing() {
    std::vector<std::string> markets;
    std::vector<int64_t> slots;
    std::vector<std::string> codes;
    std::vector<std::string> names;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(root_->mutex);
      // As the exporter's listing: a stock whose code is empty is left out; a list that changed
      // while it was listed (a slot caught between two writes may show a code twice) is listed
      // again over a fresh load, else DataError "data changed while reading".
      view::UnchangedRead how;
      how.read = [&] {
        markets.clear();
        slots.clear();
        codes.clear();
        names.clear();
        view::ForEachListedStock(
            *root_->catalog, [&](const std::string& market, int32_t slot, const std::string& code,
                                 data::IGuPiao& stock) {
              markets.push_back(market);
              slots.push_back(slot);
              codes.push_back(code);
              names.push_back(stock.GetName());
            });
        return true;
      };
      how.changed = [&] { return root_->catalog->StockListChanged(); };
      how.wait = [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
      how.renew = [&] { root_->catalog = std::make_shared<data::catalog::TZongLi>(env_); };
      how.list_loaded = [&] { return root_->catalog->StockListWrittenAt(); };
      view::ReadUnchangedOrThrow(how);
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
      std::lock_guard guard(root_->mutex);
      stock = root_->catalog->FindStock(key);
      if (!stock) {
        // A stock list caught between two writes of the other application may miss a stock for
        // microseconds, with no sign of change yet: looked at once more before KeyError.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stock = root_->catalog->FindStock(key);
      }
    }
    if (!stock) return std::nullopt;
    const std::string market = data::catalog::SplitStockKey(key).market;
    return Stock(key, stock, market, root_);
  }

  // The stocks a key in any form users write names ("SZ000001", "000001.SZ", a bare code):
  // one, none, or one per market for a bare code that several have.
  std::vector<Stock> FindAll(const std::string& key) {
    std::vector<std::string> candidates;
    {
      py::gil_scoped_release released;
      std::lock_guard guard(root_->mutex);
      candidates = data::catalog::StockKeyCandidates(key, *root_->catalog);
    }
    std::vector<Stock> found;
    for (const std::string& candidate : candidates) {
      if (std::optional<Stock> stock = Find(candidate)) found.push_back(std::move(*stock));
    }
    return found;
  }

 private:
  std::shared_ptr<Root> root_;
  // What the catalog was made over: a listing that finds the list changed loads it afresh.
  platform::Environment env_;
};

// The request of s.bars(...) in the vocabulary's names (the package has checked the arguments
// and turned its spellings into these); a problem raises ValueError.
view::Request MakeRequest(const std::string& kind, const std::optional<std::string>& period,
                          int32_t count, const std::optional<std::string>& adjust) {
  view::Request r;
  const std::optional<view::Kind> k = view::KindFromName(kind);
  if (!k || !view::IsBarKind(*k)) {
    throw py::value_error("kind is \"day\" or \"minute\", not \"" + kind + "\"");
  }
  r.kind = *k;
  r.count = count;
  if (period && *period != kind) {
    r.period = view::PeriodFromName(*period);
    if (!r.period) {
      throw py::value_error(
          "period is \"day\", \"week\", \"month\", \"quarter\" or \"year\", not \"" + *period +
          "\"");
    }
  }
  if (adjust) {
    const std::optional<data::AdjustMode> direction = view::DirectionFromName(*adjust);
    if (!direction) {
      throw py::value_error("adjust is \"forward\", \"backward\" or None, not \"" + *adjust + "\"");
    }
    r.adjust = true;
    r.direction = *direction;
  }
  if (const auto problem = view::CheckBarRequest(r)) {
    switch (*problem) {
      case view::RequestProblem::kCountOutOfRange:
        throw py::value_error("count must be from " + std::to_string(view::kMinCount) + " to " +
                              std::to_string(view::kMaxCount) + ", not " + std::to_string(count));
      case view::RequestProblem::kPeriodNeedsDay:
        throw py::value_error("period=\"" + *period + "\" works with daily bars only");
      case view::RequestProblem::kPeriodTakesNoCount:
        throw py::value_error("period=\"" + *period +
                              "\" takes no count; calendar bars are whole periods");
    }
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
      .def("ticks", [](Stock& s) { return s.TableOf(vavazav::view::Kind::kTicks); })
      .def("quote", &Stock::Quote)
      .def("exrights", [](Stock& s) { return s.TableOf(vavazav::view::Kind::kExRights); })
      .def("finance", [](Stock& s) { return s.RowOf(vavazav::view::Kind::kFinance); })
      .def("dividends", [](Stock& s) { return s.TableOf(vavazav::view::Kind::kDividends); });

  // The data columns of each kind, from the tables the viewer's grids use: [(name, header,
  // type)] of "bars", "ticks", "quote", "exrights", "finance" or "dividends".
  m.def("columns", &ColumnsOf, py::arg("kind"));
  m.attr("MAX_COUNT") = vavazav::view::kMaxCount;

  py::class_<Catalog>(m, "Catalog")
      .def(py::init<const std::optional<std::string>&>(), py::arg("registry"))
      .def("markets", &Catalog::Markets)
      .def("inst_path", &Catalog::InstPath)
      .def("listing", &Catalog::Listing)
      .def("find", &Catalog::Find, py::arg("key"))
      .def("find_all", &Catalog::FindAll, py::arg("key"));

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
