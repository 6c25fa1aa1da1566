/*
 * Builds a block-indexed file in two passes over the entries. The first gives each entry its
 * blocks and finds the end of the last record; the second fills a zeroed image of that size with
 * header, index and records. Both passes compute record positions in the same way, and the second
 * relies on the first for its bounds. The writer class only collects entries and turns them into
 * the form the builder takes.
 */
#include "tools/installation/block_file_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "platform/bytes.h"
#include "tools/installation/installation.h"

namespace vavazav::tools::installation {

namespace {

struct Placement {
  std::vector<int16_t> blocks;
  size_t written = 0;  // records that fit the listed blocks
};

// Rounds up for a >= 0: 257 records at 256 to a block need 2 blocks, 0 records need none. A
// negative a gives zero or less.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

}  // namespace

std::string BuildBlockFile(int32_t block_size, int32_t record_size, int32_t change_stamp,
                           std::optional<int32_t> entry_count,
                           const std::vector<BlockEntryImage>& entries) {
  if (record_size <= 0 || block_size < record_size) {
    throw std::invalid_argument("block size must hold at least one record");
  }
  const int64_t per_block = block_size / record_size;
  const int64_t index_end =
      kBlockFileHeaderSize + kIndexEntrySize * static_cast<int64_t>(entries.size());
  // Block 0 starts at kDataStart. An index that ends before it leaves block 0 free; a longer one
  // uses up each block it reaches into.
  int64_t next_free = std::max<int64_t>(0, CeilDiv(index_end - kDataStart, block_size));

  std::vector<Placement> placements(entries.size());
  int64_t file_size = index_end;
  for (size_t e = 0; e < entries.size(); ++e) {
    const BlockEntryImage& entry = entries[e];
    Placement& place = placements[e];
    const int64_t n = static_cast<int64_t>(entry.record_count);
    if (entry.blocks.empty()) {
      const int64_t needed = CeilDiv(n, per_block);
      if (needed > kBlockListSize) {
        throw std::invalid_argument("entry " + entry.code_field + " needs " +
                                    std::to_string(needed) + " blocks; an entry lists 25");
      }
      // The last block this entry would take is next_free + needed - 1, so number 32767 itself can
      // still be used.
      if (next_free + needed - 1 > INT16_MAX) {
        throw std::invalid_argument("block numbers run past 32767");
      }
      for (int64_t b = 0; b < needed; ++b)
        place.blocks.push_back(static_cast<int16_t>(next_free++));
    } else {
      if (entry.blocks.size() > static_cast<size_t>(kBlockListSize)) {
        throw std::invalid_argument("an entry lists at most 25 blocks");
      }
      place.blocks = entry.blocks;
      const int16_t highest = *std::max_element(entry.blocks.begin(), entry.blocks.end());
      // The mark only moves up, so blocks allocated for later entries lie above the ones listed
      // here.
      next_free = std::max<int64_t>(next_free, int64_t{highest} + 1);
    }
    // Too few listed blocks cut the records, not the count in the index: 600 records in 2 blocks
    // of 256 write 512, and the index still says 600 unless first_count is given.
    place.written = static_cast<size_t>(
        std::min<int64_t>(n, per_block * static_cast<int64_t>(place.blocks.size())));
    for (size_t i = 0; i < place.written; ++i) {
      const int16_t b = place.blocks[i / per_block];
      // A negative block number keeps its place in the list, but its records take no room in the
      // file and are not encoded.
      if (b < 0) continue;
      const int64_t end = kDataStart + int64_t{b} * block_size +
                          static_cast<int64_t>(i % per_block) * record_size + record_size;
      file_size = std::max(file_size, end);
    }
  }

  std::string image(static_cast<size_t>(file_size), '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(image.data());
  platform::StoreI32(bytes + 8, change_stamp);
  platform::StoreI32(bytes + 12, entry_count.value_or(static_cast<int32_t>(entries.size())));
  for (size_t e = 0; e < entries.size(); ++e) {
    const BlockEntryImage& entry = entries[e];
    const Placement& place = placements[e];
    uint8_t* at = bytes + kBlockFileHeaderSize + kIndexEntrySize * static_cast<int64_t>(e);
    std::memcpy(at, entry.code_field.data(), std::min<size_t>(entry.code_field.size(), kCodeSize));
    const auto count = static_cast<int16_t>(entry.record_count);
    platform::StoreU16(at + 10, static_cast<uint16_t>(entry.first_count.value_or(count)));
    platform::StoreU16(at + 12, static_cast<uint16_t>(entry.second_count.value_or(0)));
    for (size_t k = 0; k < place.blocks.size(); ++k) {
      platform::StoreU16(at + 14 + 2 * k, static_cast<uint16_t>(place.blocks[k]));
    }
    // Record 300 at 256 to a block is record 44 of the entry's second block. The position must
    // match the one in the sizing loop, or encode would write past the image.
    for (size_t i = 0; i < place.written; ++i) {
      const int16_t b = place.blocks[i / per_block];
      if (b < 0) continue;
      entry.encode(i, bytes + kDataStart + int64_t{b} * block_size +
                          static_cast<int64_t>(i % per_block) * record_size);
    }
  }
  return image;
}

void BlockFileWriter::AddEntry(const std::string& code_field,
                               const std::vector<std::string>& records, std::vector<int16_t> blocks,
                               std::optional<int16_t> first_count,
                               std::optional<int16_t> second_count) {
  entries_.push_back(Entry{code_field, records, std::move(blocks), first_count, second_count});
}

std::string BlockFileWriter::Bytes() const {
  std::vector<BlockEntryImage> images;
  images.reserve(entries_.size());
  const auto record_size = static_cast<size_t>(record_size_);
  for (const Entry& entry : entries_) {
    // The encoder keeps a pointer into entries_, which stays unchanged until BuildBlockFile
    // returns.
    const std::vector<std::string>* records = &entry.records;
    images.push_back(BlockEntryImage{entry.code, entry.records.size(),
                                     [records, record_size](size_t i, uint8_t* out) {
                                       const std::string& r = (*records)[i];
                                       // A short record keeps zeros at its end; a long one is cut
                                       // so that it does not run into the next.
                                       std::memcpy(out, r.data(), std::min(r.size(), record_size));
                                     },
                                     entry.blocks, entry.first, entry.second});
  }
  return BuildBlockFile(block_size_, record_size_, stamp_, entry_count_, images);
}

void BlockFileWriter::Write(const std::string& path) const { WriteFileBytes(path, Bytes()); }

}  // namespace vavazav::tools::installation
