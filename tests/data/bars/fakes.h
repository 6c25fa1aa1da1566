#pragma once

// Small in-memory stand-ins for the readers a bar series builds on, and helpers that write the
// series' block-indexed files.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/bars/series.h"
#include "data/ivek.h"
#include "tests/support/installation.h"
#include "tests/support/reader_fakes.h"

namespace vavazav::test {

// The bars of a series through its interface: time, prices, volume and amount.
inline std::vector<data::bars::Bar> BarsOf(data::Imin& series) {
  std::vector<data::bars::Bar> out;
  const int32_t n = series.GetCount();
  for (int32_t i = 1; i <= n; ++i) {
    data::bars::Bar bar;
    bar.Time = series.GetTime(i);
    bar.Open = series.GetOpen(i);
    bar.High = series.GetHigh(i);
    bar.Low = series.GetLow(i);
    bar.Close = series.GetClose(i);
    bar.Volume = series.GetVolume(i);
    bar.Amount = series.GetAmount(i);
    out.push_back(bar);
  }
  return out;
}

// The same with a daily series' two tail bytes.
inline std::vector<data::bars::Bar> BarsWithTails(data::IDayhq& series) {
  std::vector<data::bars::Bar> out = BarsOf(series);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto n = static_cast<int32_t>(i) + 1;
    out[i].Tail = {series.GetTailByte0(n), series.GetTailByte1(n), 0, 0};
  }
  return out;
}

// Ex-rights records. `later` (when set) replaces the records from the second GetCount on, as if
// the other application rewrote them meanwhile.
class FakeChuQuan : public data::IChuQuan {
 public:
  std::vector<ExRightsData> records;
  std::vector<ExRightsData> later;
  bool use_later = false;
  int count_calls = 0;
  int select_calls = 0;

  bool SelectRecord(int32_t index) override {
    ++select_calls;
    if (index < 1 || index > static_cast<int32_t>(loaded_.size())) return false;
    current_ = loaded_[static_cast<size_t>(index) - 1];
    return true;
  }
  float GetDividend() override { return current_.dividend; }
  int32_t GetCount() override {
    ++count_calls;
    loaded_ = (use_later && count_calls > 1) ? later : records;
    return static_cast<int32_t>(loaded_.size());
  }
  float GetRightsRatio() override { return current_.rights_ratio; }
  float GetRightsPrice() override { return current_.rights_price; }
  int32_t GetDate() override { return current_.date; }
  std::string GetDateText() override { return {}; }
  float GetBonusRatio() override { return current_.bonus_ratio; }

 private:
  std::vector<ExRightsData> loaded_;
  ExRightsData current_;
};

inline std::string BarRecord(const BarData& bar) {
  const auto bytes = EncodeBar(bar);
  return std::string(bytes.begin(), bytes.end());
}

// A block-indexed bar file holding one stock's bars (blocks allocated by the writer unless given).
inline std::string BarFileBytes(int32_t block_size, const std::string& code,
                                const std::vector<BarData>& bars,
                                std::vector<int16_t> blocks = {}) {
  BlockFileWriter writer(block_size, 32);
  std::vector<std::string> records;
  for (const BarData& bar : bars) records.push_back(BarRecord(bar));
  writer.AddEntry(code, records, std::move(blocks));
  return writer.Bytes();
}

// Rewrites a file in place (same inode), so that streams already open see the new bytes, as
// they see the other application's writes.
inline void OverwriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Seconds since 1970 of a day plus a time of day.
constexpr int32_t At(int32_t day, int32_t hours, int32_t minutes, int32_t seconds = 0) {
  return day + hours * 3600 + minutes * 60 + seconds;
}

// 2024-03-01 00:00:00.
inline constexpr int32_t kDay = 1709251200;
inline constexpr int32_t kOneDay = 86400;

}  // namespace vavazav::test
