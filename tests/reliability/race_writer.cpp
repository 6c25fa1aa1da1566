// vavazav-race-writer PREFIX SECONDS [SEED]: plays the other application for scripts/race. Writes
// an installation of one market (SZ) with two stocks under PREFIX, then for SECONDS keeps
// changing it the ways a reader must survive: counts grown and cut (records before the count
// that publishes them), the two index entries of a block-indexed file swapped (the new stamp
// before the move, after it, or none), the two slots of stkInfo60.dat swapped (records, blocks,
// then the stamp), a file replaced by a rename, stkInfo60.dat cut to a partial length and
// written again, quotes and finance blocks published anew. Every record says whose it is: stock
// N's ticks, bars, quotes, finance figures and ex-rights dividends carry N in their values
// (see RaceRecords below, which the checkers of scripts/race decode the same way).
//
// Prints "ready" once the installation is written, and at the end one line of counts.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/bytes.h"
#include "tests/support/installation.h"

namespace vavazav::test {
namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kFirstDay = 1704153600;  // 2024-01-02
constexpr int32_t kTickDay = kFirstDay + 200 * kDay;
constexpr int32_t kCapacity = 16;
constexpr int kStocks = 2;
// A stock's value base: its records carry id * kIdUnit + index.
constexpr int32_t kIdUnit = 100000;

constexpr int32_t kMaxTicks = 2 * 236;
constexpr int32_t kMaxDays = 2 * 256;
constexpr int32_t kMaxMin1 = 512;
constexpr int32_t kMaxMin5 = 2 * 256;
constexpr int32_t kExRightsPool = 8;

float Tagged(int id, int32_t i) { return static_cast<float>(id * kIdUnit + i); }

TickData Tick(int id, int32_t i) {
  TickData t;
  t.time = kTickDay + 9 * 3600 + 30 * 60 + 3 * (i + 1);
  t.price = 10.0f;
  t.volume = Tagged(id, i);
  t.amount = 0;
  t.flags = 128;
  return t;
}

BarData Bar(int id, int32_t time, int32_t i) {
  BarData b;
  b.time = time;
  b.open = b.high = b.low = b.close = 10.0f;
  b.volume = Tagged(id, i);
  b.amount = 0;
  return b;
}
BarData DayBar(int id, int32_t i) { return Bar(id, kFirstDay + i * kDay, i); }
BarData Min1Bar(int id, int32_t i) {
  return Bar(id, kTickDay - 10 * kDay + 9 * 3600 + 60 * (i + 31), i);
}
BarData Min5Bar(int id, int32_t i) {
  return Bar(id, kTickDay - 20 * kDay + 9 * 3600 + 300 * (i + 7), i);
}
ExRightsData ExRights(int id, int32_t j) {
  ExRightsData e;
  e.date = kFirstDay + (5 * j + 3) * kDay;
  e.dividend = static_cast<float>(id);
  return e;
}
QuoteData Quote(int id, int32_t version) {
  QuoteData q;
  q.time = kFirstDay + 3600;  // the first day's: the daily series adds no bar of its own
  q.close = q.open = q.high = q.low = q.prev_close = 10.0f;
  q.volume = Tagged(id, version % kIdUnit);
  return q;
}
FinanceData Finance(int id, int32_t version) {
  FinanceData f;
  f.update_date = 20240101 + version;
  f.figures[0] = Tagged(id, version % kIdUnit);
  return f;
}

struct Counts {
  int32_t ticks = 20, days = 30, min1 = 20, min5 = 20, ex_rights = 2;
};

class Writer {
 public:
  explicit Writer(const std::string& prefix) {
    Installation described;
    MarketData m;
    m.name = "SZ";
    m.capacity = kCapacity;
    for (int id = 1; id <= kStocks; ++id) {
      StockData s;
      s.code = std::string("00000").append(std::to_string(id));
      s.name_gbk = std::string("S").append(std::to_string(id));
      // Fixed blocks: a stock's records never move; a rearrangement moves entries only.
      const auto b = static_cast<int16_t>(2 * (id - 1));
      s.tick_layout.blocks = {b, static_cast<int16_t>(b + 1)};
      s.day_layout.blocks = {b, static_cast<int16_t>(b + 1)};
      s.min1_layout.blocks = {static_cast<int16_t>(id - 1)};
      s.min5_layout.blocks = {b, static_cast<int16_t>(b + 1)};
      m.stocks.push_back(s);
      ids_.push_back(id);
    }
    market_ = m;
    Apply();
    described.markets = {market_};
    written_ = WriteInstallation(described, prefix);
    dir_ = written_.market_dir("SZ");
    for (auto& order : entry_order_) order = {ids_[0], ids_[1]};
  }

  void Step(std::mt19937& random) {
    ++operations_;
    static constexpr std::array<double, 7> kWeights = {10, 3, 2, 1, 1, 1, 2};
    std::discrete_distribution<int> pick(kWeights.begin(), kWeights.end());
    switch (pick(random)) {
      case 0:
        GrowSomething(random);
        break;
      case 1:
        SwapEntries(random);
        break;
      case 2:
        SwapSlots();
        break;
      case 3:
        ReplaceByRename(random);
        break;
      case 4:
        PartialStockList();
        break;
      case 5:
        SetExRights(random);
        break;
      default:
        Publish();
        break;
    }
  }

  void Report() const {
    std::printf(
        "writer: %d changes: %d entry swaps, %d slot swaps, %d renames, %d partial stock lists\n",
        operations_, entry_swaps_, slot_swaps_, renames_, partials_);
  }

 private:
  enum File { kReport, kDayFile, kMin1File, kMinFile, kFileCount };
  static constexpr std::array<const char*, kFileCount> kNames = {"Report.dat", "day.dat",
                                                                 "min1.dat", "min.dat"};
  static constexpr std::array<int32_t, kFileCount> kBlockSizes = {kReportBlockSize, kDayBlockSize,
                                                                  kMin1BlockSize, kMinBlockSize};

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // The slot of stock `id` now.
  size_t SlotOf(int id) const { return ids_[0] == id ? 0 : 1; }

  void GrowSomething(std::mt19937& random) {
    const int id = std::uniform_int_distribution<int>(1, kStocks)(random);
    const File file =
        static_cast<File>(std::uniform_int_distribution<int>(0, kFileCount - 1)(random));
    Counts& c = counts_[static_cast<size_t>(id - 1)];
    int32_t* count = file == kReport     ? &c.ticks
                     : file == kDayFile  ? &c.days
                     : file == kMin1File ? &c.min1
                                         : &c.min5;
    const int32_t max = file == kReport     ? kMaxTicks
                        : file == kDayFile  ? kMaxDays
                        : file == kMin1File ? kMaxMin1
                                            : kMaxMin5;
    int32_t to = std::min(max, *count + std::uniform_int_distribution<int32_t>(1, 6)(random));
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
      to = std::uniform_int_distribution<int32_t>(0, *count)(random);
    }
    const StockData& s = market_.stocks[SlotOf(id)];
    const SeriesData& layout = file == kReport     ? s.tick_layout
                               : file == kDayFile  ? s.day_layout
                               : file == kMin1File ? s.min1_layout
                                                   : s.min5_layout;
    const int32_t record = file == kReport ? kTickSize : kBarSize;
    const int32_t per_block = kBlockSizes[file] / record;
    const std::string path = Path(kNames[file]);
    for (int32_t i = *count; i < to; ++i) {
      const int64_t at =
          BlockOffset(kBlockSizes[file], layout.blocks[static_cast<size_t>(i / per_block)]) +
          int64_t{i % per_block} * record;
      if (file == kReport) {
        const auto bytes = EncodeTick(Tick(id, i));
        PatchFile(path, at, bytes.data(), bytes.size());
      } else {
        const BarData b = file == kDayFile    ? DayBar(id, i)
                          : file == kMin1File ? Min1Bar(id, i)
                                              : Min5Bar(id, i);
        const auto bytes = EncodeBar(b);
        PatchFile(path, at, bytes.data(), bytes.size());
      }
    }
    uint8_t first[2];
    platform::StoreU16(first, static_cast<uint16_t>(to));
    PatchFile(path, EntryOffset(EntryOf(file, id)) + kCodeSize, first, sizeof first);
    *count = to;
    Apply();
    if (file == kReport) BumpStamp(path, stamps_[file]);  // as the other application does
  }

  int32_t EntryOf(File file, int id) const { return entry_order_[file][0] == id ? 0 : 1; }

  void BumpStamp(const std::string& path, int32_t& stamp) {
    ++stamp;
    uint8_t bytes[4];
    platform::StoreI32(bytes, stamp);
    PatchFile(path, 8, bytes, sizeof bytes);
  }

  static void SwapRegions(const std::string& path, int64_t a, int64_t b, size_t size) {
    const std::string bytes = ReadFileBytes(path);
    if (static_cast<int64_t>(bytes.size()) < std::max(a, b) + static_cast<int64_t>(size)) return;
    const std::string first = bytes.substr(static_cast<size_t>(a), size);
    PatchFile(path, a, bytes.data() + b, size);
    PatchFile(path, b, first.data(), size);
  }

  void SwapEntries(std::mt19937& random) {
    ++entry_swaps_;
    const File file =
        static_cast<File>(std::uniform_int_distribution<int>(0, kFileCount - 1)(random));
    const std::string path = Path(kNames[file]);
    const int order =
        std::uniform_int_distribution<int>(0, 2)(random);  // stamp before, after, none
    if (order == 0) BumpStamp(path, stamps_[file]);
    SwapRegions(path, EntryOffset(0), EntryOffset(1), kIndexEntrySize);
    std::swap(entry_order_[file][0], entry_order_[file][1]);
    if (order == 1) BumpStamp(path, stamps_[file]);
  }

  // Slots 0 and 1 lie side by side: their records are rewritten in one write, then their
  // per-stock blocks in one write, then the stamp moves.
  void SwapSlots() {
    ++slot_swaps_;
    const std::string path = Path(market_.info_name);
    SwapAdjacent(path, RecordOffset(kCapacity, 0), kStockRecordSize);
    SwapAdjacent(path, ExRightsOffset(0), kStockBlockSize);
    std::swap(ids_[0], ids_[1]);
    std::swap(market_.stocks[0], market_.stocks[1]);
    BumpStamp(path, market_.info_stamp);
  }

  // The pieces of `size` bytes at `at` and `at + size` change places in one write.
  static void SwapAdjacent(const std::string& path, int64_t at, int64_t size) {
    const std::string bytes = ReadFileBytes(path);
    const auto n = static_cast<size_t>(size);
    std::string swapped = bytes.substr(static_cast<size_t>(at) + n, n);
    swapped += bytes.substr(static_cast<size_t>(at), n);
    PatchFile(path, at, swapped.data(), swapped.size());
  }

  void ReplaceByRename(std::mt19937& random) {
    ++renames_;
    const int which = std::uniform_int_distribution<int>(0, kFileCount)(random);
    const std::string name =
        which == kFileCount ? market_.info_name : kNames[static_cast<size_t>(which)];
    aside_ = std::make_unique<TempDir>();
    for (int32_t& stamp : stamps_) stamp += 1000;
    market_.report_stamp = stamps_[kReport];
    market_.day_stamp = stamps_[kDayFile];
    market_.min1_stamp = stamps_[kMin1File];
    market_.min_stamp = stamps_[kMinFile];
    WriteMarketFiles(market_, aside_->path());
    std::filesystem::rename(aside_->path() + "/" + name, Path(name));
    // Written afresh: its entries are in the slots' order.
    if (which < kFileCount) entry_order_[static_cast<size_t>(which)] = {ids_[0], ids_[1]};
  }

  void PartialStockList() {
    ++partials_;
    const std::string path = Path(market_.info_name);
    const std::string bytes = ReadFileBytes(path);
    TruncateFile(path, static_cast<int64_t>(bytes.size()) - 1500);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    WriteFileBytes(path, bytes);
  }

  void SetExRights(std::mt19937& random) {
    const int id = std::uniform_int_distribution<int>(1, kStocks)(random);
    Counts& c = counts_[static_cast<size_t>(id - 1)];
    c.ex_rights = std::uniform_int_distribution<int32_t>(1, kExRightsPool)(random);
    const uint8_t byte = static_cast<uint8_t>(c.ex_rights);
    PatchFile(Path(market_.info_name), ExRightsOffset(static_cast<int32_t>(SlotOf(id))), &byte, 1);
    Apply();
  }

  void Publish() {
    ++version_;
    const std::string path = Path(market_.info_name);
    for (int id = 1; id <= kStocks; ++id) {
      const auto slot = static_cast<int32_t>(SlotOf(id));
      const auto quote = EncodeQuote(Quote(id, version_));
      PatchFile(path, QuoteOffset(kCapacity, slot), quote.data(), quote.size());
      const auto finance = EncodeFinance(Finance(id, version_));
      PatchFile(path, FinanceOffset(slot) + 4, finance.data() + 4, finance.size() - 4);
      PatchFile(path, FinanceOffset(slot), finance.data(), 4);
    }
    Apply();
  }

  void Apply() {
    for (size_t slot = 0; slot < market_.stocks.size(); ++slot) {
      StockData& s = market_.stocks[slot];
      const int id = ids_[slot];
      const Counts& c = counts_[static_cast<size_t>(id - 1)];
      s.ticks.clear();
      s.day.clear();
      s.min1.clear();
      s.min5.clear();
      s.ex_rights.clear();
      for (int32_t i = 0; i < c.ticks; ++i) s.ticks.push_back(Tick(id, i));
      for (int32_t i = 0; i < c.days; ++i) s.day.push_back(DayBar(id, i));
      for (int32_t i = 0; i < c.min1; ++i) s.min1.push_back(Min1Bar(id, i));
      for (int32_t i = 0; i < c.min5; ++i) s.min5.push_back(Min5Bar(id, i));
      for (int32_t j = 0; j < kExRightsPool; ++j) s.ex_rights.push_back(ExRights(id, j));
      s.ex_rights_count = static_cast<uint8_t>(c.ex_rights);
      s.quote = Quote(id, version_);
      s.finance = Finance(id, version_);
    }
  }

  WrittenInstallation written_;
  std::string dir_;
  MarketData market_;
  std::vector<int> ids_;  // the stock of each slot
  std::array<Counts, kStocks> counts_{};
  std::array<std::array<int, 2>, kFileCount> entry_order_{};
  std::array<int32_t, kFileCount> stamps_ = {1, 1, 1, 1};
  std::unique_ptr<TempDir> aside_;
  int32_t version_ = 1;
  int operations_ = 0, entry_swaps_ = 0, slot_swaps_ = 0, renames_ = 0, partials_ = 0;
};

}  // namespace
}  // namespace vavazav::test

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vavazav-race-writer PREFIX SECONDS [SEED [PAUSE_US]]\n");
    return 2;
  }
  const double seconds = std::atof(argv[2]);
  std::mt19937 random(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 1u);
  // The pause between two changes: 200 us by default, far busier than the other application.
  const int pause_us = argc > 4 ? std::max(1, std::atoi(argv[4])) : 200;
  vavazav::test::Writer writer(argv[1]);
  std::printf("ready\n");
  std::fflush(stdout);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    writer.Step(random);
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us));
  }
  writer.Report();
  return 0;
}
