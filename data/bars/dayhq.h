#pragma once

// The daily bar series of a stock: day.dat, adjusted for ex-rights while the switch is on, plus
// a bar for today made from the latest quote while day.dat does not hold today yet.

#include <cstdint>
#include <memory>
#include <string>

#include "data/bars/series.h"
#include "data/bars/stored_bars.h"
#include "data/ivek.h"

namespace vavazav::data::bars {

class Tdayhq : public DaySeriesBase, public BarSource {
 public:
  // `ex_rights` may be none (a stock without records). Searches the stock's entry in day.dat;
  // reads no bars.
  Tdayhq(std::shared_ptr<IBaseZiLiao> context, const std::string& code, std::shared_ptr<Ihq0> quote,
         std::shared_ptr<IChuQuan> ex_rights);

  int32_t GetPeriod() override { return 1; }
  std::string GetSourceFile() override { return "day.dat"; }

  std::span<const Bar> ValidBars() const override {
    return {bars_.data(), static_cast<size_t>(count_)};
  }
  int32_t StoredBarCount() const override { return stored_.stored_count(); }
  uint64_t StoredVersion() const override { return stored_.version(); }

 protected:
  void Refresh() override { Reload(); }

 private:
  void Reload();
  platform::FileStream* DayStream();

  std::shared_ptr<IBaseZiLiao> context_;
  std::shared_ptr<IChuQuan> ex_rights_;
  std::shared_ptr<Ihq0> quote_;
  StoredBars stored_;
};

}  // namespace vavazav::data::bars
