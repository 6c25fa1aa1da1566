#pragma once

// The stored part of a daily or minute series: the stock's records in a block-indexed file and
// the decision, at every refresh, to keep them, adjust them in memory or read them again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/bars/series.h"
#include "data/ivek.h"
#include "platform/file_stream.h"

namespace vavazav::data::bars {

// Whether the ex-rights switch of `context` is on; a context without a switch is off.
bool ChuQuanSwitchOn(IBaseZiLiao& context);

class StoredBars {
 public:
  // `keep_tail`: day.dat hands out the record's last bytes, the minute files do not.
  StoredBars(int32_t block_size, bool keep_tail) : block_size_(block_size), keep_tail_(keep_tail) {}

  // Searches the stock's index entry once; a null stream (closed file set) means no entry.
  void FindEntry(platform::FileStream* stream, const std::string& code);

  // Brings the stored bars, the first entries of `bars`, up to date and returns their number;
  // `bars` then holds at least that many plus `room` entries. The entry's count n decides:
  //   n and the switch unchanged                 keep the bars;
  //   n unchanged, bars unadjusted, switch on    adjust the bars in memory;
  //   otherwise                                  read the n records again, then adjust them
  //                                              when the switch is on.
  // A re-read is committed only when it completed: after a read error the bars in memory stay as
  // they were and the next update reads in full again. A null stream (closed file set) leaves no
  // stored bars.
  int32_t Update(platform::FileStream* stream, bool switch_on, IChuQuan* ex_rights,
                 std::vector<Bar>& bars, int32_t room);

  int32_t stored_count() const { return stored_; }
  bool adjusted() const { return adjusted_; }

 private:
  int32_t block_size_;
  bool keep_tail_;
  bool has_entry_ = false;
  int64_t entry_position_ = 0;
  // The entry's 16-bit count as last read completely; none after a failed re-read, so that no
  // count compares equal to it.
  std::optional<int16_t> entry_count_ = 0;
  // Bars held: the entry's count as far as its 25 blocks address it (0 for a negative count).
  int32_t stored_ = 0;
  bool adjusted_ = false;
};

}  // namespace vavazav::data::bars
