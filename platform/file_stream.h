#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vavazav::platform {

// Something a reader may hang on an open stream (for example a decoded index); it lives and dies
// with the stream, so a re-pointed or closed file set never serves a stale one.
class StreamAttachment {
 public:
  virtual ~StreamAttachment() = default;
};

// A file opened read-only while other processes keep it open for reading and writing.
// Every read is a positioned read at the current position (never a mapping: a mapped file that
// the other application truncates would kill the process).
class FileStream {
 public:
  virtual ~FileStream() = default;

  // The file's name as it was opened (for messages); may be empty.
  const std::string& name() const { return name_; }

  // The file's current length in bytes.
  virtual int64_t Size() = 0;
  // When the open file was last written (its modification time), where the stream can tell.
  virtual std::optional<std::chrono::system_clock::time_point> LastWriteTime() {
    return std::nullopt;
  }
  int64_t Position() const { return position_; }
  // Any position may be set; a read from a negative position raises StreamReadError.
  void Seek(int64_t position) { position_ = position; }

  // Reads exactly `count` bytes or raises StreamReadError naming the file, the position and the
  // length. The position advances by what was read.
  void ReadExact(void* buffer, size_t count);
  // Reads up to `count` bytes and returns how many came; 0 at or past the end (or before the
  // start).
  size_t Read(void* buffer, size_t count);

  std::unique_ptr<StreamAttachment>& attachment() { return attachment_; }

  // Whether the name now names another file than the one open (the other application replaced
  // it by a rename): then that file is opened in its place, the attachment dropped and the
  // generation counted up. The open file stays when the new one cannot be opened. Readers call
  // it at their change tests; it costs one look at the name (a stat).
  bool ReopenIfReplaced();
  // How many times the stream was reopened: a reader that loaded under another generation
  // reads again, whatever the counts say.
  uint64_t generation() const { return generation_; }

  // Number of read calls made on all streams of the process: lets tests prove that a reader
  // answers from memory, and benchmarks count system calls.
  static uint64_t TotalReadCalls();

 protected:
  FileStream() = default;
  explicit FileStream(std::string name) : name_(std::move(name)) {}

  // Reads up to `count` bytes at `offset` (never negative); returns the number read.
  virtual size_t ReadAt(int64_t offset, void* buffer, size_t count) = 0;
  // Opens the file the name names now when it is another than the open one, and reads from it
  // from then on; true if it did. Streams without a name to look at answer false.
  virtual bool SwapIfReplaced() { return false; }

 private:
  std::string name_;
  int64_t position_ = 0;
  std::unique_ptr<StreamAttachment> attachment_;
  uint64_t generation_ = 0;
};

}  // namespace vavazav::platform
