#include "data/bars/min.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "data/bars/chu_quan_adjust.h"
#include "data/bars/today_bars.h"
#include "data/readers.h"
#include "data/store/block_file.h"
#include "data/store/context_streams.h"

namespace vavazav::data::bars {

Tmin::Tmin(std::shared_ptr<IBaseZiLiao> context, const std::string& code, int32_t period,
           std::shared_ptr<IFenBi> ticks, std::shared_ptr<IChuQuan> ex_rights)
    : SeriesBase<Imin>(0.0f, 0),
      context_(std::move(context)),
      ex_rights_(std::move(ex_rights)),
      ticks_(std::move(ticks)),
      period_(period),
      stored_(period == 1 ? store::kMin1BlockSize : store::kMinBlockSize,
              /*keep_tail=*/false, code) {
  stored_.FindEntry(Stream());
}

platform::FileStream* Tmin::Stream() {
  return store::CurrentStream(context_.get(),
                              period_ == 1 ? store::DataFile::kMin1 : store::DataFile::kMin);
}

void Tmin::Reload() {
  if (context_ == nullptr) return;
  const AdjustMode mode = ChuQuanMode(*context_);
  // Room for a trading day of today's bars (bounded: the capacity of garbage sessions is huge).
  const int32_t room =
      std::clamp(capacity_, 0, TodayAdvanceLimit(period_, context_->GetSessionCount()) + 1);
  const int32_t stored = stored_.Update(Stream(), mode, ex_rights_.get(), bars_, room);
  count_ = stored;
  if (ticks_ == nullptr) return;
  if (mode != AdjustMode::kBackward) {
    // Forward: today's bars are made from raw tick prices after the adjustment and stay so.
    count_ = BuildTodayBars(*context_, *ticks_, period_, stored, bars_, capacity_);
    return;
  }
  // Backward: today's bars are made as over unadjusted stored bars (a flat first bar copies the
  // last stored close as read) and then adjusted like stored bars of today.
  // (The array may grow while the bars are made: the last stored bar is found again by index.)
  // The records are taken first, so that a read error of theirs leaves no unadjusted bar counted.
  const std::vector<ExRightsRecord> records = TakeExRightsRecords(ex_rights_.get());
  const float adjusted_close = stored > 0 ? bars_[static_cast<size_t>(stored) - 1].Close : 0;
  if (stored > 0) bars_[static_cast<size_t>(stored) - 1].Close = stored_.raw_last_close();
  try {
    count_ = BuildTodayBars(*context_, *ticks_, period_, stored, bars_, capacity_);
  } catch (...) {
    if (stored > 0) bars_[static_cast<size_t>(stored) - 1].Close = adjusted_close;
    throw;
  }
  if (stored > 0) bars_[static_cast<size_t>(stored) - 1].Close = adjusted_close;
  if (count_ > stored) {
    AdjustBarsBackward(std::span<Bar>(bars_.data() + stored, static_cast<size_t>(count_ - stored)),
                       records);
  }
}

}  // namespace vavazav::data::bars

namespace vavazav::data {

std::shared_ptr<Imin> CreateMin(std::shared_ptr<IBaseZiLiao> context, const std::string& code,
                                int32_t period, std::shared_ptr<IFenBi> ticks,
                                std::shared_ptr<IChuQuan> ex_rights) {
  return std::make_shared<bars::Tmin>(std::move(context), code, period, std::move(ticks),
                                      std::move(ex_rights));
}

}  // namespace vavazav::data
