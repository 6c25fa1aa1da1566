#pragma once

// stkInfo60.dat: the stock list of a market directory, C slots (C is not stored).
//
//   header            0 .. 17573                 : int32 info stamp (8), int32 stock count (12)
//   per-stock blocks  17574 + i * 2227           : uint8 ex-rights count (0), ex-rights area (4),
//                                                  finance area (1924)
//   stock records     R + i * 273, R = 17574 + C * 2227 (the record base)
//                                                : char[10] code (0), char[20] CP936 name (10),
//                                                  QuoteBlock (52)
//
// The whole file is 17574 + C * 2500 bytes (2227 + 273 = 2500), so R follows from the length.

#include <cstdint>
#include <string>
#include <string_view>

namespace vavazav::data::catalog {

inline constexpr int64_t kInfoHeaderSize = 17574;
inline constexpr int64_t kInfoStampOffset = 8;
inline constexpr int64_t kStockCountOffset =
    12;  // right after the stamp: one 8-byte read takes both

inline constexpr int64_t kStockBlockSize = 2227;
inline constexpr int64_t kExRightsCountOffset = 0;  // in the per-stock block
inline constexpr int64_t kFinanceOffset = 1924;     // in the per-stock block

inline constexpr int64_t kStockRecordSize = 273;
inline constexpr int64_t kCodeSize = 10;
inline constexpr int64_t kNameOffset = 10;  // in the stock record, right after the code
inline constexpr int64_t kNameSize = 20;
inline constexpr int64_t kQuoteOffset = 52;  // in the stock record

// The file grows in steps of 1024 slots from a smallest file of 1152 slots.
inline constexpr int64_t kSmallestInfoLength = 2897574;  // 17574 + 1152 * 2500
inline constexpr int64_t kSmallestRecordBase = 2583078;  // 17574 + 1152 * 2227

// The most stocks a list can hold: no more can have a block of their own in the block-indexed
// files, whose block numbers are 16-bit.
inline constexpr int32_t kMaxStocks = 32768;

// A length that is no whole number of slots: the other application writes whole slots, so the
// file is in the middle of a write.
constexpr bool IsPartialInfoLength(int64_t length) {
  return length < kInfoHeaderSize ||
         (length - kInfoHeaderSize) % (kStockBlockSize + kStockRecordSize) != 0;
}

// The offset of stock record 0 for a file of `file_length` bytes. Evaluated in extended precision
// in a fixed order (single-precision constants, rounding ties to even), so that a file of any
// other length, one caught while it grows, gives exactly the record base the file's layout
// defines.
int64_t RecordBase(int64_t file_length);

constexpr int64_t StockBlockOffset(int32_t slot) {
  return kInfoHeaderSize + slot * kStockBlockSize;
}
constexpr int64_t ExRightsCountOffset(int32_t slot) {
  return StockBlockOffset(slot) + kExRightsCountOffset;
}
constexpr int64_t FinanceOffset(int32_t slot) { return StockBlockOffset(slot) + kFinanceOffset; }
constexpr int64_t StockRecordOffset(int64_t record_base, int32_t slot) {
  return record_base + slot * kStockRecordSize;
}
constexpr int64_t QuoteOffset(int64_t record_base, int32_t slot) {
  return StockRecordOffset(record_base, slot) + kQuoteOffset;
}

// A stock code as the catalog shows it: the field trimmed and decoded from CP936 (ASCII, which
// every real code is, stays as it is without a conversion). Index searches compare the trimmed
// bytes instead, since decoding can map different bytes to the same text.
std::string CodeText(std::string_view field);

}  // namespace vavazav::data::catalog
