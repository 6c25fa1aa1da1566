#include "data/catalog/gu_piao.h"

#include <string_view>
#include <utility>

#include "data/catalog/stock_info.h"
#include "data/readers.h"
#include "data/store/context_streams.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace vavazav::data::catalog {

namespace {

FileStream* InfoStream(IBaseZiLiao& context) {
  return store::CurrentStream(&context, store::DataFile::kInfo);
}

}  // namespace

TGuPiao::TGuPiao(std::shared_ptr<IBaseZiLiao> context, int32_t slot, int64_t record_base,
                 const StockPrefetch* prefetch, std::optional<int32_t> list_stamp)
    : context_(std::move(context)), list_stamp_(list_stamp) {
  if (!context_) return;
  std::array<char, kCodeSize + kNameSize> record;
  if (prefetch != nullptr && prefetch->record) {
    // Read a moment ago by the market, from its open stock list (a lookup of the stream for
    // each of thousands of stocks was a tenth of the load).
    record = *prefetch->record;
  } else {
    FileStream* info = InfoStream(*context_);
    if (info == nullptr) return;  // a closed file set: no code, no name, no readers
    info->Seek(StockRecordOffset(record_base, slot));
    info->ReadExact(record.data(), kCodeSize);
    info->ReadExact(record.data() + kCodeSize, kNameSize);
  }
  code_raw_ = platform::Trim(std::string_view(record.data(), kCodeSize));
  if (std::string text = CodeText(code_raw_); text != code_raw_) {
    code_text_ = std::make_unique<std::string>(std::move(text));
  }
  // The name ends at its first NUL: the field is padded with NULs, and what follows one is no
  // text (a NUL never reaches a cell).
  std::string_view name(record.data() + kCodeSize, kNameSize);
  name = name.substr(0, name.find('\0'));
  name_ = platform::Trim(name);
  slot_ = slot;
  record_base_ = record_base;
  readers_pending_ = true;
}

uint8_t TGuPiao::ExRightsCount() {
  uint8_t count = 0;
  if (FileStream* info = InfoStream(*context_)) {
    info->Seek(ExRightsCountOffset(slot_));
    info->ReadExact(&count, 1);
  }
  return count;
}

void TGuPiao::CreateReaders() {
  // Made into locals first: a constructor that raises leaves no reader half of the set.
  auto r = std::make_unique<Readers>();
  // Each reader of the slot checks that the slot still holds this stock; the quote reads the
  // code with the quote, the readers of the per-stock block also the list's stamp.
  const store::SlotIdentity slot{StockRecordOffset(record_base_, slot_), code_raw_, std::nullopt};
  store::SlotIdentity block_slot = slot;
  block_slot.list_stamp = list_stamp_;
  r->chu_quan =
      ExRightsCount() != 0 ? CreateChuQuan(context_, StockBlockOffset(slot_), block_slot) : nullptr;
  r->hq0 = CreateHq0(context_, QuoteOffset(record_base_, slot_), slot);
  r->cw0 = CreateCw0(context_, FinanceOffset(slot_), block_slot);
  r->fen_bi = data::CreateFenBi(context_, code_raw_);
  r->dayhq = data::CreateDayhq(context_, code_raw_, r->hq0, r->chu_quan);
  r->min1 = data::CreateMin(context_, code_raw_, 1, r->fen_bi, r->chu_quan);
  r->five_min = data::CreateMin(context_, code_raw_, 5, r->fen_bi, r->chu_quan);
  readers_ = std::move(r);
  readers_pending_ = false;
}

std::shared_ptr<IChuQuan> TGuPiao::GetChuQuan() { return EnsureReaders().chu_quan; }

std::shared_ptr<Icw0> TGuPiao::GetCw0() { return EnsureReaders().cw0; }

std::shared_ptr<IFenBi> TGuPiao::GetFenBi() { return EnsureReaders().fen_bi; }

std::shared_ptr<Ihq0> TGuPiao::GetHq0() { return EnsureReaders().hq0; }

void TGuPiao::CreateFenBi(Readers& r) { r.fen_bi = data::CreateFenBi(context_, code_raw_); }

void TGuPiao::CreateDayhq(Readers& r) {
  r.dayhq = data::CreateDayhq(context_, code_raw_, r.hq0, r.chu_quan);
}

std::shared_ptr<Imin> TGuPiao::CreateMinSeries(Readers& r, int32_t period) {
  return data::CreateMin(context_, code_raw_, period, r.fen_bi, r.chu_quan);
}

void TGuPiao::ReleaseSeries() {
  if (!readers_) return;  // nothing loaded yet
  Readers& r = *readers_;
  // All made before any is replaced: a creation that fails leaves the stock as it was. The
  // minute series are built on the new tick reader.
  std::shared_ptr<IFenBi> fen_bi = r.fen_bi ? data::CreateFenBi(context_, code_raw_) : nullptr;
  std::shared_ptr<IDayhq> dayhq =
      r.dayhq ? data::CreateDayhq(context_, code_raw_, r.hq0, r.chu_quan) : nullptr;
  std::shared_ptr<Imin> min1 =
      r.min1 ? data::CreateMin(context_, code_raw_, 1, fen_bi, r.chu_quan) : nullptr;
  std::shared_ptr<Imin> five_min =
      r.five_min ? data::CreateMin(context_, code_raw_, 5, fen_bi, r.chu_quan) : nullptr;
  r.fen_bi = std::move(fen_bi);
  r.dayhq = std::move(dayhq);
  r.min1 = std::move(min1);
  r.five_min = std::move(five_min);
  r.duo_day.reset();
  r.duo_min.reset();
  for (auto& series : r.calendar) series.reset();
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
  if (slot < 0 || slot >= 4) return nullptr;
  Readers& r = EnsureReaders();
  if (!r.dayhq && context_) CreateDayhq(r);
  std::shared_ptr<IDayhq>& cached = r.calendar[static_cast<size_t>(slot)];
  if (!cached && r.dayhq) cached = CreateCalendarDay(period, r.dayhq);
  return cached;
}

int32_t TGuPiao::GetSkippedExRightsCount() {
  return CountSkippedExRights(EnsureReaders().chu_quan.get());
}

std::string TGuPiao::GetName() {
  if (!name_decoded_) {
    name_ = platform::Cp936ToUtf8(name_);
    name_decoded_ = true;
  }
  return name_;
}

std::shared_ptr<IDayhq> TGuPiao::GetDayhq(int32_t n) {
  Readers& r = EnsureReaders();
  if (!r.dayhq && context_) CreateDayhq(r);
  if (n <= 0) return nullptr;
  if (n == 1) return r.dayhq;
  if (r.duo_day && r.duo_day->GetPeriod() != n) r.duo_day.reset();
  // Without a daily series there is nothing to build on.
  if (!r.duo_day && r.dayhq) r.duo_day = CreateDuoDay(n, r.dayhq);
  return r.duo_day;
}

std::shared_ptr<Imin> TGuPiao::GetMin(int32_t n) {
  Readers& r = EnsureReaders();
  if (!r.fen_bi && context_) CreateFenBi(r);
  const int32_t rest = n % 5;  // truncating: 1..4 only for positive n that are not multiples of 5
  if (rest >= 1) {
    if (!r.min1 && context_) r.min1 = CreateMinSeries(r, 1);
    if (n == 1) return r.min1;
    if (r.duo_min && r.duo_min->GetPeriod() != n) r.duo_min.reset();
    if (!r.duo_min && r.min1) r.duo_min = CreateDuoMin(n, r.min1, context_);
    return r.duo_min;
  }
  if (!r.five_min && context_) r.five_min = CreateMinSeries(r, 5);
  if (n > 5) {
    // One grouping per count, shared by everything that asks (the grid, the chart, the live
    // watch): it follows its base's changes, the switch's included.
    if (r.duo_min && r.duo_min->GetPeriod() != n) r.duo_min.reset();
    if (!r.duo_min && r.five_min) r.duo_min = CreateDuoMin(n, r.five_min, context_);
    return r.duo_min;
  }
  return r.five_min;
}

}  // namespace vavazav::data::catalog
