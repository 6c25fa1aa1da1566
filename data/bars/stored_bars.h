#pragma once

// The stored part of a daily or minute series: the stock's records in a block-indexed file and
// the decision, at every refresh, to keep them, adjust them in memory or read them again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/bars/series.h"
#include "data/ivek.h"
#include "data/store/entry_locator.h"
#include "platform/file_stream.h"

namespace vavazav::data::bars {

// The mode of the ex-rights switch of `context`; a context without a switch is kNone.
AdjustMode ChuQuanMode(IBaseZiLiao& context);

class StoredBars {
 public:
  // `keep_tail`: day.dat hands out the record's last bytes, the minute files do not.
  StoredBars(int32_t block_size, bool keep_tail, const std::string& code)
      : block_size_(block_size), keep_tail_(keep_tail), entry_(code) {}

  // Searches the stock's index entry at creation; a null stream (closed file set) means no
  // entry, and a stock without one never reads the file.
  void FindEntry(platform::FileStream* stream);

  // Brings the stored bars, the first entries of `bars`, up to date and returns their number;
  // `bars` then holds at least that many plus `room` entries. The entry is looked at through
  // the locator (found again after a rearrangement, its code checked, a replaced file reopened);
  // an entry found elsewhere reads again. Otherwise the entry's count n decides:
  //   n and the mode unchanged                   keep the bars;
  //   n unchanged, bars unadjusted, mode on      adjust the bars in memory;
  //   otherwise                                  read the n records again, then adjust them
  //                                              in the mode's direction.
  // A re-read is committed only when it completed: after a read error the bars in memory stay as
  // they were and the next update reads in full again. A null stream (closed file set) leaves no
  // stored bars.
  int32_t Update(platform::FileStream* stream, AdjustMode mode, IChuQuan* ex_rights,
                 std::vector<Bar>& bars, int32_t room);

  int32_t stored_count() const { return stored_; }
  bool adjusted() const { return adjusted_ != AdjustMode::kNone; }
  AdjustMode adjusted_mode() const { return adjusted_; }
  // Changes whenever the stored bars in memory may have changed (read again or adjusted), so
  // that series built on them know when to group them again.
  uint64_t version() const { return version_; }
  // The Close of the last stored bar as read, before any adjustment (0 without stored bars):
  // today's flat minute bars copy it in backward mode, where today's bars are made unadjusted
  // and then adjusted with the stored ones.
  float raw_last_close() const { return raw_last_close_; }

 private:
  int32_t block_size_;
  bool keep_tail_;
  store::EntryLocator entry_;
  // The entry's 16-bit count as last read completely; none after a failed re-read, so that no
  // count compares equal to it.
  std::optional<int16_t> entry_count_ = 0;
  // Bars held: the entry's count as far as its 25 blocks address it (0 for a negative count).
  int32_t stored_ = 0;
  AdjustMode adjusted_ = AdjustMode::kNone;
  uint64_t version_ = 0;
  float raw_last_close_ = 0;
};

}  // namespace vavazav::data::bars
