// Memory and speed of loading a registry file (read through the file layer, then parsed): the
// peak of the bytes this process holds while loading, over the file's size. Registry files are a
// few megabytes; the degenerate ones (very many lines) once took about 19 times their size.
//
//   PeakOverFile    the peak of live heap bytes during the load, divided by the file's size
//                   (the file's own bytes count: they are read into memory first)

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "platform/registry.h"
#include "tests/support/installation.h"

namespace {

// Live and peak heap bytes of the process, counted by the replaced operator new and delete.
std::atomic<int64_t> live_bytes{0};
std::atomic<int64_t> peak_bytes{0};

void Count(void* p) {
  if (p == nullptr) return;
  const int64_t now = live_bytes += static_cast<int64_t>(malloc_usable_size(p));
  int64_t peak = peak_bytes.load();
  while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
  }
}

void* Allocate(size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  Count(p);
  return p;
}

void Release(void* p) {
  if (p == nullptr) return;
  live_bytes -= static_cast<int64_t>(malloc_usable_size(p));
  std::free(p);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace {

using namespace vavazav;

// A file of `size` bytes made by `make`, written once per benchmark run.
struct RegFile {
  test::TempDir dir;
  std::string path;
  int64_t size = 0;

  explicit RegFile(const std::string& text) : path(dir.path() + "/system.reg") {
    std::ofstream(path, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    size = static_cast<int64_t>(text.size());
  }
};

void MeasureLoad(benchmark::State& state, const std::string& text) {
  const RegFile file(text);
  double worst = 0;
  for (auto _ : state) {
    const int64_t before = live_bytes.load();
    peak_bytes = before;
    {
      std::shared_ptr<platform::RegistryStore> store = platform::LoadRegistryFile(file.path);
      benchmark::DoNotOptimize(store);
    }
    worst = std::max(
        worst, static_cast<double>(peak_bytes.load() - before) / static_cast<double>(file.size));
  }
  state.counters["PeakOverFile"] = worst;
  state.counters["FileMB"] = static_cast<double>(file.size) / (1 << 20);
  state.SetBytesProcessed(state.iterations() * file.size);
}

// Only newlines after the header: the case that once took 19 times the file.
void BM_LoadNewlines(benchmark::State& state) {
  std::string text = "WINE REGISTRY Version 2\n";
  text.append(static_cast<size_t>(state.range(0)) << 20, '\n');
  MeasureLoad(state, text);
}
BENCHMARK(BM_LoadNewlines)->Arg(16)->Arg(100)->Unit(benchmark::kMillisecond);

// A system.reg as Wine writes it: sections with a time stamp and a few values each.
std::string WineLikeFile(int sections) {
  std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n";
  for (int i = 0; i < sections; ++i) {
    const std::string n = std::to_string(i);
    text += "[Software\\\\Classes\\\\CLSID\\\\{" + n +
            "-0000-0000-C000-000000000046}\\\\InProcServer32] 1797945360\n";
    text += "#time=1db5e0c4f1a2b3c\n";
    text += "@=\"C:\\\\windows\\\\system32\\\\ole32.dll\"\n";
    text += "\"ThreadingModel\"=\"Both\"\n";
    text += "\"Flags\"=dword:0000000" + std::to_string(i % 10) + "\n";
    text += "\"Data\"=hex:01,02,03,04,05,06,07,08\n\n";
  }
  return text;
}

void BM_LoadWineLikeFile(benchmark::State& state) {
  MeasureLoad(state, WineLikeFile(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LoadWineLikeFile)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same keys as a regedit export in UTF-16LE, which is converted line by line.
void BM_LoadUtf16Export(benchmark::State& state) {
  const std::string wine = WineLikeFile(static_cast<int>(state.range(0)));
  std::string utf8 = "Windows Registry Editor Version 5.00\r\n";
  size_t pos = wine.find("\n\n") + 2;
  // Sections become absolute, Wine's doubled backslashes single ones.
  for (; pos < wine.size(); ++pos) {
    if (wine.compare(pos, 2, "\\\\") == 0 && wine[pos > 0 ? pos - 1 : 0] != '=') {
      utf8 += '\\';
      ++pos;
    } else if (wine[pos] == '[') {
      utf8 += "[HKEY_LOCAL_MACHINE\\";
    } else if (wine[pos] == '#') {
      pos = wine.find('\n', pos);
    } else {
      utf8 += wine[pos];
    }
  }
  std::string bytes = "\xFF\xFE";
  for (char c : utf8) {
    bytes += c;
    bytes += '\0';
  }
  MeasureLoad(state, bytes);
}
BENCHMARK(BM_LoadUtf16Export)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
