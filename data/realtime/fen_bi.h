#pragma once

// The ticks of the day of one stock, from the market's report file (Report.dat or Reportl.dat),
// a block-indexed file of 52-byte records, 236 to a 12272-byte block.
//
//   TickRecord (52 bytes, little-endian; "f32" = IEEE-754 single)
//   off  size  type      field
//     0     4  int32     Time             seconds since 1970-01-01 00:00:00
//     4     4  f32       Price
//     8     4  f32       Volume           cumulative for the day
//    12     4  f32       Amount           cumulative for the day
//    16     2  uint16    TradeCountLow
//    18     2  -         (not read)
//    20     1  uint8     TradeCountHigh   weight 4096
//    21     1  uint8     Flags            buy mark and offset divisor, see TickFlags
//    22    10  int16[5]  BidVolume        level 1 first
//    32    10  int16[5]  AskVolume
//    42     5  int8[5]   BidOffset        bid price = offset / divisor + Price
//    47     5  int8[5]   AskOffset

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "data/store/block_file.h"
#include "data/store/entry_locator.h"

namespace vavazav::data::realtime {

inline constexpr size_t kTickRecordSize = 52;
inline constexpr size_t kTickTimeOffset = 0;
inline constexpr size_t kTickPriceOffset = 4;
inline constexpr size_t kTickVolumeOffset = 8;
inline constexpr size_t kTickAmountOffset = 12;
inline constexpr size_t kTickTradeCountLowOffset = 16;
inline constexpr size_t kTickTradeCountHighOffset = 20;
inline constexpr size_t kTickFlagsOffset = 21;
inline constexpr size_t kTickBidVolumeOffset = 22;  // 5 x int16
inline constexpr size_t kTickAskVolumeOffset = 32;  // 5 x int16
inline constexpr size_t kTickBidOffsetOffset = 42;  // 5 x int8
inline constexpr size_t kTickAskOffsetOffset = 47;  // 5 x int8
inline constexpr int32_t kTradeCountHighWeight = 4096;
// Spare entries beyond the loaded count in every freshly loaded table.
inline constexpr int32_t kTickTableSpare = 240;

// Flags: 128 buy /100, 192 sell /100, 224 buy /1000, anything else sell /1000.
struct TickFlags {
  bool is_buy;
  int32_t divisor;
};
TickFlags DecodeTickFlags(uint8_t flags);

// The expanded tick held in memory.
struct Tick {
  int32_t Time = 0;
  float Price = 0;
  float Volume = 0;  // cumulative
  float Amount = 0;  // cumulative
  int32_t TradeCount = 0;
  bool IsBuy = false;
  std::array<float, 5> AskPrice{};
  std::array<float, 5> AskVolume{};
  std::array<float, 5> BidPrice{};
  std::array<float, 5> BidVolume{};
  float CurrentVolume = 0;  // Volume minus the previous tick's Volume; the first tick: its Volume
};

// Expands one record; `previous` is the tick before it, or null for the first tick of the day.
Tick ExpandTick(std::span<const uint8_t, kTickRecordSize> record, const Tick* previous);

class TFenBi : public IFenBi {
 public:
  // Searches the report file's index for `code` once (none when the file set has no report
  // stream). Reads no tick.
  TFenBi(std::shared_ptr<IBaseZiLiao> context, const std::string& code);

  int32_t GetTime(int32_t index) override { return Field(index, &Tick::Time); }
  std::string GetTimeText(int32_t index) override;
  int32_t GetCount() override;
  bool IsBuy(int32_t index) override { return Field(index, &Tick::IsBuy); }
  float GetAmount(int32_t index) override { return Field(index, &Tick::Amount); }
  float GetAskPrice1(int32_t index) override { return Level(index, &Tick::AskPrice, 0); }
  float GetAskPrice2(int32_t index) override { return Level(index, &Tick::AskPrice, 1); }
  float GetAskPrice3(int32_t index) override { return Level(index, &Tick::AskPrice, 2); }
  float GetAskPrice4(int32_t index) override { return Level(index, &Tick::AskPrice, 3); }
  float GetAskPrice5(int32_t index) override { return Level(index, &Tick::AskPrice, 4); }
  float GetAskVolume1(int32_t index) override { return Level(index, &Tick::AskVolume, 0); }
  float GetAskVolume2(int32_t index) override { return Level(index, &Tick::AskVolume, 1); }
  float GetAskVolume3(int32_t index) override { return Level(index, &Tick::AskVolume, 2); }
  float GetAskVolume4(int32_t index) override { return Level(index, &Tick::AskVolume, 3); }
  float GetAskVolume5(int32_t index) override { return Level(index, &Tick::AskVolume, 4); }
  float GetBidPrice1(int32_t index) override { return Level(index, &Tick::BidPrice, 0); }
  float GetBidPrice2(int32_t index) override { return Level(index, &Tick::BidPrice, 1); }
  float GetBidPrice3(int32_t index) override { return Level(index, &Tick::BidPrice, 2); }
  float GetBidPrice4(int32_t index) override { return Level(index, &Tick::BidPrice, 3); }
  float GetBidPrice5(int32_t index) override { return Level(index, &Tick::BidPrice, 4); }
  float GetBidVolume1(int32_t index) override { return Level(index, &Tick::BidVolume, 0); }
  float GetBidVolume2(int32_t index) override { return Level(index, &Tick::BidVolume, 1); }
  float GetBidVolume3(int32_t index) override { return Level(index, &Tick::BidVolume, 2); }
  float GetBidVolume4(int32_t index) override { return Level(index, &Tick::BidVolume, 3); }
  float GetBidVolume5(int32_t index) override { return Level(index, &Tick::BidVolume, 4); }
  float GetPrice(int32_t index) override { return Field(index, &Tick::Price); }
  float GetCurrentVolume(int32_t index) override { return Field(index, &Tick::CurrentVolume); }
  int32_t GetTradeCount(int32_t index) override { return Field(index, &Tick::TradeCount); }
  float GetVolume(int32_t index) override { return Field(index, &Tick::Volume); }

 private:
  // Reads all ticks again when the file's ChangeStamp differs from the one of creation, the
  // entry's count differs from the loaded count, or the entry was found again elsewhere (the
  // locator checks the entry's code at every look, whatever the stamps say).
  void Reload();
  // The tick of a 1-based index; out of range, one Reload and a second look; null if still out.
  const Tick* TickAt(int32_t index);
  // One field of the tick at `index`; zero (false) out of range.
  template <typename T>
  T Field(int32_t index, T Tick::*field) {
    const Tick* t = TickAt(index);
    return t ? t->*field : T{};
  }
  // One level (0 to 4) of a five-level field.
  float Level(int32_t index, std::array<float, 5> Tick::*levels, size_t level) {
    const Tick* t = TickAt(index);
    return t ? (t->*levels)[level] : 0;
  }

  std::shared_ptr<IBaseZiLiao> context_;
  // Its creation stamp is never renewed: after the first change every Reload loads. A stock
  // without an entry at creation never reads the file.
  store::EntryLocator entry_;
  // The entry was found elsewhere or the file replaced, and the ticks of there are not loaded yet.
  bool moved_ = false;
  std::vector<Tick> table_;  // loaded_count_ valid ticks, then spare entries
  int32_t loaded_count_ = 0;
  // Scratch space of a load, kept to reuse its storage; its content means nothing between loads.
  std::vector<Tick> spare_table_;
};

}  // namespace vavazav::data::realtime
