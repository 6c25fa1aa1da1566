// The readers of a stock over real files. Goal: a stock with 5,900 ticks (25 full blocks) loads
// in under 1 ms median in Release; indexed reads inside the loaded range cost no file access.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "data/readers.h"
#include "data/store/block_file.h"
#include "platform/bytes.h"
#include "tests/support/fake_context.h"
#include "tests/support/installation.h"

namespace vavazav::data {
namespace {

constexpr int kTicks = 5900;  // 25 blocks of 236
constexpr int64_t kQuotePosition = 4000;

// The files of one stock, written once for all benchmarks.
struct Files {
  Files() {
    test::BlockFileWriter w(store::kReportBlockSize, 52);
    std::vector<std::string> records;
    for (int i = 0; i < kTicks; ++i) {
      test::TickData t;
      t.time = 1704186000 + 3 * i;
      t.price = 10.0f + 0.01f * static_cast<float>(i % 300);
      t.volume = 100.0f * static_cast<float>(i + 1);
      t.amount = 1000.0f * static_cast<float>(i + 1);
      t.flags = i % 2 ? 128 : 192;
      t.bid_offset = {-1, -2, -3, -4, -5};
      t.ask_offset = {1, 2, 3, 4, 5};
      const auto bytes = test::EncodeTick(t);
      records.emplace_back(bytes.begin(), bytes.end());
    }
    w.AddEntry(std::string("000001", 6), records);
    w.Write(report);
    test::WriteFileBytes(info, std::string(8000, '\0'));
    test::QuoteData q;
    q.close = 10.23f;
    const auto quote = test::EncodeQuote(q);
    test::PatchFile(info, kQuotePosition, quote.data(), quote.size());
  }

  std::shared_ptr<IBaseZiLiao> Context() const {
    return std::make_shared<test::FakeContext>(
        std::make_shared<test::FakeFiles>(info, report, "", "", ""), nullptr);
  }

  test::TempDir dir;
  std::string report = dir.path() + "/Report.dat";
  std::string info = dir.path() + "/stkInfo60.dat";
};

const Files& TheFiles() {
  static const Files files;
  return files;
}

// A full load on every call: once the report file's stamp differs from the one of creation,
// every GetCount reads all ticks again.
void BM_TickLoad5900(benchmark::State& state) {
  const Files& files = TheFiles();
  auto ticks = CreateFenBi(files.Context(), "000001");
  static int32_t next_stamp = 100;
  uint8_t stamp[4];
  platform::StoreI32(stamp, ++next_stamp);
  test::PatchFile(files.report, 8, stamp, 4);
  for (auto _ : state) benchmark::DoNotOptimize(ticks->GetCount());
  state.SetItemsProcessed(state.iterations() * kTicks);
}

// What the tick grid pays the first time: the index search at creation, then the load.
void BM_TickCreateAndLoad5900(benchmark::State& state) {
  const Files& files = TheFiles();
  auto context = files.Context();
  for (auto _ : state) {
    auto ticks = CreateFenBi(context, "000001");
    benchmark::DoNotOptimize(ticks->GetCount());
  }
  state.SetItemsProcessed(state.iterations() * kTicks);
}

// Reads inside the loaded range, answered from memory.
void BM_TickIndexedReads5900(benchmark::State& state) {
  const Files& files = TheFiles();
  auto ticks = CreateFenBi(files.Context(), "000001");
  const int32_t count = ticks->GetCount();
  for (auto _ : state) {
    float sum = 0;
    for (int32_t i = 1; i <= count; ++i) sum += ticks->GetPrice(i) + ticks->GetBidPrice5(i);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_QuoteRefresh(benchmark::State& state) {
  const Files& files = TheFiles();
  auto quote = CreateHq0(files.Context(), kQuotePosition);
  for (auto _ : state) {
    quote->Refresh();
    benchmark::DoNotOptimize(quote->GetClose());
  }
}

BENCHMARK(BM_TickLoad5900)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickCreateAndLoad5900)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickIndexedReads5900)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuoteRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vavazav::data

BENCHMARK_MAIN();
