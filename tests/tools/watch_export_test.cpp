// vavazav-export --watch over a file that its writer changes between the checks: the output
// follows the file, each grid is flushed as it is written, and a check when nothing changed reads
// only the change test.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stream.h"
#include "platform/text.h"
#include "tests/support/installation.h"
#include "tests/tools/string_console.h"
#include "tools/export/exporter.h"

namespace vavazav::test {
namespace {

using ::testing::HasSubstr;

constexpr int32_t kToday = 1704672000;  // 2024-01-08 00:00:00

TickData Tick(int32_t i) {
  TickData t;
  t.time = kToday + 9 * 3600 + 30 * 60 + 3 * i;
  t.price = 10 + 0.25f * static_cast<float>(i % 8);
  t.volume = 100.0f * static_cast<float>(i + 1);
  t.amount = t.volume * 10;
  return t;
}

// SZ000001 with a quote and `ticks` ticks of the day.
StockData WatchedStock(int32_t ticks) {
  StockData s;
  s.code = "000001";
  s.name_gbk = platform::Utf8ToCp936("平安银行");
  s.quote.time = kToday + 10 * 3600;
  s.quote.close = 10.5f;
  for (int32_t i = 0; i < ticks; ++i) s.ticks.push_back(Tick(i));
  return s;
}

// Each pause runs the writer's step for it and notes the read calls made so far.
class WatchingConsole : public tools::Console {
 public:
  explicit WatchingConsole(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
  void Out(std::string_view bytes) override { out.append(bytes); }
  void Err(std::string_view bytes) override { err.append(bytes); }
  bool ErrIsTerminal() override { return false; }
  void Wait(std::chrono::milliseconds span) override {
    waits.push_back(span);
    reads_at_wait.push_back(platform::FileStream::TotalReadCalls());
    if (waits.size() <= steps_.size() && steps_[waits.size() - 1]) steps_[waits.size() - 1]();
  }
  void Flush() override { flushed_at.push_back(out.size()); }
  std::string out, err;
  std::vector<size_t> flushed_at;
  std::vector<std::chrono::milliseconds> waits;
  std::vector<uint64_t> reads_at_wait;

 private:
  std::vector<std::function<void()>> steps_;
};

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(WatchExportTest, TheGridFollowsAGrowingFileAndQuietChecksReadOnlyTheChangeTest) {
  struct Case {
    const char* kind;
    std::function<void(MarketData&)> change;
    const char* header;    // the first header cell, once per printed grid
    const char* new_text;  // in the grid printed after the change only
    uint64_t quiet_reads;  // one of them: the stock list's stamp, looked at to find the stock
  };
  const Case cases[] = {
      {"ticks",
       [](MarketData& m) {
         m.stocks[0].ticks.push_back(Tick(300));
         ++m.report_stamp;  // as a producer does when it appends
       },
       "数量,", "\r\n301,", 3},
      {"quote", [](MarketData& m) { m.stocks[0].quote.close = 10.75f; }, ",时间,收盘价,", ",10.75,",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TempDir dir;
    MarketData market;
    market.stocks = {WatchedStock(300)};  // two blocks of ticks
    Installation described;
    described.markets = {market};
    const WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
    const auto publish = [&] { WriteMarketFiles(market, w.market_dir("SZ")); };

    // Quiet, the writer's change, quiet, quiet.
    WatchingConsole console({nullptr,
                             [&] {
                               c.change(market);
                               publish();
                             },
                             nullptr, nullptr});
    EXPECT_EQ(RunExporterOn(console, {"--registry", w.registry_file, "--watch", "3",
                                      "--watch-limit", "4", c.kind, "SZ000001"}),
              0)
        << console.err;

    ASSERT_EQ(console.waits.size(), 4u);
    EXPECT_EQ(console.waits[0], std::chrono::seconds(3));
    // The grid at the start and once after the change, nothing for the quiet checks.
    EXPECT_EQ(CountOf(console.out, c.header), 2u) << console.out;
    EXPECT_EQ(CountOf(console.err, "label: "), 2u) << console.err;
    const size_t second = console.out.find(c.header, 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(console.out.substr(0, second).find(c.new_text), std::string::npos);
    EXPECT_THAT(console.out.substr(second), HasSubstr(c.new_text));
    // Each grid is handed on as soon as it is written (a pipe does not wait for the buffer).
    EXPECT_EQ(console.flushed_at, (std::vector<size_t>{second, console.out.size()}));
    // The checks between waits 1 and 2 and between waits 3 and 4 found nothing new.
    EXPECT_LE(console.reads_at_wait[1] - console.reads_at_wait[0], c.quiet_reads);
    EXPECT_LE(console.reads_at_wait[3] - console.reads_at_wait[2], c.quiet_reads);
  }
}

// In the data layout the watch appends: after the header and the first ticks only the ticks that
// are new, each quote as one more row, and no header again.
TEST(WatchExportTest, TheDataLayoutAppendsOnlyTheNewRows) {
  TempDir dir;
  MarketData market;
  market.stocks = {WatchedStock(3)};
  Installation described;
  described.markets = {market};
  const WrittenInstallation w = WriteInstallation(described, dir.path() + "/prefix");
  const auto grow = [&] {
    market.stocks[0].ticks.push_back(Tick(static_cast<int32_t>(market.stocks[0].ticks.size())));
    market.stocks[0].quote.close += 0.25f;
    ++market.report_stamp;
    WriteMarketFiles(market, w.market_dir("SZ"));
  };
  for (const char* kind : {"ticks", "quote"}) {
    SCOPED_TRACE(kind);
    WatchingConsole console({grow, nullptr, grow});
    ASSERT_EQ(RunExporterOn(console, {"--registry", w.registry_file, "--layout", "data", "--watch",
                                      "3", "--watch-limit", "3", kind, "SZ000001"}),
              0)
        << console.err;
    ASSERT_EQ(console.flushed_at.size(), 3u);
    const std::string first = console.out.substr(0, console.flushed_at[0]);
    EXPECT_EQ(CountOf(console.out, "time,"), 1u) << console.out;  // one header
    EXPECT_EQ(CountOf(first, "\r\n"), std::string(kind) == "ticks" ? 4u : 2u) << first;
    // Each change adds one row.
    EXPECT_EQ(CountOf(console.out.substr(console.flushed_at[0]), "\r\n"), 2u) << console.out;
    if (std::string(kind) == "ticks") {
      EXPECT_THAT(console.out.substr(console.flushed_at[0]),
                  ::testing::StartsWith("2024-01-08 09:30:09,"));
    }
    grow();  // the next kind starts from a longer file: no matter
  }
}

}  // namespace
}  // namespace vavazav::test
