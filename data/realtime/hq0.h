#pragma once

// The latest quote of one stock: a 152-byte block inside the stock's record in stkInfo60.dat,
// rewritten by the other application while we read, so only Refresh reads it again.
//
//   QuoteBlock (152 bytes, little-endian; "f32" = IEEE-754 single)
//   off  size  type      field
//     0     4  int32     Precision
//     4     4  -         (unused)
//     8     4  int32     Time            seconds since 1970-01-01 00:00:00
//    12     4  -         (unused)
//    16     4  f32       PrevClose
//    20     4  f32       Open
//    24     4  f32       High
//    28     4  f32       Low
//    32     4  f32       Close
//    36     4  f32       Volume
//    40     4  f32       Amount
//    44     4  f32       CurrentVolume
//    48    20  f32[5]    BidPrice        level 1 first
//    68    20  f32[5]    BidVolume
//    88    20  f32[5]    AskPrice
//   108    20  f32[5]    AskVolume
//   128     4  int32     TradeCount
//   132     4  f32       LimitUp
//   136     4  f32       LimitDown
//   140     4  f32       InsideVolume
//   144     4  f32       OutsideVolume
//   148     4  -         (unused)

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "data/ivek.h"
#include "data/store/slot_identity.h"

namespace vavazav::data::realtime {

inline constexpr size_t kQuoteBlockSize = 152;
inline constexpr size_t kQuotePrecisionOffset = 0;
inline constexpr size_t kQuoteTimeOffset = 8;
inline constexpr size_t kQuotePrevCloseOffset = 16;
inline constexpr size_t kQuoteOpenOffset = 20;
inline constexpr size_t kQuoteHighOffset = 24;
inline constexpr size_t kQuoteLowOffset = 28;
inline constexpr size_t kQuoteCloseOffset = 32;
inline constexpr size_t kQuoteVolumeOffset = 36;
inline constexpr size_t kQuoteAmountOffset = 40;
inline constexpr size_t kQuoteCurrentVolumeOffset = 44;
inline constexpr size_t kQuoteBidPriceOffset = 48;    // 5 x f32
inline constexpr size_t kQuoteBidVolumeOffset = 68;   // 5 x f32
inline constexpr size_t kQuoteAskPriceOffset = 88;    // 5 x f32
inline constexpr size_t kQuoteAskVolumeOffset = 108;  // 5 x f32
inline constexpr size_t kQuoteTradeCountOffset = 128;
inline constexpr size_t kQuoteLimitUpOffset = 132;
inline constexpr size_t kQuoteLimitDownOffset = 136;
inline constexpr size_t kQuoteInsideVolumeOffset = 140;
inline constexpr size_t kQuoteOutsideVolumeOffset = 144;

struct QuoteBlock {
  int32_t Precision = 0;
  int32_t Time = 0;
  float PrevClose = 0;
  float Open = 0;
  float High = 0;
  float Low = 0;
  float Close = 0;
  float Volume = 0;
  float Amount = 0;
  float CurrentVolume = 0;
  std::array<float, 5> BidPrice{};
  std::array<float, 5> BidVolume{};
  std::array<float, 5> AskPrice{};
  std::array<float, 5> AskVolume{};
  int32_t TradeCount = 0;
  float LimitUp = 0;
  float LimitDown = 0;
  float InsideVolume = 0;
  float OutsideVolume = 0;
};

QuoteBlock DecodeQuoteBlock(std::span<const uint8_t, kQuoteBlockSize> bytes);

class Thq0 : public Ihq0 {
 public:
  // `block_position`: absolute offset of the QuoteBlock in stkInfo60.dat. Reads nothing.
  // `slot`: its code is read with the quote in one read and must be the stock's
  // (DataChangedError otherwise, and the quote held stays).
  Thq0(std::shared_ptr<IBaseZiLiao> context, int64_t block_position, store::SlotIdentity slot = {});

  float GetClose() override { return quote_.Close; }
  int32_t GetTime() override { return quote_.Time; }
  std::string GetTimeText() override;
  float GetLimitDown() override { return quote_.LimitDown; }
  // Reads the whole block again. A short read raises StreamReadError and keeps the previous
  // quote whole; a closed file set (no info stream) reads nothing and keeps it too.
  void Refresh() override;
  float GetHigh() override { return quote_.High; }
  int32_t GetPrecision() override { return quote_.Precision; }
  float GetAmount() override { return quote_.Amount; }
  float GetLow() override { return quote_.Low; }
  float GetAskPrice1() override { return quote_.AskPrice[0]; }
  float GetAskPrice2() override { return quote_.AskPrice[1]; }
  float GetAskPrice3() override { return quote_.AskPrice[2]; }
  float GetAskPrice4() override { return quote_.AskPrice[3]; }
  float GetAskPrice5() override { return quote_.AskPrice[4]; }
  float GetAskVolume1() override { return quote_.AskVolume[0]; }
  float GetAskVolume2() override { return quote_.AskVolume[1]; }
  float GetAskVolume3() override { return quote_.AskVolume[2]; }
  float GetAskVolume4() override { return quote_.AskVolume[3]; }
  float GetAskVolume5() override { return quote_.AskVolume[4]; }
  float GetBidPrice1() override { return quote_.BidPrice[0]; }
  float GetBidPrice2() override { return quote_.BidPrice[1]; }
  float GetBidPrice3() override { return quote_.BidPrice[2]; }
  float GetBidPrice4() override { return quote_.BidPrice[3]; }
  float GetBidPrice5() override { return quote_.BidPrice[4]; }
  float GetBidVolume1() override { return quote_.BidVolume[0]; }
  float GetBidVolume2() override { return quote_.BidVolume[1]; }
  float GetBidVolume3() override { return quote_.BidVolume[2]; }
  float GetBidVolume4() override { return quote_.BidVolume[3]; }
  float GetBidVolume5() override { return quote_.BidVolume[4]; }
  float GetInsideVolume() override { return quote_.InsideVolume; }
  float GetOpen() override { return quote_.Open; }
  float GetVolume() override { return quote_.Volume; }
  float GetOutsideVolume() override { return quote_.OutsideVolume; }
  float GetCurrentVolume() override { return quote_.CurrentVolume; }
  int32_t GetTradeCount() override { return quote_.TradeCount; }
  float GetPrevClose() override { return quote_.PrevClose; }
  float GetLimitUp() override { return quote_.LimitUp; }

 private:
  std::shared_ptr<IBaseZiLiao> context_;
  int64_t block_position_;
  store::SlotIdentity slot_;
  QuoteBlock quote_;  // all zero until the first successful Refresh
};

}  // namespace vavazav::data::realtime
