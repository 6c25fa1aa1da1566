// The number text of the grids: FloatFormatter over values like those of a day of ticks and
// years of bars (prices with two decimals, volumes, amounts), in each number style.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "platform/float_formatter.h"
#include "platform/text.h"

namespace vavazav::platform {
namespace {

std::vector<float> GridValues() {
  std::vector<float> values;
  for (int k = 1; k <= 4096; ++k) {
    const float price = 10.23f + 0.01f * static_cast<float>(k % 300);
    values.push_back(price);
    values.push_back(price * 1.05f);
    values.push_back(static_cast<float>(100 * (k % 77)));
    values.push_back(12345.0f * static_cast<float>(k % 1000) * price);
  }
  return values;
}

// Argument 0: the exact style, 1: the short style.
void BM_FloatFormatter(benchmark::State& state) {
  const std::vector<float> values = GridValues();
  FloatFormatter text(
      TextStyle{state.range(0) == 1 ? NumberStyle::kShort : NumberStyle::kExact, IsoFormats()});
  for (auto _ : state) {
    size_t length = 0;
    for (const float v : values) length += text.Text(v).size();
    benchmark::DoNotOptimize(length);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_FloatFormatter)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vavazav::platform

BENCHMARK_MAIN();
