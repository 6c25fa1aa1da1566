#pragma once

#include <cstdint>
#include <functional>

#include "platform/file_stream.h"

namespace vavazav::test {

// The read calls `f` makes on all streams: proves that a reader answers from memory, or how
// few reads a load takes.
inline uint64_t ReadsOf(const std::function<void()>& f) {
  const uint64_t before = platform::FileStream::TotalReadCalls();
  f();
  return platform::FileStream::TotalReadCalls() - before;
}

}  // namespace vavazav::test
