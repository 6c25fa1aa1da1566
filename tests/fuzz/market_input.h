#pragma once

// A whole market folder described by a few bytes, for the fuzzer and for the regression tests
// that replay what it found. The six files are sparse images (mostly zeros), so an input of a
// few kilobytes stands for files of megabytes:
//
//   0    control, 32 bytes (what to drive, see market_input.cpp)
//   32   six files, in kMarketFileNames order:
//          uint32 size (kAbsentFile: the file does not exist; larger sizes are capped)
//          uint16 chunk count, then chunks: uint32 offset, uint16 length, length bytes
//
// Bytes past the end of the input read as zero; chunk bytes past the file size are dropped.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/environment.h"

namespace vavazav::fuzz {

inline constexpr size_t kControlSize = 32;
inline constexpr uint32_t kAbsentFile = 0xFFFFFFFF;
// Holes cost nothing on a tmpfs, but a reader may still read a few MiB of zeros from them.
inline constexpr uint32_t kMaxFileSize = 64u << 20;
inline constexpr size_t kMaxChunkLength = 0xFFFF;

inline constexpr std::array<const char*, 6> kMarketFileNames = {
    "stkInfo60.dat", "Report.dat", "Reportl.dat", "day.dat", "min.dat", "min1.dat"};

struct Chunk {
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;
};

struct FileImage {
  uint32_t size = kAbsentFile;
  std::vector<Chunk> chunks;
};

struct MarketInput {
  std::array<uint8_t, kControlSize> control{};
  std::array<FileImage, kMarketFileNames.size()> files;
};

MarketInput DecodeMarketInput(std::span<const uint8_t> bytes);
std::string EncodeMarketInput(const MarketInput& input);

// The image of a real file: runs of non-zero bytes, joined across short gaps of zeros.
FileImage ImageOfFile(const std::string& bytes);
// The six files of a market folder (a missing one is absent); the control is all zero.
MarketInput MarketInputOfFolder(const std::string& dir);

// A prefix (system.reg naming one market, SZ, with two sessions) whose market folder is
// rewritten from every input. The folder lives under `root`; nothing else is written.
class MarketSandbox {
 public:
  explicit MarketSandbox(const std::string& root);
  ~MarketSandbox();
  MarketSandbox(const MarketSandbox&) = delete;
  MarketSandbox& operator=(const MarketSandbox&) = delete;

  // Writes the input's files, opens a catalog over them and drives every reader and presenter
  // of its first stocks. Errors of the data layer (platform::Error) are the expected answer to
  // damaged files and are swallowed; anything else (another exception, a crash) is a fault and
  // leaves this function.
  void Run(std::span<const uint8_t> bytes);

  const std::string& market_dir() const { return market_dir_; }

 private:
  void WriteFiles(const MarketInput& input);

  std::string market_dir_;
  platform::Environment env_;
};

}  // namespace vavazav::fuzz
