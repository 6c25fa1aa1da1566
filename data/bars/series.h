#pragma once

// The bar record and what every bar series does alike: 1-based indexes, one refresh for an index
// out of range, the class's own out-of-range values.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "data/ivek.h"
#include "platform/text.h"

namespace vavazav::data::bars {

// The 32-byte record of day.dat, min.dat and min1.dat:
//
//   offset  width  type     field
//      0      4    int32    Time    seconds since 1970-01-01 00:00:00
//      4      4    float32  Open
//      8      4    float32  High
//     12      4    float32  Low
//     16      4    float32  Close
//     20      4    float32  Volume
//     24      4    float32  Amount
//     28      4    bytes    Tail    day.dat only: bytes 0 and 1 are handed out, 2 and 3 unused
inline constexpr int32_t kBarRecordSize = 32;
inline constexpr int kBarTimeOffset = 0;
inline constexpr int kBarOpenOffset = 4;
inline constexpr int kBarHighOffset = 8;
inline constexpr int kBarLowOffset = 12;
inline constexpr int kBarCloseOffset = 16;
inline constexpr int kBarVolumeOffset = 20;
inline constexpr int kBarAmountOffset = 24;
inline constexpr int kBarTailOffset = 28;
inline constexpr int kBarTailSize = 4;

inline constexpr int32_t kSecondsPerDay = 86400;

// One bar in memory. Minute series keep `Tail` zero.
struct Bar {
  int32_t Time = 0;
  float Open = 0;
  float High = 0;
  float Low = 0;
  float Close = 0;
  float Volume = 0;
  float Amount = 0;
  std::array<uint8_t, kBarTailSize> Tail{};

  friend bool operator==(const Bar&, const Bar&) = default;
};

// Decodes one 32-byte record; `keep_tail` false drops the last four bytes (minute files).
Bar DecodeBar(const uint8_t* record, bool keep_tail);

// Grows `bars` to at least `size` bars (never shrinks it).
inline void EnsureSize(std::vector<Bar>& bars, int64_t size) {
  if (size > 0 && bars.size() < static_cast<size_t>(size)) bars.resize(static_cast<size_t>(size));
}

// What a series built on another one reads of it without a call per bar and field. Valid after
// the base's GetCount, until its next refresh.
class BarSource {
 public:
  virtual ~BarSource() = default;
  // Bars 1 to count.
  virtual std::span<const Bar> ValidBars() const = 0;
  // The leading bars that come from the file; the others are made afresh at every refresh.
  virtual int32_t StoredBarCount() const = 0;
  // Changes whenever the stored bars may have changed.
  virtual uint64_t StoredVersion() const = 0;
};

// The indexed getters, GetCount and SelectBar over `bars_` (bars 1 to `count_` valid), shared by
// every series class. `Refresh` is the class's own update step.
template <class Interface>
class SeriesBase : public Interface {
 public:
  float GetClose(int32_t index) override { return Price(index, &Bar::Close); }
  int32_t GetTime(int32_t index) override {
    const Bar* bar = Find(index);
    return bar != nullptr ? bar->Time : time_out_of_range_;
  }
  std::string GetTimeText(int32_t index) override {
    const Bar* bar = Find(index);
    if (bar == nullptr) return {};
    return platform::DateTimeText(platform::EpochToDateTime(bar->Time), platform::DefaultFormats());
  }
  int32_t GetCount() override {
    Refresh();
    return count_;
  }
  // Out of range: refresh once and copy when the index is then valid; otherwise the current-bar
  // record stays as it is.
  void SelectBar(int32_t index) override {
    if (const Bar* bar = Find(index)) current_ = *bar;
  }
  float GetHigh(int32_t index) override { return Price(index, &Bar::High); }
  float GetAmount(int32_t index) override { return Price(index, &Bar::Amount); }
  float GetLow(int32_t index) override { return Price(index, &Bar::Low); }
  float GetOpen(int32_t index) override { return Price(index, &Bar::Open); }
  float GetVolume(int32_t index) override { return Price(index, &Bar::Volume); }

 protected:
  SeriesBase(float value_out_of_range, int32_t time_out_of_range)
      : value_out_of_range_(value_out_of_range), time_out_of_range_(time_out_of_range) {}

  virtual void Refresh() = 0;

  bool InRange(int32_t index) const { return index >= 1 && index <= count_; }
  // Bar `index` (1-based) from memory, after one refresh when it is out of range; null when it is
  // still out of range.
  const Bar* Find(int32_t index) {
    if (!InRange(index)) {
      Refresh();
      if (!InRange(index)) return nullptr;
    }
    return &bars_[static_cast<size_t>(index) - 1];
  }

  // Invariant: bars_.size() >= count_.
  std::vector<Bar> bars_;
  int32_t count_ = 0;
  Bar current_{};

 private:
  float Price(int32_t index, float Bar::*field) {
    const Bar* bar = Find(index);
    return bar != nullptr ? bar->*field : value_out_of_range_;
  }

  float value_out_of_range_;
  int32_t time_out_of_range_;
};

// The day-based series add the two tail bytes (0 out of range).
class DaySeriesBase : public SeriesBase<IDayhq> {
 public:
  uint8_t GetTailByte1(int32_t index) override { return TailByte(index, 1); }
  uint8_t GetTailByte0(int32_t index) override { return TailByte(index, 0); }

 protected:
  using SeriesBase<IDayhq>::SeriesBase;

 private:
  uint8_t TailByte(int32_t index, size_t byte) {
    const Bar* bar = Find(index);
    return bar != nullptr ? bar->Tail[byte] : 0;
  }
};

}  // namespace vavazav::data::bars
