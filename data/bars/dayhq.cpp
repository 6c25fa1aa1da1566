#include "data/bars/dayhq.h"

#include <utility>

#include "data/bars/chu_quan_adjust.h"
#include "data/readers.h"
#include "data/store/block_file.h"
#include "data/store/context_streams.h"

namespace vavazav::data::bars {

Tdayhq::Tdayhq(std::shared_ptr<IBaseZiLiao> context, const std::string& code,
               std::shared_ptr<Ihq0> quote, std::shared_ptr<IChuQuan> ex_rights)
    : DaySeriesBase(-1.0f, -1),
      context_(std::move(context)),
      ex_rights_(std::move(ex_rights)),
      quote_(std::move(quote)),
      stored_(store::kDayBlockSize, /*keep_tail=*/true, code) {
  stored_.FindEntry(DayStream());
}

platform::FileStream* Tdayhq::DayStream() {
  return store::CurrentStream(context_.get(), store::DataFile::kDay);
}

void Tdayhq::Reload() {
  const AdjustMode mode = context_ != nullptr ? ChuQuanMode(*context_) : AdjustMode::kNone;
  // Room for today's bar after the stored bars.
  const int32_t stored = stored_.Update(DayStream(), mode, ex_rights_.get(), bars_, 1);
  count_ = stored;

  if (quote_ == nullptr) return;
  quote_->Refresh();
  const int32_t t = quote_->GetTime();
  if (stored < 1) return;
  const Bar& last = bars_[static_cast<size_t>(stored) - 1];
  if (static_cast<int64_t>(t) <= static_cast<int64_t>(last.Time) + kSecondsPerDay) return;
  // Today's bar is made in the current-bar record, so it keeps whatever Tail that record holds.
  current_.Time = t - t % kSecondsPerDay;
  current_.Open = quote_->GetOpen();
  current_.High = quote_->GetHigh();
  current_.Low = quote_->GetLow();
  current_.Close = quote_->GetClose();
  current_.Volume = quote_->GetVolume();
  current_.Amount = quote_->GetAmount();
  bars_[static_cast<size_t>(stored)] = current_;
  // Forward leaves today's bar as the quote has it; backward adjusts it like a stored bar of
  // today, so that the series has no jump at today (and counts it only once it is adjusted).
  if (mode == AdjustMode::kBackward) {
    ApplyChuQuan(std::span<Bar>(&bars_[static_cast<size_t>(stored)], 1), ex_rights_.get(), mode);
  }
  count_ = stored + 1;
}

}  // namespace vavazav::data::bars

namespace vavazav::data {

std::shared_ptr<IDayhq> CreateDayhq(std::shared_ptr<IBaseZiLiao> context, const std::string& code,
                                    std::shared_ptr<Ihq0> quote,
                                    std::shared_ptr<IChuQuan> ex_rights) {
  return std::make_shared<bars::Tdayhq>(std::move(context), code, std::move(quote),
                                        std::move(ex_rights));
}

}  // namespace vavazav::data
