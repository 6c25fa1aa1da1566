#pragma once

// Series of a longer period than the files offer. They compute no bars yet: each answers as an
// empty series of period n and keeps its base series for the day it does.

#include <cstdint>
#include <memory>

#include "data/bars/series.h"
#include "data/ivek.h"

namespace vavazav::data::bars {

// n-minute bars over a 1-minute or 5-minute series.
class TDuoMin : public SeriesBase<Imin> {
 public:
  TDuoMin(int32_t n, std::shared_ptr<Imin> base)
      : SeriesBase<Imin>(0.0f, 0), period_(n), base_(std::move(base)) {}

  // The count without the refresh step.
  int32_t GetCount() override { return count_; }
  int32_t GetPeriod() override { return period_; }

 protected:
  void Refresh() override {}

 private:
  int32_t period_;
  std::shared_ptr<Imin> base_;
};

// n-day bars over the daily series.
class TDuoDay : public DaySeriesBase {
 public:
  TDuoDay(int32_t n, std::shared_ptr<IDayhq> base)
      : DaySeriesBase(0.0f, 0), period_(n), base_(std::move(base)) {}

  int32_t GetPeriod() override { return period_; }

 protected:
  void Refresh() override {}

 private:
  int32_t period_;
  std::shared_ptr<IDayhq> base_;
};

}  // namespace vavazav::data::bars
