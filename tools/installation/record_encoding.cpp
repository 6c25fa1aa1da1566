// Encoders of the other application's fixed-size records, and the offsets of stkInfo60.dat and
// of the block-indexed files.

#include "tools/installation/record_encoding.h"

#include "platform/bytes.h"
#include "tools/installation/installation.h"

namespace vavazav::tools::installation {

using platform::StoreF32;
using platform::StoreI32;
using platform::StoreU16;

// QuoteBlock, 152 bytes:
//   0 Precision  8 Time  16 PrevClose  20 Open  24 High  28 Low  32 Close  36 Volume
//   40 Amount  44 CurrentVolume  48 BidPrice[5]  68 BidVolume[5]  88 AskPrice[5]
//   108 AskVolume[5]  128 TradeCount  132 LimitUp  136 LimitDown  140 InsideVolume
//   144 OutsideVolume; 4, 12 and 148 unused.
void EncodeQuoteTo(const QuoteData& q, uint8_t* p) {
  StoreI32(p + 0, q.precision);
  StoreI32(p + 8, q.time);
  StoreF32(p + 16, q.prev_close);
  StoreF32(p + 20, q.open);
  StoreF32(p + 24, q.high);
  StoreF32(p + 28, q.low);
  StoreF32(p + 32, q.close);
  StoreF32(p + 36, q.volume);
  StoreF32(p + 40, q.amount);
  StoreF32(p + 44, q.current_volume);
  for (int k = 0; k < 5; ++k) {
    StoreF32(p + 48 + 4 * k, q.bid_price[k]);
    StoreF32(p + 68 + 4 * k, q.bid_volume[k]);
    StoreF32(p + 88 + 4 * k, q.ask_price[k]);
    StoreF32(p + 108 + 4 * k, q.ask_volume[k]);
  }
  StoreI32(p + 128, q.trade_count);
  StoreF32(p + 132, q.limit_up);
  StoreF32(p + 136, q.limit_down);
  StoreF32(p + 140, q.inside_volume);
  StoreF32(p + 144, q.outside_volume);
}

// TickRecord, 52 bytes:
//   0 Time  4 Price  8 Volume  12 Amount  16 uint16 TradeCountLow  (18 unused)
//   20 uint8 TradeCountHigh  21 uint8 Flags  22 int16 BidVolume[5]  32 int16 AskVolume[5]
//   42 int8 BidOffset[5]  47 int8 AskOffset[5]
void EncodeTickTo(const TickData& t, uint8_t* p) {
  StoreI32(p + 0, t.time);
  StoreF32(p + 4, t.price);
  StoreF32(p + 8, t.volume);
  StoreF32(p + 12, t.amount);
  StoreU16(p + 16, t.trade_count_low);
  p[20] = t.trade_count_high;
  p[21] = t.flags;
  for (int k = 0; k < 5; ++k) {
    StoreU16(p + 22 + 2 * k, static_cast<uint16_t>(t.bid_volume[k]));
    StoreU16(p + 32 + 2 * k, static_cast<uint16_t>(t.ask_volume[k]));
    p[42 + k] = static_cast<uint8_t>(t.bid_offset[k]);
    p[47 + k] = static_cast<uint8_t>(t.ask_offset[k]);
  }
}

// Day and minute record, 32 bytes: 0 Time  4 Open  8 High  12 Low  16 Close  20 Volume
// 24 Amount  28 Tail[4].
void EncodeBarTo(const BarData& b, uint8_t* p) {
  StoreI32(p + 0, b.time);
  StoreF32(p + 4, b.open);
  StoreF32(p + 8, b.high);
  StoreF32(p + 12, b.low);
  StoreF32(p + 16, b.close);
  StoreF32(p + 20, b.volume);
  StoreF32(p + 24, b.amount);
  for (int k = 0; k < 4; ++k) p[28 + k] = b.tail[k];
}

// ExRightsRecord, 20 bytes: 0 Date  4 BonusRatio  8 RightsRatio  12 RightsPrice  16 Dividend.
void EncodeExRightsTo(const ExRightsData& e, uint8_t* p) {
  StoreI32(p + 0, e.date);
  StoreF32(p + 4, e.bonus_ratio);
  StoreF32(p + 8, e.rights_ratio);
  StoreF32(p + 12, e.rights_price);
  StoreF32(p + 16, e.dividend);
}

// FinanceBlock, 204 bytes: 0 UpdateDate  4 ReportDate  8 ListingDate  12 figures[48].
void EncodeFinanceTo(const FinanceData& f, uint8_t* p) {
  StoreI32(p + 0, f.update_date);
  StoreI32(p + 4, f.report_date);
  StoreI32(p + 8, f.listing_date);
  for (size_t k = 0; k < f.figures.size(); ++k) StoreF32(p + 12 + 4 * k, f.figures[k]);
}

std::array<uint8_t, 152> EncodeQuote(const QuoteData& q) {
  std::array<uint8_t, 152> out{};
  EncodeQuoteTo(q, out.data());
  return out;
}

std::array<uint8_t, 52> EncodeTick(const TickData& t) {
  std::array<uint8_t, 52> out{};
  EncodeTickTo(t, out.data());
  return out;
}

std::array<uint8_t, 32> EncodeBar(const BarData& b) {
  std::array<uint8_t, 32> out{};
  EncodeBarTo(b, out.data());
  return out;
}

std::array<uint8_t, 20> EncodeExRights(const ExRightsData& e) {
  std::array<uint8_t, 20> out{};
  EncodeExRightsTo(e, out.data());
  return out;
}

std::array<uint8_t, 204> EncodeFinance(const FinanceData& f) {
  std::array<uint8_t, 204> out{};
  EncodeFinanceTo(f, out.data());
  return out;
}

int64_t InfoFileSize(int32_t capacity) {
  return kInfoHeaderSize + int64_t{capacity} * (kStockBlockSize + kStockRecordSize);
}
int64_t RecordBase(int32_t capacity) {
  return kInfoHeaderSize + int64_t{capacity} * kStockBlockSize;
}
int64_t RecordOffset(int32_t capacity, int32_t slot) {
  return RecordBase(capacity) + int64_t{slot} * kStockRecordSize;
}
int64_t QuoteOffset(int32_t capacity, int32_t slot) {
  return RecordOffset(capacity, slot) + kQuoteAt;
}
int64_t ExRightsOffset(int32_t slot) { return kInfoHeaderSize + int64_t{slot} * kStockBlockSize; }
int64_t FinanceOffset(int32_t slot) { return ExRightsOffset(slot) + kFinanceAt; }
int64_t EntryOffset(int32_t entry) {
  return kBlockFileHeaderSize + int64_t{entry} * kIndexEntrySize;
}
int64_t BlockOffset(int32_t block_size, int32_t block) {
  return kDataStart + int64_t{block} * block_size;
}

}  // namespace vavazav::tools::installation
