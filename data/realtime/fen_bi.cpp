#include "data/realtime/fen_bi.h"

#include <utility>

#include "data/readers.h"
#include "data/store/context_streams.h"
#include "platform/bytes.h"
#include "platform/file_stream.h"
#include "platform/text.h"

namespace vavazav::data::realtime {

namespace {

constexpr uint8_t kFlagsBuyHundredths = 128;   // 0x80
constexpr uint8_t kFlagsSellHundredths = 192;  // 0xC0
constexpr uint8_t kFlagsBuyThousandths = 224;  // 0xE0

// offset / divisor in extended precision for every signed byte offset: the same quotient the
// per-level division would form, computed once instead of ten times per tick.
using QuotientTable = std::array<long double, 256>;

QuotientTable MakeQuotients(int32_t divisor) {
  QuotientTable table{};
  for (int offset = -128; offset <= 127; ++offset) {
    table[static_cast<size_t>(offset + 128)] =
        static_cast<long double>(offset) / static_cast<long double>(divisor);
  }
  return table;
}

const QuotientTable& Quotients(int32_t divisor) {
  static const QuotientTable hundredths = MakeQuotients(100);
  static const QuotientTable thousandths = MakeQuotients(1000);
  return divisor == 100 ? hundredths : thousandths;
}

// The sum is formed in extended precision and only then stored as a single.
float OffsetPrice(const QuotientTable& quotients, int8_t offset, float price) {
  return static_cast<float>(quotients[static_cast<size_t>(offset + 128)] +
                            static_cast<long double>(price));
}

}  // namespace

TickFlags DecodeTickFlags(uint8_t flags) {
  switch (flags) {
    case kFlagsBuyHundredths:
      return {true, 100};
    case kFlagsSellHundredths:
      return {false, 100};
    case kFlagsBuyThousandths:
      return {true, 1000};
    default:
      return {false, 1000};
  }
}

Tick ExpandTick(std::span<const uint8_t, kTickRecordSize> record, const Tick* previous) {
  using platform::LoadF32;
  using platform::LoadI16;
  using platform::LoadI32;
  const uint8_t* p = record.data();
  Tick t;
  t.Time = LoadI32(p + kTickTimeOffset);
  t.Price = LoadF32(p + kTickPriceOffset);
  t.Volume = LoadF32(p + kTickVolumeOffset);
  t.Amount = LoadF32(p + kTickAmountOffset);
  const uint32_t low = platform::LoadU16(p + kTickTradeCountLowOffset);
  const uint32_t high = p[kTickTradeCountHighOffset];
  t.TradeCount = static_cast<int32_t>(low + kTradeCountHighWeight * high);
  const TickFlags flags = DecodeTickFlags(p[kTickFlagsOffset]);
  t.IsBuy = flags.is_buy;
  const QuotientTable& quotients = Quotients(flags.divisor);
  for (size_t k = 0; k < 5; ++k) {
    t.BidVolume[k] = static_cast<float>(LoadI16(p + kTickBidVolumeOffset + 2 * k));
    t.AskVolume[k] = static_cast<float>(LoadI16(p + kTickAskVolumeOffset + 2 * k));
    t.BidPrice[k] =
        OffsetPrice(quotients, static_cast<int8_t>(p[kTickBidOffsetOffset + k]), t.Price);
    t.AskPrice[k] =
        OffsetPrice(quotients, static_cast<int8_t>(p[kTickAskOffsetOffset + k]), t.Price);
  }
  t.CurrentVolume = previous ? t.Volume - previous->Volume : t.Volume;
  return t;
}

TFenBi::TFenBi(std::shared_ptr<IBaseZiLiao> context, const std::string& code)
    : context_(std::move(context)), entry_(code) {
  FileStream* stream = store::CurrentStream(context_.get(), store::DataFile::kReport);
  if (stream == nullptr) return;  // no report file: no entry, no ticks
  entry_.Find(*stream);
}

void TFenBi::Reload() {
  if (!entry_.had_entry()) return;
  // A closed file set reads nothing: the ticks loaded before stay, and indexes beyond them get
  // their out-of-range answers.
  FileStream* stream = store::CurrentStream(context_.get(), store::DataFile::kReport);
  if (stream == nullptr) return;

  const store::EntryLocator::Look look = entry_.Read(*stream);
  if (!look.found) {
    // The stock left the index: it has no ticks in this file now.
    loaded_count_ = 0;
    return;
  }
  // An entry may claim more ticks than its 25 blocks hold; only the addressable ones are ever
  // loaded, so the comparison is with that number (else such an entry would load on every call).
  const int32_t count =
      store::AddressableCount(look.state.count, store::kReportBlockSize, kTickRecordSize);
  moved_ = moved_ || look.moved;
  if (look.stamp == entry_.creation_stamp() && count == loaded_count_ && !moved_) return;

  // The raw records are only passed through, so a loaded reader keeps only its expanded ticks
  // (a local buffer: see the bar series for why not one per thread).
  std::vector<uint8_t> record_bytes;
  store::ReadRecords(*stream, look.state.blocks, look.state.count, store::kReportBlockSize,
                     kTickRecordSize, record_bytes);
  // Everything is built aside and swapped in at the end: a failed read above leaves the ticks
  // we hold whole.
  const int32_t n = static_cast<int32_t>(record_bytes.size() / kTickRecordSize);
  spare_table_.assign(static_cast<size_t>(n + kTickTableSpare), Tick{});
  const uint8_t* bytes = record_bytes.data();
  for (int32_t i = 0; i < n; ++i) {
    std::span<const uint8_t, kTickRecordSize> record(bytes + i * kTickRecordSize, kTickRecordSize);
    spare_table_[i] = ExpandTick(record, i > 0 ? &spare_table_[i - 1] : nullptr);
  }
  table_.swap(spare_table_);
  loaded_count_ = n;
  moved_ = false;
}

const Tick* TFenBi::TickAt(int32_t index) {
  if (index < 1 || index > loaded_count_) {
    Reload();
    if (index < 1 || index > loaded_count_) return nullptr;
  }
  return &table_[static_cast<size_t>(index - 1)];
}

std::string TFenBi::GetTimeText(int32_t index) {
  const Tick* t = TickAt(index);
  return t ? platform::DateTimeText(platform::EpochToDateTime(t->Time), platform::DefaultFormats())
           : std::string();
}

int32_t TFenBi::GetCount() {
  Reload();
  return loaded_count_;
}

}  // namespace vavazav::data::realtime

namespace vavazav::data {

std::shared_ptr<IFenBi> CreateFenBi(std::shared_ptr<IBaseZiLiao> context, const std::string& code) {
  return std::make_shared<realtime::TFenBi>(std::move(context), code);
}

}  // namespace vavazav::data
