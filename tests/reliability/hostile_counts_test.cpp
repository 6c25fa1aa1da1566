// Files that claim more than they hold: an EntryCount, a stock count, an entry's counts, a count
// byte, block numbers, session and tick times out of every range. Whatever they claim, the whole
// stack (catalog, readers, presenters) answers with our errors or with what the files really
// hold, allocates in proportion to the files' lengths, and ends.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "tests/support/iso_time.h"
#include "view/presenters.h"
#include "view/string_grid.h"

#if defined(__GNUC__) && !defined(__clang__)
// The replacement below pairs malloc with free; GCC sees only operator new and std::free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The largest single request to operator new in this program, so that a test can prove that no
// claimed number sized a buffer. Replacing the global operator is program-wide; it only counts.
namespace {
std::atomic<size_t> largest_allocation{0};
}

// Every unaligned form is replaced, so that what this malloc gives only this free takes back.
void* operator new(size_t size) {
  size_t seen = largest_allocation.load(std::memory_order_relaxed);
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace vavazav::test {
namespace {

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kDay0 = 1704153600;  // 2024-01-02
constexpr int32_t kCapacity = 8;
constexpr char kKey[] = "SZ000001";
// Every file of these markets is under a megabyte; the grids hold at most 5901 rows.
constexpr size_t kAllocationBound = size_t{16} << 20;

StockData FullStock() {
  StockData s;
  s.code = "000001";
  s.name_gbk = "AB";
  s.quote.time = kDay0 + 10 * 86400 + 36000;
  s.quote.close = 10;
  for (int i = 0; i < 5; ++i) {
    s.day.push_back(BarData{kDay0 + i * 86400, 10, 11, 9, 10, 100, 1000, {}});
    s.min1.push_back(BarData{kDay0 + 9 * 3600 + 60 * (31 + i), 10, 11, 9, 10, 100, 1000, {}});
    s.min5.push_back(BarData{kDay0 + 9 * 3600 + 300 * (7 + i), 10, 11, 9, 10, 100, 1000, {}});
    TickData t;
    t.time = kDay0 + 10 * 86400 + 9 * 3600 + 1800 + 3 * i;
    t.price = 10;
    t.volume = 100.0f * static_cast<float>(i + 1);
    s.ticks.push_back(t);
  }
  s.ex_rights = {{kDay0 + 2 * 86400, 0, 0, 0, 0.5f}};
  s.finance.update_date = 20240101;
  return s;
}

MarketData Market() {
  MarketData m;
  m.name = "SZ";
  m.capacity = kCapacity;
  m.stocks = {FullStock()};
  return m;
}

struct Outcome {
  bool catalog = false;             // the catalog could be created
  std::vector<std::string> errors;  // our errors' texts, by presentation
  std::vector<std::string> foreign;
  std::vector<int> rows;  // row counts of the grids, by presentation
};

Outcome PresentEverything(const WrittenInstallation& w) {
  Outcome out;
  std::shared_ptr<data::IZongLi> catalog;
  try {
    catalog = OpenCatalog(w);
  } catch (const platform::Error& e) {
    out.errors.push_back(std::string("catalog: ") + e.what());
    return out;
  }
  out.catalog = true;
  using view::PresentBars;
  const std::vector<std::function<void(view::StringGrid&)>> kinds = {
      [&](auto& g) { view::PresentQuote(kKey, g, catalog); },
      [&](auto& g) { view::PresentTicks(kKey, g, catalog); },
      [&](auto& g) { PresentBars(kKey, g, catalog, true, 1, true); },
      [&](auto& g) { PresentBars(kKey, g, catalog, false, 1, true); },
      [&](auto& g) { PresentBars(kKey, g, catalog, false, 5, false); },
      [&](auto& g) { view::PresentFinance(kKey, g, catalog); },
      [&](auto& g) { view::PresentExRights(kKey, g, catalog); },
  };
  for (const auto& kind : kinds) {
    view::StringGrid grid;
    try {
      kind(grid);
    } catch (const platform::Error& e) {
      out.errors.push_back(e.what());
    } catch (const std::exception& e) {
      out.foreign.push_back(e.what());
    }
    out.rows.push_back(grid.RowCount());
  }
  return out;
}

void SetI16(const std::string& path, int64_t at, int16_t v) {
  const auto u = static_cast<uint16_t>(v);
  const uint8_t bytes[2] = {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
  PatchFile(path, at, bytes, 2);
}
void SetI32(const std::string& path, int64_t at, int32_t v) {
  uint8_t bytes[4];
  platform::StoreI32(bytes, v);
  PatchFile(path, at, bytes, 4);
}

struct HostileCase {
  const char* name;
  std::function<void(MarketData&)> described;          // changes before writing
  std::function<void(const std::string& dir)> damage;  // patches after writing
  bool catalog_fails;  // the root's constructor raises (the market could not be created)
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileCountsTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCountsTest, OurErrorsOrTheRealDataAndBoundedAllocations) {
  const HostileCase& c = GetParam();
  TempDir dir;
  Installation described;
  described.markets = {Market()};
  if (c.described) c.described(described.markets[0]);
  const WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  if (c.damage) c.damage(w.market_dir("SZ"));

  largest_allocation = 0;
  const Outcome out = PresentEverything(w);
  const size_t largest = largest_allocation.load();

  EXPECT_THAT(out.foreign, ::testing::IsEmpty());
  EXPECT_EQ(out.catalog, !c.catalog_fails) << ::testing::PrintToString(out.errors);
  EXPECT_LT(largest, kAllocationBound);
  for (int rows : out.rows) EXPECT_LE(rows, 5901);
  for (const std::string& e : out.errors) {
    EXPECT_THAT(e, ::testing::AnyOf(::testing::HasSubstr("Stream read error"),
                                    ::testing::HasSubstr("Cannot open file"),
                                    ::testing::HasSubstr("data changed while reading")));
  }
}

// Entry 0 of a block-indexed file; its FirstCount is at +10.
constexpr int64_t kFirstCountAt = kBlockFileHeaderSize + kCodeSize;

INSTANTIATE_TEST_SUITE_P(
    Claims, HostileCountsTest,
    ::testing::Values(
        // stkInfo60.dat: a stock count the file cannot hold is the market's (and so the root's)
        // failure before any stock is made.
        HostileCase{"StockCountHuge", [](MarketData& m) { m.stock_count = kMax32; }, nullptr, true},
        HostileCase{"StockCountNegative", [](MarketData& m) { m.stock_count = kMin32; }, nullptr,
                    false},
        // The index ends at the data start: an EntryCount past it is searched no further.
        HostileCase{"EntryCountHuge", nullptr,
                    [](const std::string& d) { SetI32(d + "/day.dat", 12, kMax32); }, false},
        HostileCase{"EntryCountHugeWithoutTheCode", nullptr,
                    [](const std::string& d) {
                      PatchFile(d + "/Report.dat", kBlockFileHeaderSize, "999999", 6);
                      SetI32(d + "/Report.dat", 12, kMax32);
                    },
                    false},
        // An index that ends inside the file but whose part before the data start does not:
        // the file is shorter than its searched index.
        HostileCase{"EntryCountPastTheEndOfAShortFile", nullptr,
                    [](const std::string& d) {
                      TruncateFile(d + "/day.dat", kBlockFileHeaderSize + 64 * 3);
                      SetI32(d + "/day.dat", 12, 100);
                    },
                    true},
        // Not whole slots: a stock list in the middle of a write.
        HostileCase{"InfoFileOneByteLonger", nullptr,
                    [](const std::string& d) {
                      TruncateFile(d + "/stkInfo60.dat", InfoFileSize(kCapacity) + 1);
                    },
                    true},
        HostileCase{"InfoFileShorterByPartOfASlot", nullptr,
                    [](const std::string& d) {
                      TruncateFile(d + "/stkInfo60.dat", InfoFileSize(kCapacity) - 2497);
                    },
                    true},
        HostileCase{"EntryCountNegative", nullptr,
                    [](const std::string& d) { SetI32(d + "/Report.dat", 12, -5); }, false},
        HostileCase{"FirstCountMax", nullptr,
                    [](const std::string& d) {
                      for (const char* f : {"/Report.dat", "/day.dat", "/min.dat", "/min1.dat"}) {
                        SetI16(d + f, kFirstCountAt, 32767);
                      }
                    },
                    false},
        HostileCase{"CountsWrapNegative", nullptr,
                    [](const std::string& d) {
                      for (const char* f : {"/Report.dat", "/day.dat", "/min1.dat"}) {
                        SetI16(d + f, kFirstCountAt, 32767);
                        SetI16(d + f, kFirstCountAt + 2, 32767);
                      }
                    },
                    false},
        HostileCase{"BlockNumbersOutOfTheFile", nullptr,
                    [](const std::string& d) {
                      for (const char* f : {"/Report.dat", "/day.dat", "/min.dat"}) {
                        SetI16(d + f, kFirstCountAt, 1000);
                        for (int j = 0; j < kBlockListSize; ++j) {
                          SetI16(d + f, kFirstCountAt + 4 + 2 * j,
                                 static_cast<int16_t>(j % 2 == 0 ? -32768 : 32767));
                        }
                      }
                    },
                    false},
        HostileCase{"ExRightsCountByte255",
                    [](MarketData& m) { m.stocks[0].ex_rights_count = 255; }, nullptr, false},
        HostileCase{"GarbageSessionsAndTickTimes",
                    [](MarketData& m) {
                      m.sessions = {{99999999, 1}, {-99999999, 2000000000}, {2400, -2400}};
                      m.stocks[0].ticks[0].time = kMin32 + 1;
                      m.stocks[0].ticks[3].time = kMax32;
                      m.stocks[0].ticks[4].time = 1;
                    },
                    nullptr, false},
        HostileCase{"SessionsOpenAtTheirClose",
                    [](MarketData& m) {
                      m.sessions = {{930, 930}, {930, 930}, {0, 0}};
                      m.stocks[0].ticks[4].time = kMax32;
                    },
                    nullptr, false},
        HostileCase{"InfoFileCutInsideTheHeader", nullptr,
                    [](const std::string& d) { TruncateFile(d + "/stkInfo60.dat", 13); }, true},
        HostileCase{"BlockFilesCutInsideTheIndex", nullptr,
                    [](const std::string& d) {
                      for (const char* f : {"/Report.dat", "/day.dat", "/min.dat", "/min1.dat"}) {
                        TruncateFile(d + f, kBlockFileHeaderSize + 5);
                      }
                    },
                    true},
        HostileCase{"RecordsCutShort", nullptr,
                    [](const std::string& d) {
                      for (const char* f : {"/Report.dat", "/day.dat", "/min.dat", "/min1.dat"}) {
                        TruncateFile(d + f, kDataStart + 40);
                      }
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Files that claim more than they can hold, made large (sparse) so that only the size check can
// bound the work, and a data file that is a device: each ends at once in our error.
INSTANTIATE_TEST_SUITE_P(
    LargeAndSpecialFiles, HostileCountsTest,
    ::testing::Values(HostileCase{"SparseInfoFileWithAHugeStockCount", nullptr,
                                  [](const std::string& d) {
                                    TruncateFile(d + "/stkInfo60.dat", int64_t{4} << 30);
                                    SetI32(d + "/stkInfo60.dat", 12, kMax32);
                                  },
                                  true},
                      // Whole slots of a 40 GB file, and a count it can hold: more stocks than the
                      // files can give a block each.
                      HostileCase{"SparseInfoFileHoldingItsHugeStockCount", nullptr,
                                  [](const std::string& d) {
                                    TruncateFile(d + "/stkInfo60.dat", InfoFileSize(16000000));
                                    SetI32(d + "/stkInfo60.dat", 12, 16000000);
                                  },
                                  true},
                      // The index ends at the data start, so neither claim is searched past it.
                      HostileCase{"SparseDayFileWithAHugeEntryCount", nullptr,
                                  [](const std::string& d) {
                                    TruncateFile(d + "/day.dat", int64_t{100} << 30);
                                    SetI32(d + "/day.dat", 12, kMax32);
                                  },
                                  false},
                      HostileCase{"SparseDayFileHoldingItsHugeEntryCount", nullptr,
                                  [](const std::string& d) {
                                    TruncateFile(d + "/day.dat",
                                                 kBlockFileHeaderSize + int64_t{kMax32} * 64);
                                    SetI32(d + "/day.dat", 12, kMax32);
                                  },
                                  false},
                      HostileCase{"InfoFileIsALinkToADevice", nullptr,
                                  [](const std::string& d) {
                                    std::filesystem::remove(d + "/stkInfo60.dat");
                                    std::filesystem::create_symlink("/dev/urandom",
                                                                    d + "/stkInfo60.dat");
                                  },
                                  true},
                      HostileCase{"ReportFileIsALinkToADevice", nullptr,
                                  [](const std::string& d) {
                                    std::filesystem::remove(d + "/Report.dat");
                                    std::filesystem::create_symlink("/dev/zero", d + "/Report.dat");
                                  },
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

}  // namespace
}  // namespace vavazav::test
