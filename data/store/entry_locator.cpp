#include "data/store/entry_locator.h"

#include <string_view>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace vavazav::data::store {

void EntryLocator::Find(FileStream& stream) {
  Search(stream, false);
  had_entry_ = has_entry_;
  creation_stamp_ = search_stamp_;
}

void EntryLocator::Search(FileStream& stream, bool fresh) {
  const EntrySearch search = FindIndexEntry(stream, code_, fresh);
  search_stamp_ = search.change_stamp;
  has_entry_ = search.found;
  entry_start_ = search.entry_position - kEntryCodeSize;
  generation_ = stream.generation();
}

bool EntryLocator::ReadAtPlace(FileStream& stream, EntryState& state) {
  // The code, the counts and the block list in one read, so they come from one entry.
  uint8_t bytes[kEntrySize];
  stream.Seek(entry_start_);
  stream.ReadExact(bytes, sizeof bytes);
  const std::string_view code(reinterpret_cast<const char*>(bytes), kEntryCodeSize);
  if (platform::Trim(code) != code_) return false;
  const uint8_t* counts = bytes + kEntryCodeSize;
  state.count = static_cast<int16_t>(platform::LoadI16(counts) + platform::LoadI16(counts + 2));
  for (int j = 0; j < kBlockListSize; ++j) state.blocks[j] = platform::LoadI16(counts + 4 + 2 * j);
  return true;
}

EntryLocator::Look EntryLocator::Read(FileStream& stream) {
  Look look;
  look.moved = stream.ReopenIfReplaced() || stream.generation() != generation_;
  look.stamp = ReadChangeStamp(stream);
  if (look.moved || look.stamp != search_stamp_ || !has_entry_) {
    const bool was = has_entry_;
    const int64_t place = entry_start_;
    // A stock that had an entry and misses it under the same stamp reads the index again: the
    // look that missed it may have been in the middle of a rearrangement.
    Search(stream, !has_entry_ && look.stamp == search_stamp_ && !look.moved);
    look.moved = look.moved || was != has_entry_ || place != entry_start_;
  }
  if (!has_entry_) return look;
  if (!ReadAtPlace(stream, look.state)) {
    // Rearranged under the stamp we searched with (or it was written before the entries moved).
    Search(stream, true);
    look.moved = true;
    if (!has_entry_) return look;
    if (!ReadAtPlace(stream, look.state)) {
      throw platform::DataChangedError("the index of \"" + stream.name() + "\" is being rewritten");
    }
  }
  look.found = true;
  return look;
}

}  // namespace vavazav::data::store
