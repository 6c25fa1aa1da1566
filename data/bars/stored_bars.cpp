#include "data/bars/stored_bars.h"

#include <algorithm>
#include <span>
#include <utility>

#include "data/bars/chu_quan_adjust.h"
#include "data/store/block_file.h"

namespace vavazav::data::bars {

AdjustMode ChuQuanMode(IBaseZiLiao& context) {
  const std::shared_ptr<ISetChuQuan> sw = context.GetChuQuanSwitch();
  if (sw == nullptr) return AdjustMode::kNone;
  const AdjustMode mode = sw->GetMode();
  // A switch of another make may answer anything; what is not off or backward is forward.
  if (mode == AdjustMode::kNone || mode == AdjustMode::kBackward) return mode;
  return AdjustMode::kForward;
}

void StoredBars::FindEntry(platform::FileStream* stream) {
  if (stream != nullptr) entry_.Find(*stream);
}

int32_t StoredBars::Update(platform::FileStream* stream, AdjustMode mode, IChuQuan* ex_rights,
                           std::vector<Bar>& bars, int32_t room) {
  room = std::max(room, 0);
  if (entry_.had_entry() && stream == nullptr) {
    // The file set is closed: nothing can be read, and whatever comes next is read in full.
    entry_count_.reset();
    if (stored_ != 0) ++version_;
    stored_ = 0;
    adjusted_ = AdjustMode::kNone;
    raw_last_close_ = 0;
    EnsureSize(bars, room);
    return 0;
  }
  // A stock without an entry never reads the file: its count is 0, as it is for a stock that
  // left the index.
  store::EntryLocator::Look look;
  if (entry_.had_entry()) look = entry_.Read(*stream);
  if (look.moved) entry_count_.reset();
  const int16_t n = look.found ? look.state.count : 0;

  if (entry_count_ == n && adjusted_ == mode) {
    // Nothing changed.
  } else if (entry_count_ == n && adjusted_ == AdjustMode::kNone) {
    ApplyChuQuan(std::span<Bar>(bars.data(), static_cast<size_t>(stored_)), ex_rights, mode);
    adjusted_ = mode;
    ++version_;
  } else {
    entry_count_.reset();
    std::vector<Bar> fresh;
    int32_t stored = 0;
    if (look.found) {
      const store::EntryState& state = look.state;
      // The raw records are only passed through. A local buffer, not one per thread: the
      // Windows toolchain's thread-local objects with destructors corrupt the heap when a
      // thread of --all ends.
      std::vector<uint8_t> raw;
      store::ReadRecords(*stream, state.blocks, n, block_size_, kBarRecordSize, raw);
      stored = static_cast<int32_t>(raw.size() / kBarRecordSize);
      fresh.resize(static_cast<size_t>(stored) + static_cast<size_t>(room));
      for (int32_t i = 0; i < stored; ++i) {
        fresh[static_cast<size_t>(i)] =
            DecodeBar(raw.data() + static_cast<size_t>(i) * kBarRecordSize, keep_tail_);
      }
    } else {
      fresh.resize(static_cast<size_t>(room));
    }
    const float raw_last_close = stored > 0 ? fresh[static_cast<size_t>(stored) - 1].Close : 0;
    ApplyChuQuan(std::span<Bar>(fresh.data(), static_cast<size_t>(stored)), ex_rights, mode);
    bars = std::move(fresh);
    stored_ = stored;
    adjusted_ = mode;
    raw_last_close_ = raw_last_close;
    entry_count_ = n;
    ++version_;
  }
  EnsureSize(bars, static_cast<int64_t>(stored_) + room);
  return stored_;
}

}  // namespace vavazav::data::bars
