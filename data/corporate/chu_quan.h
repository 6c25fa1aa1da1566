#pragma once

// The ex-rights records of one stock, at the start of its 2227-byte per-stock block in
// stkInfo60.dat.
//
//   ex-rights area (from the block start)
//   off  size        content
//     0     1        count: unsigned byte
//     1     3        (not read)
//     4     count*20 ExRightsRecord[count], record 1 first; room for 96 before the finance area
//                    at 1924: a larger count is a read error
//
//   ExRightsRecord (20 bytes, little-endian; "f32" = IEEE-754 single)
//   off  size  type   field
//     0     4  int32  Date         seconds since 1970-01-01 00:00:00
//     4     4  f32    BonusRatio   bonus shares per share held
//     8     4  f32    RightsRatio  rights-issue shares offered per share held
//    12     4  f32    RightsPrice
//    16     4  f32    Dividend     cash per share

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "data/store/records.h"
#include "data/store/slot_identity.h"

namespace vavazav::data::corporate {

inline constexpr int64_t kExRightsRecordsOffset = 4;  // count byte + 3 unread bytes
inline constexpr int32_t kMaxExRightsRecords = 96;    // (1924 - 4) / 20
inline constexpr size_t kExRightsRecordSize = 20;
inline constexpr size_t kExRightsDateOffset = 0;
inline constexpr size_t kExRightsBonusRatioOffset = 4;
inline constexpr size_t kExRightsRightsRatioOffset = 8;
inline constexpr size_t kExRightsRightsPriceOffset = 12;
inline constexpr size_t kExRightsDividendOffset = 16;

using store::ExRightsRecord;

ExRightsRecord DecodeExRightsRecord(std::span<const uint8_t, kExRightsRecordSize> bytes);

class TChuQuan : public IChuQuan {
 public:
  // `block_offset`: the file offset of the stock's per-stock block (its count byte), kept in 64
  // bits (slots from 964,330 on begin past 4 GiB). `slot`: checked after the records are read.
  // Reads nothing.
  TChuQuan(std::shared_ptr<IBaseZiLiao> context, int64_t block_offset,
           store::SlotIdentity slot = {});

  // Works on the records of the last GetCount; reads nothing.
  bool SelectRecord(int32_t index) override;
  float GetDividend() override { return current_.Dividend; }
  // One positioned byte read; the records are read again only when the count byte changed
  // (always while the held count is 0, and after a record read that failed). A count above 96
  // raises StreamReadError, a slot that holds another stock now DataChangedError; the records
  // held stay.
  int32_t GetCount() override;
  float GetRightsRatio() override { return current_.RightsRatio; }
  float GetRightsPrice() override { return current_.RightsPrice; }
  int32_t GetDate() override { return current_.Date; }
  std::string GetDateText() override;
  float GetBonusRatio() override { return current_.BonusRatio; }

 private:
  void LoadRecords();

  std::vector<ExRightsRecord> records_;  // always count_ records
  std::shared_ptr<IBaseZiLiao> context_;
  int32_t count_ = 0;
  int64_t block_offset_;
  store::SlotIdentity slot_;
  ExRightsRecord current_;
  // Set when a record read failed: the count byte alone would no longer tell us to read again.
  bool reload_pending_ = false;
};

}  // namespace vavazav::data::corporate
