// Start-up cost of the catalog: two markets of 5,000 stocks (stkInfo60.dat of 5,120 slots, four
// block-indexed files of 5,000 entries each), against the entry-by-entry index scan that a
// reader would do without the shared index (one seek and one 10-byte read per entry, per stock,
// per file), measured on a sample of 100 stocks and scaled to the whole catalog. Then the answer
// to files that claim far more than they hold: a catalog over each must fail at once, in well
// under a second.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/ivek.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"

namespace {

using namespace vavazav;

constexpr int kStocksPerMarket = 5000;
constexpr int kCapacity = 5120;
constexpr int kSample = 100;
const char* const kMarkets[] = {"SH", "SZ"};
const char* const kIndexedFiles[] = {"Report.dat", "day.dat", "min.dat", "min1.dat"};

std::string Code(int market, int slot) {
  return std::to_string((market == 0 ? 600000 : 0) + 100000 * market + slot + 1);
}

struct Opened {
  test::TempDir dir;
  test::WrittenInstallation written;

  Opened() {
    test::Installation described;
    for (int m = 0; m < 2; ++m) {
      test::MarketData market;
      market.name = kMarkets[m];
      market.capacity = kCapacity;
      for (int i = 0; i < kStocksPerMarket; ++i) {
        test::StockData stock;
        stock.code = Code(m, i);
        stock.name_gbk = "\xC6\xBD\xB0\xB2\xD2\xF8\xD0\xD0";
        market.stocks.push_back(std::move(stock));
      }
      described.markets.push_back(std::move(market));
    }
    written = test::WriteInstallation(described, dir.path());
  }
};

const Opened& TheInstallation() {
  static const Opened installation;
  return installation;
}

// The index search as the format describes it, without any shared state.
bool LiteralFind(platform::FileStream& s, const std::string& code) {
  uint8_t header[8];
  s.Seek(8);
  s.ReadExact(header, sizeof header);
  const int32_t count = platform::LoadI32(header + 4);
  for (int32_t k = 0; k < count; ++k) {
    char field[10];
    s.Seek(24 + int64_t{k} * 64);
    s.ReadExact(field, sizeof field);
    if (platform::Trim(std::string_view(field, sizeof field)) == code) return true;
  }
  return false;
}

// Seconds the literal scans of the whole catalog would take, from the last literal run.
double literal_catalog_seconds = 0;

void BM_LiteralIndexScanSample(benchmark::State& state) {
  const auto& w = TheInstallation().written;
  auto fs = platform::MakeNativeFileSystem();
  std::vector<std::unique_ptr<platform::FileStream>> streams;
  for (const char* file : kIndexedFiles) {
    streams.push_back(fs->OpenReadShared(w.market_dir("SZ") + "/" + file));
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    int found = 0;
    // Evenly spaced, so that the sample's mean position in the index is the catalog's.
    for (int i = 0; i < kSample; ++i) {
      const std::string code = Code(1, i * (kStocksPerMarket / kSample));
      for (auto& s : streams) found += LiteralFind(*s, code);
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (found != kSample * 4) state.SkipWithError("a sampled stock was not found");
    literal_catalog_seconds = elapsed.count() * (2.0 * kStocksPerMarket / kSample);
  }
  state.counters["catalog_s"] = literal_catalog_seconds;
}
BENCHMARK(BM_LiteralIndexScanSample)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_CatalogLoad(benchmark::State& state) {
  const auto& w = TheInstallation().written;
  double seconds = 0;
  uint64_t reads = 0;
  for (auto _ : state) {
    const uint64_t reads_before = platform::FileStream::TotalReadCalls();
    const auto start = std::chrono::steady_clock::now();
    auto root = test::OpenCatalog(w);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    seconds += elapsed.count();
    reads += platform::FileStream::TotalReadCalls() - reads_before;
    if (root->GetMarketCount() != 2 || root->GetMarket(1)->GetStockCount() != kStocksPerMarket) {
      state.SkipWithError("the catalog did not load");
    }
    state.PauseTiming();
    root.reset();  // releasing is not part of the start-up
    state.ResumeTiming();
  }
  const double per_load = seconds / static_cast<double>(state.iterations());
  state.counters["reads"] = static_cast<double>(reads) / static_cast<double>(state.iterations());
  if (literal_catalog_seconds > 0)
    state.counters["literal_ratio"] = literal_catalog_seconds / per_load;
}
BENCHMARK(BM_CatalogLoad)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(10)
    ->ReportAggregatesOnly(true);

// The ex-rights count bytes of one market's 5,000 slots (one byte every 2,227), which is all the
// load needs of the per-stock blocks. 0: in pieces of 128 blocks, as the load reads them (every
// byte of the blocks is copied); 1: one 1-byte read per slot (only the count bytes are copied,
// but each costs a system call). Without a mapping (the other application may truncate the
// file) there is no read of scattered bytes that copies only them.
void BM_ExRightsCountBytes(benchmark::State& state) {
  const auto& w = TheInstallation().written;
  auto fs = platform::MakeNativeFileSystem();
  auto info = fs->OpenReadShared(w.market_dir("SZ") + "/stkInfo60.dat");
  constexpr int64_t kBlocks = 17574, kBlock = 2227, kPiece = 128;
  std::vector<uint8_t> counts(kStocksPerMarket);
  std::vector<uint8_t> piece(static_cast<size_t>((kPiece - 1) * kBlock + 1));
  const bool pieces = state.range(0) == 0;
  for (auto _ : state) {
    if (pieces) {
      for (int first = 0; first < kStocksPerMarket; first += kPiece) {
        info->Seek(kBlocks + first * kBlock);
        const size_t got = info->Read(piece.data(), piece.size());
        for (int k = 0; k < kPiece && first + k < kStocksPerMarket; ++k) {
          const size_t at = static_cast<size_t>(k * kBlock);
          if (at < got) counts[static_cast<size_t>(first + k)] = piece[at];
        }
      }
    } else {
      for (int slot = 0; slot < kStocksPerMarket; ++slot) {
        info->Seek(kBlocks + slot * kBlock);
        info->ReadExact(&counts[static_cast<size_t>(slot)], 1);
      }
    }
    benchmark::DoNotOptimize(counts.data());
  }
  state.SetItemsProcessed(state.iterations() * kStocksPerMarket);
  state.SetLabel(pieces ? "pieces of 128 blocks, items = slots" : "1-byte reads, items = slots");
}
BENCHMARK(BM_ExRightsCountBytes)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 0: stkInfo60.dat a link to /dev/urandom; 1: a sparse 4 GB stkInfo60.dat claiming 2^31 - 1
// stocks; 2: a sparse 100 GB day.dat claiming 2^31 - 1 entries, then the stock's daily bars.
void BM_HostileFilesAnswerAtOnce(benchmark::State& state) {
  test::TempDir dir;
  test::Installation described;
  test::MarketData market;
  test::StockData stock;
  stock.code = "000001";
  market.stocks = {stock};
  described.markets = {market};
  const test::WrittenInstallation w = test::WriteInstallation(described, dir.path());
  const std::string folder = w.market_dir("SZ");
  uint8_t huge[4];
  platform::StoreI32(huge, 0x7fffffff);
  switch (state.range(0)) {
    case 0:
      std::filesystem::remove(folder + "/stkInfo60.dat");
      std::filesystem::create_symlink("/dev/urandom", folder + "/stkInfo60.dat");
      break;
    case 1:
      test::TruncateFile(folder + "/stkInfo60.dat", int64_t{4} << 30);
      test::PatchFile(folder + "/stkInfo60.dat", 12, huge, sizeof huge);
      break;
    default:
      test::TruncateFile(folder + "/day.dat", int64_t{100} << 30);
      test::PatchFile(folder + "/day.dat", 12, huge, sizeof huge);
      break;
  }
  // Memory is bounded by the hostile-counts test (no allocation of 16 MiB or more). day.dat is
  // read at the first request of the stock's daily bars, not when the catalog loads: that
  // request is what answers in case 2 (no bars, or a read error).
  const bool bars = state.range(0) == 2;
  for (auto _ : state) {
    try {
      const std::shared_ptr<data::IZongLi> catalog = test::OpenCatalog(w);
      if (!bars) {
        state.SkipWithError("the catalog loaded");
        break;
      }
      const std::shared_ptr<data::IGuPiao> found = catalog->FindStock("SZ000001");
      if (!found) {
        state.SkipWithError("no SZ000001");
        break;
      }
      benchmark::DoNotOptimize(found->GetDayhq(1)->GetCount());
    } catch (const platform::Error&) {
    }
  }
}
BENCHMARK(BM_HostileFilesAnswerAtOnce)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
