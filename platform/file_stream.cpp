#include "platform/file_stream.h"

#include <atomic>

#include "platform/errors.h"

namespace vavazav::platform {

namespace {

// Process-wide, so that tests and benchmarks see the reads of every stream a reader opened. On a
// cache line of its own: every thread of --all bumps it on every read, and a neighbour read on
// every number (the number style, the formats) would be fetched again each time.
alignas(128) std::atomic<uint64_t> total_read_calls{0};

}  // namespace

uint64_t FileStream::TotalReadCalls() { return total_read_calls.load(std::memory_order_relaxed); }

size_t FileStream::Read(void* buffer, size_t count) {
  if (count == 0 || position_ < 0) return 0;
  total_read_calls.fetch_add(1, std::memory_order_relaxed);
  size_t got = ReadAt(position_, buffer, count);
  if (got > count) got = count;  // a misbehaving implementation never overruns the caller
  position_ += static_cast<int64_t>(got);
  return got;
}

bool FileStream::ReopenIfReplaced() {
  if (!SwapIfReplaced()) return false;
  attachment_.reset();
  ++generation_;
  return true;
}

void FileStream::ReadExact(void* buffer, size_t count) {
  if (count == 0) return;
  const int64_t at = position_;
  if (at < 0 || Read(buffer, count) != count) throw StreamReadError(name_, at, count);
}

}  // namespace vavazav::platform
