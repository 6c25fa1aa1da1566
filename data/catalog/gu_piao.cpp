#include "data/catalog/gu_piao.h"

#include <string_view>

#include "data/store/context_streams.h"
#include "data/catalog/stock_info.h"
#include "data/readers.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace vavazav::data::catalog {

namespace {

FileStream* InfoStream(IBaseZiLiao& context) { return store::CurrentStream(&context, store::DataFile::kInfo); }

}  // namespace

TGuPiao::TGuPiao(std::shared_ptr<IBaseZiLiao> context, int32_t slot, int64_t record_base,
                 const StockPrefetch* prefetch)
    : context_(std::move(context)) {
  if (!context_) return;
  FileStream* info = InfoStream(*context_);
  if (info == nullptr) return;  // a closed file set: no code, no name, no readers

  std::array<char, kCodeSize + kNameSize> record;
  if (prefetch != nullptr && prefetch->record) {
    record = *prefetch->record;
  } else {
    info->Seek(StockRecordOffset(record_base, slot));
    info->ReadExact(record.data(), kCodeSize);
    info->ReadExact(record.data() + kCodeSize, kNameSize);
  }
  code_raw_ = platform::Trim(std::string_view(record.data(), kCodeSize));
  code_ = CodeText(code_raw_);
  name_raw_ = platform::Trim(std::string_view(record.data() + kCodeSize, kNameSize));
  if (prefetch != nullptr && prefetch->ex_rights_count) {
    ex_rights_count_ = *prefetch->ex_rights_count;
  } else {
    info->Seek(ExRightsCountOffset(slot));
    info->ReadExact(&ex_rights_count_, 1);
  }
  slot_ = slot;
  record_base_ = record_base;
  readers_pending_ = true;
}

void TGuPiao::CreateReaders() {
  // Made into locals first: a constructor that raises leaves no reader half of the set.
  std::shared_ptr<IChuQuan> chu_quan =
      ex_rights_count_ != 0 ? CreateChuQuan(context_, StockBlockOffset(slot_)) : nullptr;
  std::shared_ptr<Ihq0> hq0 = CreateHq0(context_, QuoteOffset(record_base_, slot_));
  std::shared_ptr<Icw0> cw0 = CreateCw0(context_, FinanceOffset(slot_));
  std::shared_ptr<IFenBi> fen_bi = data::CreateFenBi(context_, code_raw_);
  std::shared_ptr<IDayhq> dayhq = data::CreateDayhq(context_, code_raw_, hq0, chu_quan);
  std::shared_ptr<Imin> min1 = data::CreateMin(context_, code_raw_, 1, fen_bi, chu_quan);
  std::shared_ptr<Imin> five_min = data::CreateMin(context_, code_raw_, 5, fen_bi, chu_quan);
  chu_quan_ = std::move(chu_quan);
  hq0_ = std::move(hq0);
  cw0_ = std::move(cw0);
  fen_bi_ = std::move(fen_bi);
  dayhq_ = std::move(dayhq);
  min1_ = std::move(min1);
  five_min_ = std::move(five_min);
  readers_pending_ = false;
}

std::shared_ptr<IChuQuan> TGuPiao::GetChuQuan() {
  EnsureReaders();
  return chu_quan_;
}

std::shared_ptr<Icw0> TGuPiao::GetCw0() {
  EnsureReaders();
  return cw0_;
}

std::shared_ptr<IFenBi> TGuPiao::GetFenBi() {
  EnsureReaders();
  return fen_bi_;
}

std::shared_ptr<Ihq0> TGuPiao::GetHq0() {
  EnsureReaders();
  return hq0_;
}

void TGuPiao::CreateFenBi() { fen_bi_ = data::CreateFenBi(context_, code_raw_); }

void TGuPiao::CreateDayhq() { dayhq_ = data::CreateDayhq(context_, code_raw_, hq0_, chu_quan_); }

std::shared_ptr<Imin> TGuPiao::CreateMinSeries(int32_t period) {
  return data::CreateMin(context_, code_raw_, period, fen_bi_, chu_quan_);
}

void TGuPiao::ReleaseSeries() {
  if (readers_pending_) return;  // nothing loaded yet
  // All made before any is replaced: a creation that fails leaves the stock as it was. The
  // minute series are built on the new tick reader.
  std::shared_ptr<IFenBi> fen_bi = fen_bi_ ? data::CreateFenBi(context_, code_raw_) : nullptr;
  std::shared_ptr<IDayhq> dayhq =
      dayhq_ ? data::CreateDayhq(context_, code_raw_, hq0_, chu_quan_) : nullptr;
  std::shared_ptr<Imin> min1 =
      min1_ ? data::CreateMin(context_, code_raw_, 1, fen_bi, chu_quan_) : nullptr;
  std::shared_ptr<Imin> five_min =
      five_min_ ? data::CreateMin(context_, code_raw_, 5, fen_bi, chu_quan_) : nullptr;
  fen_bi_ = std::move(fen_bi);
  dayhq_ = std::move(dayhq);
  min1_ = std::move(min1);
  five_min_ = std::move(five_min);
  duo_day_.reset();
  duo_min_.reset();
  for (auto& series : calendar_) series.reset();
}

bool TGuPiao::GetChuQuanEnabled() {
  auto sw = context_ ? context_->GetChuQuanSwitch() : nullptr;
  return sw && sw->GetEnabled() != 0;
}

void TGuPiao::SetChuQuanEnabled(bool value) {
  auto sw = context_ ? context_->GetChuQuanSwitch() : nullptr;
  if (sw) sw->SetEnabled(value ? 1 : 0);
}

AdjustMode TGuPiao::GetChuQuanMode() {
  auto sw = context_ ? context_->GetChuQuanSwitch() : nullptr;
  return sw ? sw->GetMode() : AdjustMode::kNone;
}

void TGuPiao::SetChuQuanMode(AdjustMode mode) {
  auto sw = context_ ? context_->GetChuQuanSwitch() : nullptr;
  if (sw) sw->SetMode(mode);
}

std::shared_ptr<IDayhq> TGuPiao::GetCalendarSeries(CalendarPeriod period) {
  const int32_t slot = static_cast<int32_t>(period) - static_cast<int32_t>(CalendarPeriod::kWeek);
  if (slot < 0 || slot >= static_cast<int32_t>(calendar_.size())) return nullptr;
  EnsureReaders();
  if (!dayhq_ && context_) CreateDayhq();
  std::shared_ptr<IDayhq>& cached = calendar_[static_cast<size_t>(slot)];
  if (!cached && dayhq_) cached = CreateCalendarDay(period, dayhq_);
  return cached;
}

int32_t TGuPiao::GetSkippedExRightsCount() {
  EnsureReaders();
  return CountSkippedExRights(chu_quan_.get());
}

std::string TGuPiao::GetName() {
  if (!name_) name_ = platform::Cp936ToUtf8(name_raw_);
  return *name_;
}

std::shared_ptr<IDayhq> TGuPiao::GetDayhq(int32_t n) {
  EnsureReaders();
  if (!dayhq_ && context_) CreateDayhq();
  if (n <= 0) return nullptr;
  if (n == 1) return dayhq_;
  if (duo_day_ && duo_day_->GetPeriod() != n) duo_day_.reset();
  // Without a daily series there is nothing to build on.
  if (!duo_day_ && dayhq_) duo_day_ = CreateDuoDay(n, dayhq_);
  return duo_day_;
}

std::shared_ptr<Imin> TGuPiao::GetMin(int32_t n) {
  EnsureReaders();
  if (!fen_bi_ && context_) CreateFenBi();
  const int32_t r = n % 5;  // truncating: 1..4 only for positive n that are not multiples of 5
  if (r >= 1) {
    if (!min1_ && context_) min1_ = CreateMinSeries(1);
    if (n == 1) return min1_;
    if (duo_min_ && duo_min_->GetPeriod() != n) duo_min_.reset();
    if (!duo_min_ && min1_) duo_min_ = CreateDuoMin(n, min1_, context_);
    return duo_min_;
  }
  if (!five_min_ && context_) five_min_ = CreateMinSeries(5);
  if (n > 5) {
    // Over the 5-minute series a new one every call; it replaces whatever is cached.
    duo_min_ = five_min_ ? CreateDuoMin(n, five_min_, context_) : nullptr;
    return duo_min_;
  }
  return five_min_;
}

}  // namespace vavazav::data::catalog
