#pragma once

// One stock's entry in a block-indexed file, followed while the other application writes: it
// may rearrange the index (with a new ChangeStamp written before or after the entries move, or
// none) and replace the whole file by a rename. Every read checks the entry's code, so that an
// entry position never hands over another stock's counts and blocks.

#include <cstdint>
#include <string>

#include "data/store/block_file.h"
#include "platform/file_stream.h"

namespace vavazav::data::store {

class EntryLocator {
 public:
  // `code`: the stock's trimmed code bytes, as the index compares them.
  explicit EntryLocator(std::string code) : code_(std::move(code)) {}

  // The search at the reader's creation.
  void Find(FileStream& stream);
  // Whether that search found an entry: a stock without one never reads the file.
  bool had_entry() const { return had_entry_; }
  // The ChangeStamp read by that search.
  int32_t creation_stamp() const { return creation_stamp_; }

  struct Look {
    int32_t stamp = 0;   // the file's ChangeStamp now
    bool found = false;  // the stock has an entry now
    EntryState state;    // its counts and blocks, when found
    // The entry was searched again or the file was reopened since the last look: what a reader
    // loaded before may have come from another place, so it reads again.
    bool moved = false;
  };

  // The file's stamp and the stock's entry as they stand now: a file replaced by a rename is
  // reopened; the index is searched again when the stamp differs from the last search's, when
  // the entry at the place found holds another code, and while the stock has no entry (a look
  // in the middle of a rearrangement may miss it). Raises DataChangedError when a fresh search
  // still finds another code at the place (the index is being rewritten), StreamReadError as
  // the reads do.
  Look Read(FileStream& stream);

 private:
  // Searches (`fresh`: reads the index again even under the same stamp).
  void Search(FileStream& stream, bool fresh);
  // The entry at the place found, or none when it holds another code.
  bool ReadAtPlace(FileStream& stream, EntryState& state);

  std::string code_;
  bool had_entry_ = false;
  int32_t creation_stamp_ = 0;
  bool has_entry_ = false;
  int64_t entry_start_ = 0;  // the entry's code field
  int32_t search_stamp_ = 0;
  uint64_t generation_ = 0;  // of the stream at the last search
};

}  // namespace vavazav::data::store
