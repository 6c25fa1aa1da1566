#include "data/store/block_file.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace vavazav::data::store {

namespace {

constexpr int64_t kChangeStampOffset = 8;  // int32 ChangeStamp, then int32 EntryCount
constexpr size_t kHeaderFieldsSize = 8;
constexpr size_t kEntryStateSize = 54;  // FirstCount, SecondCount, 25 block numbers
constexpr size_t kEntryCountsSize = 4;
// The index is read in pieces of this many entries (4 MiB), so an EntryCount the file cannot
// hold never sizes a buffer; a real index (a few thousand entries) is one read.
constexpr int64_t kEntriesPerRead = 65536;

// The index of one stream, read whole at its first search: the readable entries' code bytes,
// which that search looks through, made into a map (trimmed code bytes -> first entry with that
// code) at the next search. A viewer looks up one stock at its start and needs no map of
// thousands; an export looks up every stock. It hangs on the stream, so it goes when the file
// set closes or is re-pointed.
class IndexCache : public platform::StreamAttachment {
 public:
  bool valid = false;
  int32_t change_stamp = 0;
  int32_t entry_count = 0;
  int64_t file_size = 0;  // when the index was read
  // Entries whose 10 code bytes lay inside the file. When fewer than EntryCount, an entry-by-entry
  // scan that matched none of them would have failed at entry `readable`.
  int64_t readable = 0;
  std::string codes;      // kEntryCodeSize bytes per readable entry, until the map is made
  bool searched = false;  // the codes were looked through once
  bool mapped = false;
  std::unordered_map<std::string, int32_t> first_entry;

  // IndexTrustScope nesting on this stream, and whether the header was checked inside it.
  int trust_depth = 0;
  bool checked_in_scope = false;

  int64_t Wanted() const { return std::clamp<int32_t>(entry_count, 0, kMaxEntries); }

  std::string CodeAt(int64_t k) const {
    constexpr auto kSize = static_cast<size_t>(kEntryCodeSize);
    return platform::Trim(std::string_view(codes).substr(static_cast<size_t>(k) * kSize, kSize));
  }
  // The first readable entry with the code.
  std::optional<int32_t> FirstEntry(std::string_view code) {
    if (!mapped && !searched) {
      searched = true;
      for (int64_t k = 0; k < readable; ++k) {
        if (CodeAt(k) == code) return static_cast<int32_t>(k);
      }
      return std::nullopt;
    }
    if (!mapped) {
      for (int64_t k = 0; k < readable; ++k)
        first_entry.emplace(CodeAt(k), static_cast<int32_t>(k));
      std::string().swap(codes);
      mapped = true;
    }
    const auto it = first_entry.find(std::string(code));
    if (it == first_entry.end()) return std::nullopt;
    return it->second;
  }
};

IndexCache& CacheOf(FileStream& stream) {
  auto& slot = stream.attachment();
  auto* cache = dynamic_cast<IndexCache*>(slot.get());
  if (cache == nullptr) {
    auto fresh = std::make_unique<IndexCache>();
    cache = fresh.get();
    slot = std::move(fresh);
  }
  return *cache;
}

void Rebuild(FileStream& stream, IndexCache& cache, int32_t change_stamp, int32_t entry_count) {
  cache.valid = false;
  cache.codes.clear();
  cache.searched = false;
  cache.mapped = false;
  cache.first_entry.clear();
  cache.readable = 0;
  cache.change_stamp = change_stamp;
  cache.entry_count = entry_count;
  cache.file_size = stream.Size();

  const int64_t wanted = cache.Wanted();
  std::vector<uint8_t> buffer;
  for (int64_t k0 = 0; k0 < wanted;) {
    const int64_t begin = kHeaderSize + k0 * kEntrySize;
    const int64_t entries = std::min(kEntriesPerRead, wanted - k0);
    // The last entry of the piece only needs its code bytes.
    int64_t bytes = (entries - 1) * kEntrySize + kEntryCodeSize;
    bytes = std::min(bytes, cache.file_size - begin);
    if (bytes < kEntryCodeSize) break;
    buffer.resize(static_cast<size_t>(bytes));
    stream.Seek(begin);
    const int64_t got = static_cast<int64_t>(stream.Read(buffer.data(), buffer.size()));
    if (got < kEntryCodeSize) break;
    const int64_t complete = std::min(entries, (got - kEntryCodeSize) / kEntrySize + 1);
    for (int64_t k = 0; k < complete; ++k) {
      cache.codes.append(reinterpret_cast<const char*>(buffer.data() + k * kEntrySize),
                         static_cast<size_t>(kEntryCodeSize));
    }
    cache.readable = k0 + complete;
    if (complete < entries) break;
    k0 += entries;
  }
  cache.valid = true;
}

// Rounded to nearest with ties to even: a block size between two whole counts of records holds
// the nearer one (the even one at a tie), as the files' layout defines.
int32_t RecordsPerBlock(int32_t block_size, int32_t record_size) {
  if (block_size <= 0 || record_size <= 0) return 0;
  return static_cast<int32_t>(
      std::nearbyint(static_cast<double>(block_size) / static_cast<double>(record_size)));
}

struct IndexHeader {
  int32_t stamp = 0;
  int32_t count = 0;
};

IndexHeader ReadIndexHeader(FileStream& stream) {
  uint8_t header[kHeaderFieldsSize];
  stream.Seek(kChangeStampOffset);
  stream.ReadExact(header, sizeof header);
  const IndexHeader result{platform::LoadI32(header), platform::LoadI32(header + 4)};
  // An index whose part before the data start the file cannot hold would fail at its first
  // entry past the end; it fails at once, so that no search reads (or waits on) more than the
  // file's size. Entries past the data start (at most kMaxEntries in all) are searched as far as
  // the file holds them: a code not found before the file's end is the read error then.
  constexpr int32_t kEntriesBeforeData =
      static_cast<int32_t>((kDataStart - kHeaderSize) / kEntrySize);
  const int32_t searched = std::min({result.count, kMaxEntries, kEntriesBeforeData});
  if (searched > 0 &&
      kHeaderSize + int64_t{searched - 1} * kEntrySize + kEntryCodeSize > stream.Size()) {
    throw platform::StreamReadError(stream.name(), kHeaderSize + int64_t{searched - 1} * kEntrySize,
                                    static_cast<size_t>(kEntryCodeSize));
  }
  return result;
}

}  // namespace

void CheckIndexHeader(FileStream& stream) { ReadIndexHeader(stream); }

EntrySearch FindIndexEntry(FileStream& stream, std::string_view code, bool fresh) {
  IndexCache& cache = CacheOf(stream);
  if (fresh || !(cache.valid && cache.trust_depth > 0 && cache.checked_in_scope)) {
    cache.checked_in_scope = false;
    const auto [stamp, count] = ReadIndexHeader(stream);
    const bool stale = fresh || !cache.valid || stamp != cache.change_stamp ||
                       count != cache.entry_count ||
                       (cache.readable < cache.Wanted() && stream.Size() != cache.file_size);
    if (stale) Rebuild(stream, cache, stamp, count);
    cache.checked_in_scope = cache.trust_depth > 0;
  }

  EntrySearch result;
  result.change_stamp = cache.change_stamp;
  if (const std::optional<int32_t> entry = cache.FirstEntry(code)) {
    result.found = true;
    result.entry_position = kHeaderSize + int64_t{*entry} * kEntrySize + kEntryCodeSize;
    return result;
  }
  if (cache.readable < cache.Wanted()) {
    // The entries past the readable ones, which might hold the code, did not come.
    throw platform::StreamReadError(
        stream.name(), kHeaderSize + cache.readable * kEntrySize,
        static_cast<size_t>((cache.Wanted() - cache.readable) * kEntrySize));
  }
  return result;
}

IndexTrustScope::IndexTrustScope(std::initializer_list<FileStream*> streams) {
  for (FileStream* stream : streams) {
    if (stream == nullptr) continue;
    IndexCache& cache = CacheOf(*stream);
    if (cache.trust_depth++ == 0) cache.checked_in_scope = false;
    streams_.push_back(stream);
  }
}

IndexTrustScope::~IndexTrustScope() {
  for (FileStream* stream : streams_) {
    auto* cache = dynamic_cast<IndexCache*>(stream->attachment().get());
    if (cache == nullptr || cache->trust_depth == 0) continue;
    if (--cache->trust_depth == 0) cache->checked_in_scope = false;
  }
}

int32_t ReadChangeStamp(FileStream& stream) {
  uint8_t bytes[4];
  stream.Seek(kChangeStampOffset);
  stream.ReadExact(bytes, sizeof bytes);
  return platform::LoadI32(bytes);
}

EntryState ReadEntryState(FileStream& stream, int64_t entry_position) {
  uint8_t bytes[kEntryStateSize];
  stream.Seek(entry_position);
  stream.ReadExact(bytes, sizeof bytes);
  EntryState state;
  state.count = static_cast<int16_t>(platform::LoadI16(bytes) + platform::LoadI16(bytes + 2));
  for (int j = 0; j < kBlockListSize; ++j) state.blocks[j] = platform::LoadI16(bytes + 4 + 2 * j);
  return state;
}

int16_t ReadEntryCount(FileStream& stream, int64_t entry_position) {
  uint8_t bytes[kEntryCountsSize];
  stream.Seek(entry_position);
  stream.ReadExact(bytes, sizeof bytes);
  return static_cast<int16_t>(platform::LoadI16(bytes) + platform::LoadI16(bytes + 2));
}

int32_t AddressableCount(int32_t count, int32_t block_size, int32_t record_size) {
  if (count <= 0) return 0;
  const int64_t per_block = RecordsPerBlock(block_size, record_size);
  return static_cast<int32_t>(std::min<int64_t>(count, per_block * kBlockListSize));
}

void ReadRecords(FileStream& stream, const BlockList& blocks, int32_t count, int32_t block_size,
                 int32_t record_size, std::vector<uint8_t>& dest) {
  const int32_t n = AddressableCount(count, block_size, record_size);
  const int32_t per_block = RecordsPerBlock(block_size, record_size);
  const size_t record_bytes = static_cast<size_t>(record_size);
  dest.clear();
  dest.reserve(static_cast<size_t>(n) * record_bytes);
  int32_t done = 0;
  for (int j = 0; j < kBlockListSize && done < n; ++j) {
    // The product of a 16-bit block number and a block size of this format fits in 32 bits.
    const int64_t position = kDataStart + int64_t{blocks[j]} * block_size;
    const int32_t take = std::min(per_block, n - done);
    const size_t wanted = static_cast<size_t>(take) * record_bytes;
    if (position < 0) throw platform::StreamReadError(stream.name(), position, wanted);
    dest.resize(dest.size() + wanted);
    stream.Seek(position);
    const size_t got = stream.Read(dest.data() + dest.size() - wanted, wanted);
    if (got < wanted) {
      // Keep only the records that came complete.
      dest.resize(dest.size() - wanted + got / record_bytes * record_bytes);
      throw platform::StreamReadError(stream.name(), position, wanted);
    }
    done += take;
  }
}

}  // namespace vavazav::data::store
