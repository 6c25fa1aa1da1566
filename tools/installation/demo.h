#pragma once

// A deterministic demo installation in the layout users have under Wine: markets SH and SZ with
// GBK names, several years of daily bars, recent 1- and 5-minute bars, today's ticks and a latest
// quote that agrees with them, ex-rights events and finance blocks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/installation/installation.h"

namespace vavazav::tools::installation {

struct DemoOptions {
  int32_t stocks = 300;  // per market, at most kMaxDemoStocks
  uint64_t seed = 1;
  std::string today = "2026-12-18";  // YYYY-MM-DD: the day of the ticks and of the quote
  int32_t days = 1000;               // daily bars per stock (fewer for recent listings)
  int32_t ticks = 3000;              // ticks of today per stock
  int32_t min1_days = 5;             // trading days of 1-minute bars before today
  int32_t min5_days = 20;            // trading days of 5-minute bars before today
};

// What one entry of the block-indexed files can address (25 blocks): 6400 daily or 5-minute
// bars, 12800 1-minute bars (240 a day), 5900 ticks.
inline constexpr int32_t kMaxDemoStocks = 5999;
inline constexpr int32_t kMaxDemoDays = 6400;
inline constexpr int32_t kMaxDemoTicks = 5900;
inline constexpr int32_t kMaxDemoMin1Days = 53;
inline constexpr int32_t kMaxDemoMin5Days = 133;

// Days since 1970-01-01 of a YYYY-MM-DD date; nothing for anything else.
std::optional<int32_t> DaysFromIsoDate(std::string_view text);

// The options as written: block numbers are 16-bit, so a file holds at most 32768 blocks, and
// with many stocks the daily bars, ticks or minute days per stock are cut to what fits (5000
// stocks: 1536 daily bars, 1416 ticks). A note for each cut goes to `notes` when given. Options
// out of range raise std::invalid_argument.
DemoOptions FitDemoOptions(const DemoOptions& requested, std::vector<std::string>* notes);

// Writes the installation under `prefix` (system.reg, dosdevices/c: -> ../drive_c, and
// drive_c/VELTRANO/data/SH and SZ) with FitDemoOptions(options).
WrittenInstallation WriteDemoInstallation(const DemoOptions& options, const std::string& prefix);

}  // namespace vavazav::tools::installation
