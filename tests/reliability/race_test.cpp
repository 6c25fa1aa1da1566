// A writer thread plays the other application: it appends ticks, rewrites the quote, grows the
// daily and minute entries, moves the ex-rights count byte, publishes new finance blocks, and now
// and then truncates the files and writes them again, while the reader side presents every kind
// over and over. Readers may fail with our errors while files change under them; afterwards
// one more presentation of every kind must show exactly what the writer last wrote.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "data/ivek.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "tests/reliability/grid_cells.h"
#include "tests/support/catalog.h"
#include "tests/support/installation.h"
#include "tests/support/iso_time.h"
#include "view/presenters.h"
#include "view/string_grid.h"

namespace vavazav::test {
namespace {

constexpr int32_t kDay = 86400;
constexpr int32_t kFirstDay = 1704153600;            // 2024-01-02 00:00:00: daily bar 0
constexpr int32_t kTickDay = kFirstDay + 40 * kDay;  // the day of the ticks
constexpr int32_t kCapacity = 8;                     // slots of stkInfo60.dat: a small file
constexpr int32_t kSlot = 0;
constexpr char kKey[] = "SZ000001";

// What the listed blocks hold (the records never move: block numbers are fixed).
constexpr int32_t kMaxTicks = 4 * 236;
constexpr int32_t kMaxDays = 2 * 256;
constexpr int32_t kMaxMin1 = 512;
constexpr int32_t kMaxMin5 = 2 * 256;
constexpr int32_t kExRightsPool = 12;  // the count byte moves over a fixed list of records

// The reader presents every kind at least this many times, and goes on until the writer has
// made kWriterOperations changes (at most kMaxReaderIterations rounds).
constexpr int kReaderIterations = 300;
constexpr int kWriterOperations = 1500;
constexpr int kMaxReaderIterations = 20000;

// Every record is a function of its index, so a count always means the same records: a reader
// that saw a count has seen its records (the format's change test is the count).
TickData Tick(int32_t i) {
  TickData t;
  t.time = kTickDay + 9 * 3600 + 30 * 60 + 3 * (i + 1);
  t.price = 10.0f + 0.01f * static_cast<float>(i % 50);
  t.volume = 100.0f * static_cast<float>(i + 1);
  t.amount = t.volume * 10.0f;
  t.trade_count_low = static_cast<uint16_t>(i + 1);
  t.flags = i % 2 == 0 ? 128 : 192;
  for (size_t k = 0; k < 5; ++k) {
    t.bid_volume[k] = static_cast<int16_t>(10 * (k + 1));
    t.ask_volume[k] = static_cast<int16_t>(20 * (k + 1));
    t.bid_offset[k] = static_cast<int8_t>(-static_cast<int>(k + 1));
    t.ask_offset[k] = static_cast<int8_t>(k + 1);
  }
  return t;
}

BarData Bar(int32_t time, int32_t i) {
  BarData b;
  b.time = time;
  b.open = 20.0f + 0.5f * static_cast<float>(i % 7);
  b.high = b.open + 1.0f;
  b.low = b.open - 1.0f;
  b.close = b.open + 0.25f;
  b.volume = 1000.0f + static_cast<float>(i);
  b.amount = 5000.0f + static_cast<float>(i);
  b.tail = {static_cast<uint8_t>(i), 7, 0, 0};
  return b;
}

BarData DayBar(int32_t i) { return Bar(kFirstDay + i * kDay, i); }
BarData Min1Bar(int32_t i) { return Bar(kTickDay - 20 * kDay + 9 * 3600 + 60 * (i + 31), i); }
BarData Min5Bar(int32_t i) { return Bar(kTickDay - 30 * kDay + 9 * 3600 + 300 * (i + 7), i); }

ExRightsData ExRights(int32_t j) {
  ExRightsData e;
  e.date = kFirstDay + (3 * j + 2) * kDay;
  e.dividend = 0.1f * static_cast<float>(j + 1);
  if (j % 3 == 1) e.bonus_ratio = 0.5f;
  if (j % 3 == 2) {
    e.rights_ratio = 0.3f;
    e.rights_price = 5.0f;
  }
  return e;
}

// The quote of a version; its time stays on the first daily bar's day, so the daily series
// never adds a bar of its own.
QuoteData Quote(int32_t version) {
  QuoteData q;
  q.precision = 2;
  q.time = kFirstDay + 3600;
  q.close = 10.0f + 0.01f * static_cast<float>(version % 1000);
  q.open = 9.5f;
  q.high = q.close + 1.0f;
  q.low = 9.0f;
  q.prev_close = 9.75f;
  q.volume = 1000.0f + static_cast<float>(version);
  q.amount = 2.0f * q.volume;
  q.trade_count = version;
  for (size_t k = 0; k < 5; ++k) {
    q.ask_price[k] = q.close + 0.01f * static_cast<float>(k + 1);
    q.bid_price[k] = q.close - 0.01f * static_cast<float>(k + 1);
  }
  return q;
}

// The finance block of a version: the update date is its stamp and grows with the version.
FinanceData Finance(int32_t version) {
  FinanceData f;
  f.update_date = 20240101 + version;
  f.report_date = 20231231;
  f.listing_date = 19910403;
  for (size_t k = 0; k < f.figures.size(); ++k) {
    f.figures[k] = static_cast<float>(version) * 100.0f + static_cast<float>(k);
  }
  return f;
}

template <typename Record>
std::vector<Record> Prefix(Record (*make)(int32_t), int32_t n) {
  std::vector<Record> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(make(i));
  return out;
}

// The other application, with the counts it last published.
class Writer {
 public:
  Writer() {
    market_.name = "SZ";
    market_.capacity = kCapacity;
    StockData s;
    s.code = "000001";
    s.name_gbk = platform::Utf8ToCp936("平安银行");
    s.ex_rights = Prefix(&ExRights, kExRightsPool);
    s.tick_layout.blocks = {0, 1, 2, 3};
    s.day_layout.blocks = {0, 1};
    s.min1_layout.blocks = {0};
    s.min5_layout.blocks = {0, 1};
    market_.stocks = {s};
    Apply();
  }

  // The folder the model was written into (by WriteInstallation).
  void Attach(const std::string& market_dir) { dir_ = market_dir; }
  const MarketData& market() const { return market_; }
  int32_t ticks() const { return ticks_; }
  int32_t days() const { return days_; }
  int32_t ex_rights() const { return ex_rights_; }
  int operations() const { return operations_; }
  int rewrites() const { return rewrites_; }

  // One change, drawn with these weights: ticks, quote, daily, 1-minute and 5-minute entries,
  // ex-rights count byte, finance block, report stamp, truncate-and-rewrite.
  void Step(std::mt19937& random) {
    ++operations_;
    static constexpr std::array<double, 9> kWeights = {4, 3, 2, 2, 2, 2, 2, 1, 2};
    std::discrete_distribution<int> pick(kWeights.begin(), kWeights.end());
    switch (pick(random)) {
      case 0:
        GrowTicks(Next(random, ticks_, kMaxTicks));
        break;
      case 1:
        RewriteQuote();
        break;
      case 2:
        SetSeriesCount(Path(market_.day_name), kDayBlockSize, &DayBar, days_,
                       Next(random, days_, kMaxDays));
        break;
      case 3:
        SetSeriesCount(Path(market_.min1_name), kMin1BlockSize, &Min1Bar, min1_,
                       Next(random, min1_, kMaxMin1));
        break;
      case 4:
        SetSeriesCount(Path(market_.min_name), kMinBlockSize, &Min5Bar, min5_,
                       Next(random, min5_, kMaxMin5));
        break;
      case 5:
        SetExRightsCount(std::uniform_int_distribution<int32_t>(0, kExRightsPool)(random));
        break;
      case 6:
        PublishFinance();
        break;
      case 7:
        BumpReportStamp();
        break;
      default:
        TruncateAndRegrow(random);
        break;
    }
  }

 private:
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Mostly growth by a few records, sometimes a drop (the other application rewrites an entry).
  static int32_t Next(std::mt19937& random, int32_t now, int32_t max) {
    if (std::uniform_int_distribution<int>(0, 9)(random) == 0) {
      return std::uniform_int_distribution<int32_t>(0, now)(random);
    }
    return std::min(max, now + std::uniform_int_distribution<int32_t>(1, 5)(random));
  }

  // Records first, then the count: a reader that sees the count finds its records.
  template <typename Record, typename Encode>
  void GrowEntry(const std::string& path, int32_t block_size, int32_t record_size,
                 const std::vector<int16_t>& blocks, int32_t from, int32_t to,
                 Record (*make)(int32_t), Encode encode) {
    const int32_t per_block = block_size / record_size;
    for (int32_t i = from; i < to; ++i) {
      const auto bytes = encode(make(i));
      const int64_t at = BlockOffset(block_size, blocks[static_cast<size_t>(i / per_block)]) +
                         int64_t{i % per_block} * record_size;
      PatchFile(path, at, bytes.data(), bytes.size());
    }
    const auto value = static_cast<uint16_t>(to);  // FirstCount; SecondCount stays 0
    const uint8_t count[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    PatchFile(path, EntryOffset(0) + kCodeSize, count, sizeof count);
  }

  void GrowTicks(int32_t to) {
    GrowEntry(Path(ReportName()), kReportBlockSize, kTickSize, market_.stocks[0].tick_layout.blocks,
              ticks_, to, &Tick, &EncodeTick);
    ticks_ = to;
    Apply();
  }

  void SetSeriesCount(const std::string& path, int32_t block_size, BarData (*make)(int32_t),
                      int32_t& count, int32_t to) {
    const SeriesData& layout = path == Path(market_.day_name)    ? market_.stocks[0].day_layout
                               : path == Path(market_.min1_name) ? market_.stocks[0].min1_layout
                                                                 : market_.stocks[0].min5_layout;
    GrowEntry(path, block_size, kBarSize, layout.blocks, count, to, make, &EncodeBar);
    count = to;
    Apply();
  }

  void RewriteQuote() {
    ++quote_version_;
    const auto bytes = EncodeQuote(Quote(quote_version_));
    PatchFile(Path(market_.info_name), QuoteOffset(kCapacity, kSlot), bytes.data(), bytes.size());
    Apply();
  }

  void SetExRightsCount(int32_t n) {
    const auto byte = static_cast<uint8_t>(n);
    PatchFile(Path(market_.info_name), ExRightsOffset(kSlot), &byte, 1);
    ex_rights_ = n;
    Apply();
  }

  // The figures first, the update date (the block's change stamp) last.
  void PublishFinance() {
    ++finance_version_;
    const auto bytes = EncodeFinance(Finance(finance_version_));
    const std::string path = Path(market_.info_name);
    PatchFile(path, FinanceOffset(kSlot) + 4, bytes.data() + 4, bytes.size() - 4);
    PatchFile(path, FinanceOffset(kSlot), bytes.data(), 4);
    Apply();
  }

  void BumpReportStamp() {
    ++market_.report_stamp;
    uint8_t stamp[4];
    platform::StoreI32(stamp, market_.report_stamp);
    PatchFile(Path(ReportName()), 8, stamp, sizeof stamp);
  }

  void TruncateAndRegrow(std::mt19937& random) {
    ++rewrites_;
    const std::array<std::string, 5> names = {market_.info_name, ReportName(), market_.day_name,
                                              market_.min_name, market_.min1_name};
    const std::string path = Path(names[std::uniform_int_distribution<size_t>(0, 4)(random)]);
    const auto size = static_cast<int64_t>(ReadFileBytes(path).size());
    TruncateFile(path, std::uniform_int_distribution<int64_t>(0, size)(random));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    // The file as the model says, made aside and written over the shrunk one.
    WriteMarketFiles(market_, scratch_.path());
    WriteFileBytes(path, ReadFileBytes(scratch_.path() + path.substr(dir_.size())));
  }

  std::string ReportName() const { return "Report.dat"; }

  // The model follows what was published.
  void Apply() {
    StockData& s = market_.stocks[0];
    s.ticks = Prefix(&Tick, ticks_);
    s.day = Prefix(&DayBar, days_);
    s.min1 = Prefix(&Min1Bar, min1_);
    s.min5 = Prefix(&Min5Bar, min5_);
    s.quote = Quote(quote_version_);
    s.finance = Finance(finance_version_);
    s.ex_rights_count = static_cast<uint8_t>(ex_rights_);
  }

  std::string dir_;
  TempDir scratch_;
  MarketData market_;
  int32_t ticks_ = 10, days_ = 20, min1_ = 10, min5_ = 10, ex_rights_ = 2;
  int32_t quote_version_ = 1, finance_version_ = 1;
  int operations_ = 0, rewrites_ = 0;
};

// Every presentation of a stock, in the order the final check relies on: each bar kind without
// the adjustment first, so that the adjusted one is computed from the records as they are now.
struct Presentation {
  const char* name;
  std::function<void(const std::shared_ptr<data::IZongLi>&, view::StringGrid&)> run;
};

std::vector<Presentation> Presentations() {
  using view::PresentBars;
  return {
      {"quote", [](auto& c, auto& g) { view::PresentQuote(kKey, g, c); }},
      {"ticks", [](auto& c, auto& g) { view::PresentTicks(kKey, g, c); }},
      {"day", [](auto& c, auto& g) { PresentBars(kKey, g, c, true, 1, false); }},
      {"day adjusted", [](auto& c, auto& g) { PresentBars(kKey, g, c, true, 1, true); }},
      {"minute 1", [](auto& c, auto& g) { PresentBars(kKey, g, c, false, 1, false); }},
      {"minute 1 adjusted", [](auto& c, auto& g) { PresentBars(kKey, g, c, false, 1, true); }},
      {"minute 5", [](auto& c, auto& g) { PresentBars(kKey, g, c, false, 5, false); }},
      {"minute 5 adjusted", [](auto& c, auto& g) { PresentBars(kKey, g, c, false, 5, true); }},
      {"finance", [](auto& c, auto& g) { view::PresentFinance(kKey, g, c); }},
      {"ex-rights", [](auto& c, auto& g) { view::PresentExRights(kKey, g, c); }},
  };
}

std::string F(float v) { return platform::FloatText(v, {}); }
std::string Time(int32_t t) {
  return platform::DateTimeText(platform::EpochToDateTime(t), platform::IsoFormats());
}

// The oldest `stored` rows of a bar grid (newest first) against the records.
void ExpectStoredBars(const view::StringGrid& grid, const std::vector<BarData>& bars) {
  const int n = grid.RowCount() - 1;
  ASSERT_GE(n, static_cast<int>(bars.size()));
  for (size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    const int row = n - static_cast<int>(i);
    const BarData& b = bars[i];
    EXPECT_THAT(std::vector<std::string>({grid.Cell(1, row), grid.Cell(2, row), grid.Cell(3, row),
                                          grid.Cell(4, row), grid.Cell(5, row), grid.Cell(6, row),
                                          grid.Cell(7, row)}),
                ::testing::ElementsAre(Time(b.time), F(b.open), F(b.high), F(b.low), F(b.close),
                                       F(b.volume), F(b.amount)));
  }
}

// What the final presentation of a kind must show, from the writer's last state.
void ExpectModel(const std::string& kind, const view::StringGrid& g, const Writer& w) {
  const StockData& s = w.market().stocks[0];
  if (kind == "quote") {
    const QuoteData& q = s.quote;
    EXPECT_EQ(g.Cell(1, 1), Time(q.time));
    EXPECT_EQ(g.Cell(2, 1), F(q.close));
    EXPECT_EQ(g.Cell(6, 1), F(q.ask_price[0]));
    EXPECT_EQ(g.Cell(26, 1), F(q.volume));
    EXPECT_EQ(g.Cell(27, 1), F(q.amount));
    EXPECT_EQ(g.Cell(28, 1), F(q.high));
  } else if (kind == "ticks") {
    ASSERT_EQ(g.RowCount(), w.ticks() + 1);
    for (int32_t i = 1; i <= w.ticks(); ++i) {
      SCOPED_TRACE(i);
      const int row = w.ticks() - i + 1;
      const TickData& t = s.ticks[static_cast<size_t>(i - 1)];
      EXPECT_EQ(g.Cell(0, row), platform::IntText(i));
      EXPECT_EQ(g.Cell(1, row), Time(t.time));
      EXPECT_EQ(g.Cell(2, row), platform::IntText(t.trade_count_low));
      EXPECT_EQ(g.Cell(3, row), F(t.price));
      EXPECT_EQ(g.Cell(26, row), F(t.volume));
    }
  } else if (kind == "day") {
    EXPECT_EQ(g.RowCount(), w.days() + 1);  // the quote's day is the first bar's: no bar added
    ExpectStoredBars(g, s.day);
  } else if (kind == "minute 1") {
    ExpectStoredBars(g, s.min1);
  } else if (kind == "minute 5") {
    ExpectStoredBars(g, s.min5);
  } else if (kind == "finance") {
    EXPECT_EQ(g.Cell(2, 1), platform::IntText(s.finance.update_date));
    for (size_t k = 0; k < s.finance.figures.size(); ++k) {
      EXPECT_EQ(g.Cell(4 + static_cast<int>(k), 1), F(s.finance.figures[k])) << k;
    }
  } else if (kind == "ex-rights") {
    ASSERT_EQ(g.RowCount(), w.ex_rights() + 1);
    for (int32_t r = 1; r <= w.ex_rights(); ++r) {
      const ExRightsData& e = s.ex_rights[static_cast<size_t>(r - 1)];
      EXPECT_THAT(std::vector<std::string>(
                      {g.Cell(0, r), g.Cell(1, r), g.Cell(2, r), g.Cell(3, r), g.Cell(4, r)}),
                  ::testing::ElementsAre(Time(e.date), F(e.bonus_ratio), F(e.rights_ratio),
                                         F(e.rights_price), F(e.dividend)))
          << r;
    }
  }
}

TEST(WriterRaceTest, ReadersSurviveAWriterAndEndOnTheFinalFiles) {
  TempDir dir;
  Writer writer;
  Installation described;
  described.markets = {writer.market()};
  const WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  writer.Attach(w.market_dir("SZ"));
  const std::shared_ptr<data::IZongLi> catalog = OpenCatalog(w);
  ASSERT_TRUE(catalog->FindStock(kKey));

  std::atomic<bool> stop{false};
  std::atomic<int> operations{0};
  std::exception_ptr writer_failure;
  std::thread writer_thread([&] {
    std::mt19937 random(7);
    try {
      while (!stop.load()) {
        writer.Step(random);
        ++operations;
        std::this_thread::yield();
      }
    } catch (...) {
      writer_failure = std::current_exception();
    }
  });

  const std::vector<Presentation> kinds = Presentations();
  int our_errors = 0;
  std::vector<std::string> foreign;  // anything not of our hierarchy
  view::StringGrid grid;
  int iterations = 0;
  for (; iterations < kMaxReaderIterations &&
         (iterations < kReaderIterations || operations.load() < kWriterOperations);
       ++iterations) {
    for (const Presentation& p : kinds) {
      try {
        p.run(catalog, grid);
      } catch (const platform::Error&) {
        ++our_errors;
      } catch (const std::exception& e) {
        foreign.push_back(std::string(p.name) + ": " + e.what());
      }
    }
  }
  stop = true;
  writer_thread.join();
  if (writer_failure) std::rethrow_exception(writer_failure);
  EXPECT_THAT(foreign, ::testing::IsEmpty());
  // The counts are worth seeing when the figures of the note are refreshed.
  std::printf(
      "reader iterations %d x %zu kinds, errors of ours %d, writer operations %d "
      "(%d truncate-and-rewrite)\n",
      iterations, kinds.size(), our_errors, writer.operations(), writer.rewrites());
  ASSERT_GT(writer.rewrites(), 0);

  // The writer has stopped: the catalog that lived through it shows what a fresh one shows, and
  // what the writer last wrote.
  const std::shared_ptr<data::IZongLi> fresh = OpenCatalog(w);
  for (const Presentation& p : kinds) {
    SCOPED_TRACE(p.name);
    view::StringGrid lived;
    view::StringGrid reference;
    // The finance grid writes the three dates before the first figure that checks the block's
    // stamp, and the dates themselves check only until loaded: after a new block the dates of
    // one presentation are still the old block's. The next one shows the new block whole.
    if (std::string_view(p.name) == "finance") {
      ASSERT_NO_THROW(p.run(catalog, lived));
    }
    ASSERT_NO_THROW(p.run(catalog, lived));
    ASSERT_NO_THROW(p.run(fresh, reference));
    EXPECT_EQ(Cells(lived), Cells(reference));
    ExpectModel(p.name, lived, writer);
  }
}

}  // namespace
}  // namespace vavazav::test
