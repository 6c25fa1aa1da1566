// The other application rearranges an index, swaps two slots of the stock list or replaces a file
// by a rename between two presentations of a catalog that lives on (the viewer's, Python's). Every
// presentation after the change shows what a catalog opened afresh shows: the stock's own records,
// never another stock's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "tests/reliability/grid_cells.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "view/presenters.h"
#include "view/string_grid.h"

namespace vavazav::test {
namespace {

// The writer's rename of a new file over the one we hold open. Wine, unlike current Windows,
// refuses it in one step while the old file is open: there the old one is renamed away first,
// the two steps every system allows.
void RenameOver(const std::string& from, const std::string& to) {
#ifdef _WIN32
  std::filesystem::rename(to, to + ".old");
#endif
  std::filesystem::rename(from, to);
}

constexpr int32_t kDay0 = 1704153600;  // 2024-01-02
constexpr int32_t kTickDay = kDay0 + 100 * 86400;
constexpr int32_t kCapacity = 8;
constexpr char kKey[] = "SZ000001";

// Stock `id`'s records carry the id in their volume, so a row tells whose it is.
BarData IdBar(int32_t id, int32_t time, int32_t i) {
  return BarData{time, 10, 11, 9, 10, static_cast<float>(id * 100000 + i), 1000, {}};
}

// Stock 1 has more of everything than stock 2: a reader that shows the other's shows a count
// of its own too.
StockData IdStock(int32_t id, int32_t n, int32_t ticks) {
  StockData s;
  s.code = "00000" + std::to_string(id);
  s.name_gbk = "S" + std::to_string(id);
  s.quote.time = kTickDay + 36000;
  s.quote.close = static_cast<float>(id);
  s.quote.volume = static_cast<float>(id * 100000);
  s.finance.update_date = 20240100 + id;
  s.finance.figures[0] = static_cast<float>(id);
  for (int32_t j = 0; j < id; ++j)
    s.ex_rights.push_back({kDay0 + (j + 2) * 86400, 0, 0, 0, 0.1f * id});
  for (int32_t i = 0; i < n; ++i) {
    s.day.push_back(IdBar(id, kDay0 + i * 86400, i));
    s.min1.push_back(IdBar(id, kTickDay - 3 * 86400 + 9 * 3600 + 60 * (31 + i), i));
    s.min5.push_back(IdBar(id, kTickDay - 3 * 86400 + 9 * 3600 + 300 * (7 + i), i));
  }
  for (int32_t i = 0; i < ticks; ++i) {
    TickData t;
    t.time = kTickDay + 9 * 3600 + 1800 + 3 * i;
    t.price = 10;
    t.volume = static_cast<float>(id * 100000 + i);
    s.ticks.push_back(t);
  }
  return s;
}

MarketData TwoStocks(int32_t ticks_of_first = 120) {
  MarketData m;
  m.name = "SZ";
  m.capacity = kCapacity;
  m.stocks = {IdStock(1, 51, ticks_of_first), IdStock(2, 41, 90)};
  return m;
}

void SetStamp(const std::string& path, int32_t stamp) {
  uint8_t bytes[4];
  platform::StoreI32(bytes, stamp);
  PatchFile(path, 8, bytes, sizeof bytes);
}

void SwapRegions(const std::string& path, int64_t a, int64_t b, size_t size) {
  const std::string bytes = ReadFileBytes(path);
  PatchFile(path, a, bytes.data() + b, size);
  PatchFile(path, b, bytes.data() + a, size);
}

// Entries 0 and 1 change places (the stocks' blocks stay where they are).
void SwapEntries(const std::string& path) {
  SwapRegions(path, EntryOffset(0), EntryOffset(1), kIndexEntrySize);
}

// Slots 0 and 1 of stkInfo60.dat change places: records, then blocks.
void SwapSlots(const std::string& path) {
  SwapRegions(path, RecordOffset(kCapacity, 0), RecordOffset(kCapacity, 1), kStockRecordSize);
  SwapRegions(path, ExRightsOffset(0), ExRightsOffset(1), kStockBlockSize);
}

using Present = std::function<void(const std::shared_ptr<data::IZongLi>&, view::StringGrid&)>;

struct Kind {
  const char* name;
  const char* file;  // the file the kind reads
  Present present;
};

const std::vector<Kind>& Kinds() {
  using view::PresentBars;
  static const std::vector<Kind> kinds = {
      {"ticks", "Report.dat", [](auto& c, auto& g) { view::PresentTicks(kKey, g, c); }},
      {"day", "day.dat", [](auto& c, auto& g) { PresentBars(kKey, g, c, true, 1, false); }},
      {"day_adjusted", "day.dat", [](auto& c, auto& g) { PresentBars(kKey, g, c, true, 1, true); }},
      {"minute1", "min1.dat", [](auto& c, auto& g) { PresentBars(kKey, g, c, false, 1, false); }},
      {"minute5", "min.dat", [](auto& c, auto& g) { PresentBars(kKey, g, c, false, 5, false); }},
      {"minute15", "min.dat", [](auto& c, auto& g) { PresentBars(kKey, g, c, false, 15, false); }},
      {"quote", "stkInfo60.dat", [](auto& c, auto& g) { view::PresentQuote(kKey, g, c); }},
      {"finance", "stkInfo60.dat", [](auto& c, auto& g) { view::PresentFinance(kKey, g, c); }},
      {"exrights", "stkInfo60.dat", [](auto& c, auto& g) { view::PresentExRights(kKey, g, c); }},
  };
  return kinds;
}

using Between = std::function<void()>;

// How the writer changes the files between two presentations of the lived catalog; `between`
// runs a presentation in the middle of a change made of two steps.
struct Change {
  const char* name;
  std::function<void(const std::string& market_dir, const std::string& file,
                     const Between& between)>
      make;
  bool for_stock_list;  // a change of stkInfo60.dat; the others change the block-indexed files
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class WriterMovesTest : public ::testing::TestWithParam<Change> {};

TEST_P(WriterMovesTest, ALivedCatalogShowsWhatAFreshOneShows) {
  const Change& change = GetParam();
#ifdef _WIN32
  // There a file we hold open cannot be replaced by a rename (Wine refuses it too).
  if (std::string(change.name).find("Rename") != std::string::npos) GTEST_SKIP();
#endif
  for (const Kind& kind : Kinds()) {
    if ((std::string(kind.file) == "stkInfo60.dat") != change.for_stock_list) continue;
    SCOPED_TRACE(kind.name);
    TempDir dir;
    Installation described;
    described.markets = {TwoStocks()};
    const WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
    const std::shared_ptr<data::IZongLi> lived = OpenCatalog(w);
    view::StringGrid before;
    kind.present(lived, before);
    ASSERT_GT(before.RowCount(), 1);

    change.make(w.market_dir("SZ"), kind.file, [&] {
      view::StringGrid grid;
      try {
        kind.present(lived, grid);
      } catch (const platform::Error&) {
        // A change caught in the middle may be told as our error; it must not be shown as data.
      }
    });

    view::StringGrid after, fresh;
    kind.present(lived, after);
    kind.present(OpenCatalog(w), fresh);
    EXPECT_EQ(Cells(after), Cells(fresh));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WriterMovesTest,
    ::testing::Values(
        // The writer moves the entries and then gives the file a new stamp.
        Change{"EntriesSwappedThenStamped",
               [](const std::string& d, const std::string& file, const Between&) {
                 SwapEntries(d + "/" + file);
                 SetStamp(d + "/" + file, 77);
               },
               false},
        // The new stamp first: a reader in between finds the old arrangement under it.
        Change{"StampedThenEntriesSwapped",
               [](const std::string& d, const std::string& file, const Between& between) {
                 SetStamp(d + "/" + file, 77);
                 between();
                 SwapEntries(d + "/" + file);
               },
               false},
        // No new stamp at all.
        Change{"EntriesSwappedWithoutAStamp",
               [](const std::string& d, const std::string& file, const Between&) {
                 SwapEntries(d + "/" + file);
               },
               false},
        // The whole file made aside, with more records for the stock, and renamed over the old
        // one under the same stamp.
        Change{"FileReplacedByARename",
               [](const std::string& d, const std::string& file, const Between&) {
                 TempDir aside;
                 MarketData grown = TwoStocks(150);
                 grown.stocks[0].day.push_back(IdBar(1, kDay0 + 60 * 86400, 60));
                 grown.stocks[0].min1.push_back(IdBar(1, kTickDay - 86400 + 9 * 3600 + 1860, 60));
                 grown.stocks[0].min5.push_back(IdBar(1, kTickDay - 86400 + 9 * 3600 + 2100, 60));
                 WriteMarketFiles(grown, aside.path());
                 RenameOver(aside.path() + "/" + file, d + "/" + file);
               },
               false},
        Change{"SlotsSwappedThenStamped",
               [](const std::string& d, const std::string& file, const Between&) {
                 SwapSlots(d + "/" + file);
                 SetStamp(d + "/" + file, 77);
               },
               true},
        Change{"StockListReplacedByARename",
               [](const std::string& d, const std::string& file, const Between&) {
                 TempDir aside;
                 MarketData changed = TwoStocks();
                 std::swap(changed.stocks[0], changed.stocks[1]);
                 changed.stocks[1].quote.close = 5;
                 changed.stocks[1].finance.update_date = 20250101;
                 changed.stocks[1].ex_rights.push_back({kDay0 + 20 * 86400, 0, 0, 0, 1});
                 WriteMarketFiles(changed, aside.path());
                 RenameOver(aside.path() + "/" + file, d + "/" + file);
               },
               true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vavazav::test
