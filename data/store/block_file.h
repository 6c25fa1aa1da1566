#pragma once

// The block-indexed container shared by Report.dat/Reportl.dat, day.dat, min.dat and min1.dat.
//
//   header   0..23   : 8 bytes unused, int32 ChangeStamp (8), int32 EntryCount (12), 8 unused
//   index    24 + 64k: IndexEntry k
//   IndexEntry (64)  : char[10] Code, int16 FirstCount (10), int16 SecondCount (12),
//                      int16[25] BlockList (14)
//   data     block b at kDataStart + b * BlockSize, records back to back from the block's start

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_stream.h"

namespace vavazav::data::store {

using platform::FileStream;

inline constexpr int64_t kDataStart = 266240;  // 0x41000
inline constexpr int64_t kHeaderSize = 24;
inline constexpr int64_t kEntrySize = 64;
inline constexpr int64_t kEntryCodeSize = 10;
inline constexpr int kBlockListSize = 25;
// The index ends where the data begins: no more whole entries fit before kDataStart, whatever
// EntryCount claims (a larger claim is not searched past them).
inline constexpr int32_t kMaxEntries =
    static_cast<int32_t>((kDataStart - kHeaderSize) / kEntrySize);

inline constexpr int32_t kReportBlockSize = 12272;  // 236 ticks of 52 bytes
inline constexpr int32_t kDayBlockSize = 8192;      // 256 daily bars of 32 bytes
inline constexpr int32_t kMinBlockSize = 8192;      // 256 5-minute bars of 32 bytes
inline constexpr int32_t kMin1BlockSize = 16384;    // 512 1-minute bars of 32 bytes

using BlockList = std::array<int16_t, kBlockListSize>;

struct EntrySearch {
  int32_t change_stamp = 0;  // read at the start of the search
  bool found = false;
  int64_t entry_position = 0;  // of the entry's FirstCount field (entry start + 10)
};

// The first entry whose trimmed code bytes equal `code` exactly (`code` as stored in
// stkInfo60.dat: trimmed CP936 bytes, not the decoded text). Same results as one 10-byte read per
// entry in index order, but the index is read in one piece and kept on the stream; a change of
// ChangeStamp or EntryCount reads it again, and so does `fresh` (an entry found at its place
// holds another code: the writer rearranged the index under an unchanged stamp). Only the first
// kMaxEntries entries are searched.
EntrySearch FindIndexEntry(FileStream& stream, std::string_view code, bool fresh = false);

// The header part of FindIndexEntry alone: the 8-byte read of ChangeStamp and EntryCount and the
// check that the file can hold the index; raises as FindIndexEntry would. Once it passed, a search
// of the unchanged file can fail only if the file shrinks meanwhile.
void CheckIndexHeader(FileStream& stream);

// While a scope is alive (a market loading its stocks), lookups on the given streams trust the
// index read at their first lookup instead of re-reading the 8-byte header every time. Null
// streams are ignored.
class IndexTrustScope {
 public:
  explicit IndexTrustScope(std::initializer_list<FileStream*> streams);
  ~IndexTrustScope();
  IndexTrustScope(const IndexTrustScope&) = delete;
  IndexTrustScope& operator=(const IndexTrustScope&) = delete;

 private:
  std::vector<FileStream*> streams_;
};

// Seek to 8 and read the 4-byte ChangeStamp.
int32_t ReadChangeStamp(FileStream& stream);

struct EntryState {
  int16_t count = 0;  // FirstCount + SecondCount as a 16-bit sum (may wrap negative)
  BlockList blocks{};
};
// FirstCount, SecondCount and the 25 block numbers at the entry position.
EntryState ReadEntryState(FileStream& stream, int64_t entry_position);
// Only the two counts (4 bytes), for a change test.
int16_t ReadEntryCount(FileStream& stream, int64_t entry_position);

// How many of `count` records the 25 listed blocks can address: 0 for a negative count.
int32_t AddressableCount(int32_t count, int32_t block_size, int32_t record_size);

// Reads AddressableCount(count) records in block-list order into `dest` (resized to that many
// records of `record_size` bytes), one read per block. A block before the start of the file or a
// short read raises StreamReadError; `dest` then holds the complete records read before it.
void ReadRecords(FileStream& stream, const BlockList& blocks, int32_t count, int32_t block_size,
                 int32_t record_size, std::vector<uint8_t>& dest);

}  // namespace vavazav::data::store
