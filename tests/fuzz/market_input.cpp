/*
 * Turns a flat byte string into a market folder on disk and drives the data layer and the
 * presenters over it. Decoding splits the bytes into a control block and sparse file images; a run
 * writes those images into the sandbox's folder, then opens a fresh catalog over them, so the
 * files must be in place first. The control block picks periods, adjustments, session times and an
 * optional second pass over a shrunken file. The encoder and the folder reader work the other way,
 * turning real files into inputs. The registry and environment are built once and shared by
 * successive runs.
 */
#include "tests/fuzz/market_input.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "data/catalog/zong_li.h"
#include "platform/bytes.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "tests/support/installation.h"
#include "view/presenters.h"
#include "view/string_grid.h"

namespace vavazav::fuzz {

namespace {

// Control bytes.
constexpr size_t kStocksByte = 0;        // 1 + b % 4 stocks are driven
constexpr size_t kFlagsByte = 1;         // kFlag* below
constexpr size_t kDayPeriodByte = 2;     // int8: the n of GetDayhq(n)
constexpr size_t kMinutePeriodByte = 3;  // int8: the n of GetMin(n)
constexpr size_t kSessionCountByte = 4;  // 1 + b % kMaxSessions sessions when kFlagSessions
constexpr size_t kTimeShiftByte = 5;     // session times are int16 << (b % 16)
constexpr size_t kShrinkFileByte = 6;    // the file the second pass shrinks (b % 6)
constexpr size_t kShrinkSizeByte = 7;    // to size * b / 256
constexpr size_t kSessionsAt = 8;        // kMaxSessions x (int16 open, int16 close)
constexpr int kMaxSessions = 6;
// The session pairs fill the control block exactly: 8 + 6 * 4 = 32. Raising kMaxSessions means
// raising kControlSize too, which moves the start of the file data and so changes the meaning of
// every stored input.
static_assert(kSessionsAt + kMaxSessions * 4 == kControlSize);

constexpr uint8_t kFlagDayAdjust = 1;
constexpr uint8_t kFlagMinuteAdjust = 2;
constexpr uint8_t kFlagSessions = 4;  // session times from the control, else the registry's
constexpr uint8_t kFlagShrink = 8;    // a second pass after one file shrank

// Joins runs of non-zero bytes separated by fewer zeros than this.
constexpr size_t kJoinGap = 32;

// Little-endian reader that never fails: reads past the end give zero. at_ never exceeds the size,
// and Bytes relies on that, since its subtraction is unsigned and would wrap otherwise.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint8_t U8() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
  uint16_t U16() {
    // The low byte is taken in its own statement because the operands of | have no fixed
    // evaluation order; two U8 calls in one expression could swap the bytes.
    const uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    const uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  // Returns fewer than n bytes when the input runs out; the missing ones are not padded with
  // zeros.
  std::vector<uint8_t> Bytes(size_t n) {
    const size_t take = std::min(n, bytes_.size() - at_);
    std::vector<uint8_t> out(bytes_.begin() + static_cast<ptrdiff_t>(at_),
                             bytes_.begin() + static_cast<ptrdiff_t>(at_ + take));
    at_ += take;
    return out;
  }
  bool AtEnd() const { return at_ >= bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
  size_t at_ = 0;
};

// Low byte first, to match Cursor::U16; PutU32 likewise writes the low half first.
void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string& out, uint32_t v) {
  PutU16(out, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(out, static_cast<uint16_t>(v >> 16));
}

class DiscardMessages : public platform::MessageSink {
 public:
  void ShowMessage(const std::string&) override {}
};

// Drops the result of fclose, so it serves for early exits only; WriteFiles closes a written file
// itself to see a failed flush.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void WriteFailed(const std::string& path) {
  throw std::runtime_error("cannot write the fuzz file " + path);
}

// Runs one step; the data layer's own errors are a valid answer to damaged files.
template <typename Step>
void Guarded(Step step) {
  // An error abandons the rest of its step, so unrelated operations go into separate steps.
  // Exceptions of other types pass through to the caller.
  try {
    step();
  } catch (const platform::Error&) {
  }
}

// Every operation of every reader of a stock that a presenter does not reach, with indexes
// around the ends.
void DriveReaders(data::IGuPiao& stock, int32_t day_period, int32_t minute_period) {
  Guarded([&] {
    if (auto q = stock.GetHq0()) {
      q->Refresh();
      q->GetTimeText();
    }
  });
  Guarded([&] {
    if (auto t = stock.GetFenBi()) {
      const int32_t n = t->GetCount();
      // Indexes on both sides of the valid range, whether a reader counts from 0 or from 1. With
      // no ticks n is 0, and the list still tries 0 and 1.
      for (int32_t i : {std::numeric_limits<int32_t>::min(), 0, 1, n, n + 1}) {
        t->GetTimeText(i);
        t->GetAskPrice5(i);
        t->IsBuy(i);
      }
    }
  });
  for (int32_t n : {1, day_period}) {
    Guarded([&] {
      if (auto s = stock.GetDayhq(n)) {
        const int32_t count = s->GetCount();
        for (int32_t i : {-1, 0, 1, count, count + 1}) {
          s->SelectBar(i);
          s->GetTailByte0(i);
          s->GetTailByte1(i);
          s->GetTimeText(i);
        }
      }
    });
  }
  for (int32_t n : {1, 5, minute_period}) {
    Guarded([&] {
      if (auto s = stock.GetMin(n)) {
        const int32_t count = s->GetCount();
        for (int32_t i : {-1, 0, 1, count, count + 1}) {
          s->SelectBar(i);
          s->GetTimeText(i);
          s->GetClose(i);
        }
      }
    });
  }
  Guarded([&] {
    if (auto r = stock.GetChuQuan()) {
      const int32_t n = r->GetCount();
      for (int32_t i : {0, 1, n, n + 1}) {
        r->SelectRecord(i);
        r->GetDateText();
      }
    }
  });
  Guarded([&] {
    if (auto f = stock.GetCw0()) {
      f->ReadBlock();
      f->RefreshIfChanged();
      f->GetReportDateText();
    }
  });
}

// `full`: also the other switch state and both base periods (formatting the grids is most of
// the cost of a run, so only the first stock gets them).
void Present(const std::shared_ptr<data::IZongLi>& catalog, const std::string& key,
             const MarketInput& input, bool full, view::StringGrid& grid) {
  const uint8_t flags = input.control[kFlagsByte];
  // The cast to int8 gives negative periods: 0xff becomes -1 and 0xfb becomes -5. They are passed
  // on unchanged.
  const auto day_period = static_cast<int8_t>(input.control[kDayPeriodByte]);
  const auto minute_period = static_cast<int8_t>(input.control[kMinutePeriodByte]);
  const bool day_adjust = (flags & kFlagDayAdjust) != 0;
  const bool minute_adjust = (flags & kFlagMinuteAdjust) != 0;
  Guarded([&] { view::PresentQuote(key, grid, catalog); });
  Guarded([&] { view::PresentTicks(key, grid, catalog); });
  // The first bool goes with the day period and day flag when true, and with the minute ones when
  // false; the last bool is the adjustment switch.
  Guarded([&] { view::PresentBars(key, grid, catalog, true, 1, day_adjust); });
  if (full) Guarded([&] { view::PresentBars(key, grid, catalog, true, 1, !day_adjust); });
  Guarded([&] { view::PresentBars(key, grid, catalog, true, day_period, day_adjust); });
  Guarded([&] { view::PresentBars(key, grid, catalog, false, 1, minute_adjust); });
  if (full) {
    Guarded([&] { view::PresentBars(key, grid, catalog, false, 1, !minute_adjust); });
    Guarded([&] { view::PresentBars(key, grid, catalog, false, 5, minute_adjust); });
  }
  Guarded([&] { view::PresentBars(key, grid, catalog, false, minute_period, minute_adjust); });
  Guarded([&] { view::PresentFinance(key, grid, catalog); });
  Guarded([&] { view::PresentExRights(key, grid, catalog); });
}

void SetSessions(data::IBaseZiLiao& context, const MarketInput& input) {
  const auto& c = input.control;
  // Gives 1 to 6 sessions, so the last pair read starts at 8 + 4 * 5 = 28 and ends at the end of
  // the control block.
  const int32_t count = 1 + c[kSessionCountByte] % kMaxSessions;
  const int shift = c[kTimeShiftByte] % 16;
  context.SetSessionCount(count);
  for (int32_t n = 1; n <= count; ++n) {
    const uint8_t* p = c.data() + kSessionsAt + 4 * (n - 1);
    // Shifted as unsigned, so that a negative time shifts without undefined behaviour.
    auto time = [shift](int16_t v) {
      // With shift 4 the bytes 2a 02 load as 554 and become 8864. The shift is at most 15, so even
      // -32768 becomes -2^30 and still fits an int32.
      return static_cast<int32_t>(static_cast<uint32_t>(int32_t{v}) << shift);
    };
    context.SetOpenTime(n, time(platform::LoadI16(p)));
    context.SetCloseTime(n, time(platform::LoadI16(p + 2)));
  }
}

}  // namespace

MarketInput DecodeMarketInput(std::span<const uint8_t> bytes) {
  MarketInput input;
  Cursor in(bytes);
  for (uint8_t& b : input.control) b = in.U8();
  for (FileImage& file : input.files) {
    // Files the input doesn't reach are empty, not absent: a FileImage starts out as kAbsentFile,
    // so the size has to be set here. An empty input therefore means six empty files.
    if (in.AtEnd()) {
      file.size = 0;
      continue;
    }
    file.size = in.U32();
    // The absent marker is tested before the cap, which would otherwise turn it into a 64 MiB
    // file.
    if (file.size != kAbsentFile) file.size = std::min(file.size, kMaxFileSize);
    const uint16_t chunks = in.U16();
    // The end check keeps a large chunk count in a short input from adding thousands of empty
    // chunks.
    for (uint16_t k = 0; k < chunks && !in.AtEnd(); ++k) {
      Chunk chunk;
      chunk.offset = in.U32();
      chunk.bytes = in.Bytes(in.U16());
      file.chunks.push_back(std::move(chunk));
    }
  }
  return input;
}

std::string EncodeMarketInput(const MarketInput& input) {
  std::string out(input.control.begin(), input.control.end());
  for (const FileImage& file : input.files) {
    PutU32(out, file.size);
    // Chunks beyond 65535 are dropped and, below, longer chunks are cut, so that counts and
    // lengths fit their uint16 fields. Images from ImageOfFile already keep to the length limit.
    const size_t chunks = std::min<size_t>(file.chunks.size(), 0xFFFF);
    PutU16(out, static_cast<uint16_t>(chunks));
    for (size_t k = 0; k < chunks; ++k) {
      const Chunk& chunk = file.chunks[k];
      const size_t n = std::min(chunk.bytes.size(), kMaxChunkLength);
      PutU32(out, chunk.offset);
      PutU16(out, static_cast<uint16_t>(n));
      out.append(chunk.bytes.begin(), chunk.bytes.begin() + static_cast<ptrdiff_t>(n));
    }
  }
  return out;
}

FileImage ImageOfFile(const std::string& bytes) {
  FileImage image;
  image.size = static_cast<uint32_t>(std::min<size_t>(bytes.size(), kMaxFileSize));
  size_t i = 0;
  while (i < image.size) {
    if (bytes[i] == 0) {
      ++i;
      continue;
    }
    size_t end = i;  // one past the last non-zero byte of the run
    size_t j = i;
    // Extends the run over gaps of up to 31 zeros. With non-zero bytes at 0 and 32 one chunk of 33
    // bytes results; at 0 and 33 the scan stops and two chunks of one byte result. Joining saves
    // the 6-byte header of another chunk. The last test keeps the length within uint16; a longer
    // run goes on in the next chunk.
    while (j < image.size && j - end < kJoinGap && j - i < kMaxChunkLength) {
      if (bytes[j] != 0) end = j + 1;
      ++j;
    }
    Chunk chunk;
    chunk.offset = static_cast<uint32_t>(i);
    chunk.bytes.assign(bytes.begin() + static_cast<ptrdiff_t>(i),
                       bytes.begin() + static_cast<ptrdiff_t>(end));
    image.chunks.push_back(std::move(chunk));
    // Resumes after the last non-zero byte, so trailing zeros are not stored. bytes[i] was
    // non-zero, so end is past i and the loop advances.
    i = end;
  }
  return image;
}

MarketInput MarketInputOfFolder(const std::string& dir) {
  MarketInput input;
  for (size_t k = 0; k < kMarketFileNames.size(); ++k) {
    const std::string path = dir + "/" + kMarketFileNames[k];
    if (std::filesystem::exists(path)) input.files[k] = ImageOfFile(test::ReadFileBytes(path));
  }
  return input;
}

MarketSandbox::MarketSandbox(const std::string& root) {
  test::MarketData market;
  market.name = "SZ";
  test::Installation described;
  described.markets = {market};
  const test::WrittenInstallation w = test::WriteInstallation(described, root + "/prefix");
  market_dir_ = w.market_dir("SZ");
  // The registry is parsed once: every run sees the same store.
  env_.registry = platform::LoadRegistryFile(w.registry_file);
  env_.files = platform::MakeNativeFileSystem(w.prefix_dir);
  env_.messages = std::make_shared<DiscardMessages>();
}

MarketSandbox::~MarketSandbox() = default;

// Rewrites or removes each of the six files, so nothing from the previous run stays behind,
// including a file its second pass shrank.
void MarketSandbox::WriteFiles(const MarketInput& input) {
  for (size_t k = 0; k < input.files.size(); ++k) {
    const FileImage& file = input.files[k];
    const std::string path = market_dir_ + "/" + kMarketFileNames[k];
    std::error_code ignored;
    if (file.size == kAbsentFile) {
      std::filesystem::remove(path, ignored);
      continue;
    }
    {
      // Opening with "wb" empties the file, and the block closes it again. The resize below then
      // grows it from nothing, so bytes outside the chunks are zero instead of old contents.
      std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wb"));
      if (!f) WriteFailed(path);
    }
    std::filesystem::resize_file(path, file.size);  // zeros, as a hole where the system can
    // "r+b" keeps the size just set; "wb" would truncate the file again.
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "r+b"));
    if (!f) WriteFailed(path);
    for (const Chunk& chunk : file.chunks) {
      // Skipping these first keeps the unsigned subtraction below from wrapping. A chunk across
      // the end is cut: with size 100, offset 90 and 20 bytes, 10 are written. Where chunks
      // overlap, the later one wins.
      if (chunk.offset >= file.size) continue;
      const size_t n = std::min<size_t>(chunk.bytes.size(), file.size - chunk.offset);
      // Sizes are capped at 64 MiB, so a long offset holds them on every platform.
      if (std::fseek(f.get(), static_cast<long>(chunk.offset), SEEK_SET) != 0 ||
          std::fwrite(chunk.bytes.data(), 1, n, f.get()) != n) {
        WriteFailed(path);
      }
    }
    // Buffered data may fail to reach the disk only at the close, so its result is checked.
    // release() keeps the deleter from closing the file a second time.
    if (std::fclose(f.release()) != 0) WriteFailed(path);
  }
}

void MarketSandbox::Run(std::span<const uint8_t> bytes) {
  const MarketInput input = DecodeMarketInput(bytes);
  WriteFiles(input);

  std::shared_ptr<data::IZongLi> catalog;
  try {
    catalog = std::make_shared<data::catalog::TZongLi>(env_);
  } catch (const platform::Error&) {
    return;  // the market could not be created: the root reports it by failing
  }
  const std::shared_ptr<data::IShiChang> market = catalog->GetMarket(0);
  if (!market) return;
  // The sessions are replaced before any stock is fetched or presented.
  if ((input.control[kFlagsByte] & kFlagSessions) != 0) {
    if (auto context = market->GetContext()) SetSessions(*context, input);
  }

  const int32_t stocks = 1 + input.control[kStocksByte] % 4;
  const auto day_period = static_cast<int8_t>(input.control[kDayPeriodByte]);
  const auto minute_period = static_cast<int8_t>(input.control[kMinutePeriodByte]);
  view::StringGrid grid;
  std::vector<std::string> keys;
  for (int32_t slot = 0; slot < stocks; ++slot) {
    const std::shared_ptr<data::IGuPiao> stock = market->GetStock(slot);
    if (!stock) break;
    Guarded([&] { stock->GetName(); });
    keys.push_back("SZ" + stock->GetCode());
    Present(catalog, keys.back(), input, slot == 0, grid);
    DriveReaders(*stock, day_period, minute_period);
  }

  if ((input.control[kFlagsByte] & kFlagShrink) == 0 || keys.empty()) return;
  // The other application shrinks a file while we hold it open.
  const size_t k = input.control[kShrinkFileByte] % input.files.size();
  // The catalog and market from the first pass stay alive through the second, which uses the same
  // keys.
  const std::string path = market_dir_ + "/" + kMarketFileNames[k];
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return;
  // Multiplies before dividing to keep precision: 1000 bytes with control byte 128 become 500. The
  // factor is at most 255/256, so a non-empty file always gets smaller, and 0 empties it. An
  // absent file has already returned above.
  std::filesystem::resize_file(path, size * input.control[kShrinkSizeByte] / 256, error);
  if (error) return;  // a system that cannot shrink an open file
  for (size_t i = 0; i < keys.size(); ++i) Present(catalog, keys[i], input, i == 0, grid);
  if (auto stock = market->GetStock(0)) DriveReaders(*stock, day_period, minute_period);
}

}  // namespace vavazav::fuzz
