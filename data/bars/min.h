#pragma once

// The 1-minute or 5-minute bar series of a stock: min1.dat or min.dat, adjusted for ex-rights
// while the switch is on, followed by today's bars made from the ticks.

#include <cstdint>
#include <memory>
#include <string>

#include "data/bars/series.h"
#include "data/bars/stored_bars.h"
#include "data/ivek.h"

namespace vavazav::data::bars {

class Tmin : public SeriesBase<Imin>, public BarSource {
 public:
  // `period` 1 reads min1.dat, any other min.dat (the stock makes only 1 and 5). `ex_rights` may
  // be none. Searches the stock's entry; reads no bars.
  Tmin(std::shared_ptr<IBaseZiLiao> context, const std::string& code, int32_t period,
       std::shared_ptr<IFenBi> ticks, std::shared_ptr<IChuQuan> ex_rights);

  int32_t GetPeriod() override { return period_; }
  std::string GetSourceFile() override { return period_ == 1 ? "min1.dat" : "min.dat"; }

  std::span<const Bar> ValidBars() const override {
    return {bars_.data(), static_cast<size_t>(count_)};
  }
  int32_t StoredBarCount() const override { return stored_.stored_count(); }
  uint64_t StoredVersion() const override { return stored_.version(); }

 protected:
  void Refresh() override { Reload(); }

 private:
  void Reload();
  platform::FileStream* Stream();

  std::shared_ptr<IBaseZiLiao> context_;
  std::shared_ptr<IChuQuan> ex_rights_;
  std::shared_ptr<IFenBi> ticks_;
  int32_t period_;
  StoredBars stored_;
  int32_t capacity_ = 0;  // P-minute bars in a trading day; 0 until the first build computes it
};

}  // namespace vavazav::data::bars
