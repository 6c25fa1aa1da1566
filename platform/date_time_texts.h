#pragma once

// DateTimeText kept by value: the bars of every stock of a market have the same days, so a
// whole-market export makes each day's text once instead of once per bar.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace vavazav::platform {

class DateTimeTexts {
 public:
  explicit DateTimeTexts(const TextFormats& formats = IsoFormats());

  // The formats of the texts; texts kept in others are dropped.
  void Use(const TextFormats& formats);
  const TextFormats& formats() const { return formats_; }

  // DateTimeText(value, formats()); valid until the next call. A day's text is kept; a time of
  // day in the ISO formats is that day's text and the digits of the time, in other formats made
  // afresh.
  std::string_view Text(DateTime value);

 private:
  static constexpr size_t kEntries = 4096;  // consecutive days never share an entry in 11 years
  static constexpr size_t kEntryText = 23;
  struct Entry {
    int64_t day = 0;
    uint8_t size = 0;  // 0: empty (no day's text is empty in the formats that reach the cache)
    char text[kEntryText];
  };

  std::string_view DayText(int64_t day);

  TextFormats formats_;
  bool iso_patterns_ = false;
  std::unique_ptr<Entry[]> entries_;  // made at the first use
  std::string made_;                  // a text that is not kept
  char joined_[kEntryText + 16] = {};
};

}  // namespace vavazav::platform
