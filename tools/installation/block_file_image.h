#pragma once

// The in-memory image of a block-indexed file, shared by BlockFileWriter and the installation
// writer. The image is built once at its final size, so a file is written with one write.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vavazav::tools::installation {

struct BlockEntryImage {
  std::string code_field;  // up to 10 bytes, NUL padded
  size_t record_count = 0;
  // Writes record i (record_size bytes) at `out`; the bytes are zero before the call.
  std::function<void(size_t i, uint8_t* out)> encode;
  std::vector<int16_t> blocks;  // empty: allocated
  std::optional<int16_t> first_count, second_count;
};

// Header, index and blocks. Allocated blocks follow the highest block used so far, and never
// start inside the index (which runs past the data start with more than 4160 entries). The file
// ends with the last record written, or with the index when there is none.
std::string BuildBlockFile(int32_t block_size, int32_t record_size, int32_t change_stamp,
                           std::optional<int32_t> entry_count,
                           const std::vector<BlockEntryImage>& entries);

}  // namespace vavazav::tools::installation
