// Speed of the exporter: formatting a bar grid (goal: 2 million bars per second or better on one
// core, Release), the direct formatter that --all uses, and a whole-market --all day export of
// 2 x 5,000 stocks with 1,500 daily bars each on one thread (goal: 2 million bars per second) and
// on four (goal: under 2.5 s), against a plain copy of the files it wrote.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#ifdef __unix__
#include <unistd.h>
#endif

#include "data/ivek.h"
#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"
#include "tools/export/exporter.h"
#include "tools/export/table_format.h"
#include "view/presenters.h"
#include "view/request.h"
#include "view/string_grid.h"

namespace {

using vavazav::tools::OutputFormat;

// Before a timed run that writes a gigabyte: the dirty pages of earlier runs go to the disk first,
// so that no run pays for the write-back of another.
void FlushEarlierWrites() {
#ifdef __unix__
  ::sync();
#endif
}

constexpr int kGridBars = 6400;      // the most daily bars a stock can hold
constexpr int kMarketStocks = 5000;  // per market, two markets
constexpr int kMarketDays = 1500;    // 10,000 x 1,500 bars: 7.5 M per day.dat, under its 8.4 M

// A bar grid as the presenter leaves it: header row, then one row per bar with texts of the
// usual lengths (FloatText of float32 prices gives up to 15 digits).
const vavazav::view::StringGrid& FilledBarGrid() {
  static const vavazav::view::StringGrid grid = [] {
    vavazav::view::StringGrid g;
    g.SetColCount(8);
    g.SetRowCount(kGridBars + 1);
    const char* headers[] = {"", "时间", "开盘", "最高", "最低", "收盘", "成交量", "成交额"};
    for (int c = 1; c < 8; ++c) g.SetCell(c, 0, headers[c]);
    for (int i = 1; i <= kGridBars; ++i) {
      const int row = kGridBars - i + 1;
      const float price = 10.0f + static_cast<float>(i % 97) * 0.01f;
      g.SetCell(0, row, vavazav::platform::IntText(i));
      g.SetCell(1, row,
                vavazav::platform::DateTimeText(
                    vavazav::platform::EpochToDateTime(1000000000 + i * 86400),
                    vavazav::platform::IsoFormats()));
      for (int c = 2; c <= 5; ++c) {
        g.SetCell(c, row, vavazav::platform::FloatText(price + 0.01f * static_cast<float>(c), {}));
      }
      g.SetCell(6, row, vavazav::platform::FloatText(123456.0f + static_cast<float>(i), {}));
      g.SetCell(7, row, vavazav::platform::FloatText(1234567.5f * price, {}));
    }
    return g;
  }();
  return grid;
}

void BM_FormatBarGrid(benchmark::State& state) {
  const OutputFormat format = state.range(0) == 0 ? OutputFormat::kCsv : OutputFormat::kTsv;
  const auto& grid = FilledBarGrid();
  std::string out;
  for (auto _ : state) {
    out.clear();
    vavazav::tools::AppendGrid(out, grid, format);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kGridBars);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
  state.SetLabel(format == OutputFormat::kCsv ? "csv, items = bars" : "tsv, items = bars");
}
BENCHMARK(BM_FormatBarGrid)->Arg(0)->Arg(1);

// Formatting and writing: the buffer goes to a file in one write, as the program does.
void BM_FormatAndWriteBarGrid(benchmark::State& state) {
  const auto& grid = FilledBarGrid();
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::string out;
  for (auto _ : state) {
    out.clear();
    vavazav::tools::AppendGrid(out, grid, OutputFormat::kCsv);
    std::fwrite(out.data(), 1, out.size(), sink);
    std::fflush(sink);
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * kGridBars);
  state.SetLabel("csv to /dev/null, items = bars");
}
BENCHMARK(BM_FormatAndWriteBarGrid);

// One stock of 6,400 daily bars, as the window's second presentation finds them.
const std::shared_ptr<vavazav::data::IZongLi>& OneStockCatalog() {
  static const vavazav::test::TempDir dir;
  static const std::shared_ptr<vavazav::data::IZongLi> catalog = [] {
    vavazav::test::StockData stock;
    stock.code = "000001";
    float price = 10.0f;
    for (int d = 0; d < kGridBars; ++d) {
      vavazav::test::BarData bar;
      price *= (d % 3 == 0) ? 1.011f : 0.995f;
      bar.time = 631152000 + d * 86400;
      bar.open = price;
      bar.high = price * 1.02f;
      bar.low = price * 0.98f;
      bar.close = price * 1.005f;
      bar.volume = 10000.0f + static_cast<float>(d);
      bar.amount = bar.volume * price;
      stock.day.push_back(bar);
    }
    vavazav::test::MarketData market;
    market.stocks = {stock};
    vavazav::test::Installation described;
    described.markets = {market};
    return vavazav::test::OpenCatalog(
        vavazav::test::WriteInstallation(described, dir.path() + "/prefix"));
  }();
  return catalog;
}

// The exporter's work for one stock once its bars are loaded, through the grid: the presenter's
// texts (FloatText, DateTimeText) into a fresh grid, the csv and the write.
void BM_PresentFormatWriteDay(benchmark::State& state) {
  const auto& catalog = OneStockCatalog();
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  vavazav::view::StringGrid grid;
  vavazav::view::PresentBars("SZ000001", grid, catalog, true, 1, false);  // loads the bars
  if (grid.RowCount() != kGridBars + 1) state.SkipWithError("the bars did not load");
  std::string out;
  for (auto _ : state) {
    vavazav::view::StringGrid fresh;  // one grid per stock
    vavazav::view::PresentBars("SZ000001", fresh, catalog, true, 1, false);
    out.clear();
    vavazav::tools::AppendGrid(out, fresh, OutputFormat::kCsv);
    std::fwrite(out.data(), 1, out.size(), sink);
    std::fflush(sink);
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * kGridBars);
  state.SetLabel("present + csv + write, items = bars");
}
BENCHMARK(BM_PresentFormatWriteDay);

// The same bytes as --all makes them: the bars into a typed table and from it into the output,
// no grid.
void BM_DirectFormatWriteDay(benchmark::State& state) {
  const auto& catalog = OneStockCatalog();
  std::FILE* sink = std::fopen("/dev/null", "wb");
  if (sink == nullptr) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  const std::shared_ptr<vavazav::data::IGuPiao> stock = catalog->FindStock("SZ000001");
  vavazav::view::Request request;
  request.kind = vavazav::view::Kind::kDay;
  request.key = "SZ000001";
  std::string out;
  vavazav::view::Table table;
  vavazav::view::Tabulate(*stock, request, table);  // loads the bars
  for (auto _ : state) {
    out.clear();
    vavazav::view::Tabulate(*stock, request, table);
    vavazav::tools::AppendTable(out, table, request.style, OutputFormat::kCsv);
    std::fwrite(out.data(), 1, out.size(), sink);
    std::fflush(sink);
  }
  std::fclose(sink);
  state.SetItemsProcessed(state.iterations() * kGridBars);
  state.SetLabel("table + csv + write, items = bars");
}
BENCHMARK(BM_DirectFormatWriteDay);

class NullConsole : public vavazav::tools::Console {
 public:
  void Out(std::string_view) override {}
  void Err(std::string_view text) override { last_err = std::string(text); }
  bool ErrIsTerminal() override { return false; }
  std::string last_err;
};

// Two markets of 5,000 stocks with 1,500 daily bars each, written once. Block numbers are int16,
// so one day.dat addresses at most 32767 blocks of 256 bars.
struct BigMarket {
  vavazav::test::TempDir dir;
  vavazav::test::WrittenInstallation installation;
  BigMarket() {
    vavazav::test::Installation described;
    for (const char* name : {"SH", "SZ"}) {
      vavazav::test::MarketData market;
      market.name = name;
      market.capacity = kMarketStocks + 120;
      market.stocks.resize(kMarketStocks);
      described.markets.push_back(std::move(market));
    }
    const int32_t first_day = 1262304000;  // 2010-01-01
    for (int s = 0; s < 2 * kMarketStocks; ++s) {
      auto& market = described.markets[static_cast<size_t>(s % 2)];
      auto& stock = market.stocks[static_cast<size_t>(s / 2)];
      char code[8];
      std::snprintf(code, sizeof code, "%06d", s + 1);
      stock.code = code;
      stock.name_gbk = "STOCK";
      stock.day.resize(kMarketDays);
      float price = 5.0f + static_cast<float>(s % 200);
      for (int d = 0; d < kMarketDays; ++d) {
        auto& bar = stock.day[static_cast<size_t>(d)];
        price *= (d % 3 == 0) ? 1.011f : 0.995f;
        bar.time = first_day + d * 86400;
        bar.open = price;
        bar.high = price * 1.02f;
        bar.low = price * 0.98f;
        bar.close = price * 1.005f;
        bar.volume = 10000.0f + static_cast<float>(d);
        bar.amount = bar.volume * price;
      }
    }
    installation = vavazav::test::WriteInstallation(described, dir.path() + "/prefix");
  }
};

BigMarket& TheBigMarket() {
  static BigMarket market;
  return market;
}

constexpr double kAllBars = 2.0 * kMarketStocks * kMarketDays;

// The whole run as a user starts it (catalog load, series, formatting, files) on
// state.range(0) threads (0: the program's default).
void BM_ExportAllDay(benchmark::State& state) {
  BigMarket& market = TheBigMarket();
  vavazav::tools::ExportOptions options;
  options.request.kind = vavazav::view::Kind::kDay;
  options.all = true;
  options.out_dir = market.dir.path() + "/export";
  options.threads = static_cast<int>(state.range(0));
  std::filesystem::remove_all(options.out_dir);  // every run writes new files
  FlushEarlierWrites();
  NullConsole console;
  for (auto _ : state) {
    const int status = vavazav::tools::RunExport(
        options, vavazav::test::EnvironmentFor(market.installation), console);
    if (status != vavazav::tools::kExitOk) {
      state.SkipWithError(("export failed: " + console.last_err).c_str());
      return;
    }
  }
  state.counters["stocks"] = 2 * kMarketStocks;
  state.counters["bars_per_s"] = benchmark::Counter(
      kAllBars * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(console.last_err.substr(0, console.last_err.find('\n')));
}
// One export per repetition: a run takes seconds, and the repetitions give the spread.
BENCHMARK(BM_ExportAllDay)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(4)
    ->Arg(0)  // the default: one per usable core, at most 8
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The disk's share: a plain copy (each file read whole, then written to a new file) of the 10,000
// files the export wrote, into a folder emptied before each copy.
void BM_CopyExportedFiles(benchmark::State& state) {
  namespace fs = std::filesystem;
  BigMarket& market = TheBigMarket();
  const fs::path from = market.dir.path() + "/export";
  const fs::path to = market.dir.path() + "/copy";
  if (!fs::is_directory(from) || fs::is_empty(from)) {
    vavazav::tools::ExportOptions options;
    options.request.kind = vavazav::view::Kind::kDay;
    options.all = true;
    options.out_dir = from.string();
    NullConsole console;
    vavazav::tools::RunExport(options, vavazav::test::EnvironmentFor(market.installation), console);
  }
  std::vector<char> buffer(1 << 20);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(from)) files.push_back(entry.path());
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(to);
    FlushEarlierWrites();
    state.ResumeTiming();
    fs::create_directory(to);
    for (const fs::path& file : files) {
      // As a copying program does it: the whole file read, then written to a new file.
      std::FILE* in = std::fopen(file.c_str(), "rb");
      std::FILE* out = std::fopen((to / file.filename()).c_str(), "wb");
      if (in == nullptr || out == nullptr) {
        state.SkipWithError("cannot copy a file");
        if (in != nullptr) std::fclose(in);
        if (out != nullptr) std::fclose(out);
        return;
      }
      for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
        std::fwrite(buffer.data(), 1, got, out);
      }
      std::fclose(in);
      std::fclose(out);
    }
  }
  state.counters["files"] = static_cast<double>(files.size());
  state.counters["bars_per_s"] = benchmark::Counter(
      kAllBars * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CopyExportedFiles)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
