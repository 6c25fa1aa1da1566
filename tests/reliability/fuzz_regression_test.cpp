// The fuzz targets' drivers in the ordinary test run: the inputs a fuzzer found faults with
// (data/market/, data/registry/: each the smallest input of its finding) and the seed inputs
// made from the demo installation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/fuzz/market_input.h"
#include "tests/fuzz/registry_input.h"
#include "tests/support/installation.h"

namespace vavazav::test {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The files of a data folder, sorted; none when the folder does not exist.
std::vector<std::filesystem::path> Findings(const std::string& kind) {
  std::vector<std::filesystem::path> files;
  const std::filesystem::path dir = std::filesystem::path(VAVAZAV_RELIABILITY_DATA) / kind;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FuzzRegressionTest, MarketFindingsEndWithOurErrorsAtMost) {
  TempDir dir;
  fuzz::MarketSandbox sandbox(dir.path());
  for (const auto& file : Findings("market")) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_NO_THROW(sandbox.Run(Bytes(ReadFileBytes(file.string()))));
  }
}

TEST(FuzzRegressionTest, RegistryFindingsEndWithOurErrorsAtMost) {
  for (const auto& file : Findings("registry")) {
    SCOPED_TRACE(file.filename().string());
    EXPECT_NO_THROW(fuzz::RunRegistryInput(ReadFileBytes(file.string())));
  }
}

// The seeds as the seed maker makes them: a demo market and a round trip of its encoding.
TEST(FuzzRegressionTest, DemoMarketSeedsRunAndRoundTrip) {
  TempDir dir;
  DemoOptions options;
  options.stocks = 3;
  options.days = 20;
  options.ticks = 30;
  options.min1_days = 1;
  options.min5_days = 1;
  const WrittenInstallation w = WriteDemoInstallation(options, dir.path() + "/demo");
  fuzz::MarketInput input = fuzz::MarketInputOfFolder(w.market_dir("SZ"));
  const std::string encoded = fuzz::EncodeMarketInput(input);
  EXPECT_EQ(fuzz::EncodeMarketInput(fuzz::DecodeMarketInput(Bytes(encoded))), encoded);

  fuzz::MarketSandbox sandbox(dir.path() + "/sandbox");
  sandbox.Run(Bytes(encoded));
  // The sandbox holds the demo's files again, byte for byte.
  for (const char* name : {"stkInfo60.dat", "Report.dat", "day.dat", "min.dat", "min1.dat"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFileBytes(sandbox.market_dir() + "/" + name),
              ReadFileBytes(w.market_dir("SZ") + "/" + name));
  }
  EXPECT_FALSE(std::filesystem::exists(sandbox.market_dir() + "/Reportl.dat"));

  // Every switch, garbage sessions, negative periods and a shrunk file, on the same data.
  for (uint8_t flags : {0x0F, 0x0C, 0x09}) {
    SCOPED_TRACE(int{flags});
    input.control = {3,  flags, 0xFE, 0x80, 5,    9,    static_cast<uint8_t>(flags % 6),
                     77, 0xFF,  0x7F, 0x00, 0x80, 0x12, 0x34};
    EXPECT_NO_THROW(sandbox.Run(Bytes(fuzz::EncodeMarketInput(input))));
  }
}

TEST(FuzzRegressionTest, RegistrySeedsRun) {
  TempDir dir;
  const WrittenInstallation w = WriteDemoInstallation(DemoOptions{.stocks = 1}, dir.path());
  const std::string text = ReadFileBytes(w.registry_file);
  EXPECT_NO_THROW(fuzz::RunRegistryInput(text));
  // Every prefix of it: a file cut anywhere.
  for (size_t n = 0; n < text.size(); n += 7) {
    SCOPED_TRACE(n);
    EXPECT_NO_THROW(fuzz::RunRegistryInput(std::string_view(text).substr(0, n)));
  }
}

}  // namespace
}  // namespace vavazav::test
