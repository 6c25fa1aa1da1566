#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace vavazav::platform {

// The one hierarchy of errors the data layer raises. what() is the text the user sees.
class Error : public std::exception {
 public:
  // A NUL byte (a registry string may hold one) is written \x00, as the other control bytes
  // are where messages are shown: what() is read up to the first NUL, and would cut it there.
  explicit Error(std::string message) : message_(EscapeNul(std::move(message))) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  static std::string EscapeNul(std::string text);

  std::string message_;
};

// A fixed-size read that found fewer bytes, or a read before the start of a file. The text
// starts with "Stream read error" (callers match it); where the thrower knows the read, it goes
// on with what failed: Stream read error: 12 bytes at 4096 in "/path/day.dat"
class StreamReadError : public Error {
 public:
  StreamReadError() : Error(kText) {}
  StreamReadError(const std::string& file_name, int64_t position, size_t count)
      : Error(std::string(kText) + ": " + std::to_string(count) + " bytes at " +
              std::to_string(position) + (file_name.empty() ? "" : " in \"" + file_name + "\"")),
        file_name_(file_name),
        position_(position),
        count_(count) {}

  // A claim of the file that no read can satisfy, said instead of the read that would fail:
  // Stream read error: <why> in "/path/stkInfo60.dat"
  StreamReadError(const std::string& file_name, const std::string& why)
      : Error(std::string(kText) + ": " + why +
              (file_name.empty() ? "" : " in \"" + file_name + "\"")),
        file_name_(file_name) {}

  // The read that failed: the file ("" when unknown), its position (-1 when unknown) and the
  // bytes asked for.
  const std::string& file_name() const { return file_name_; }
  int64_t position() const { return position_; }
  size_t count() const { return count_; }

 private:
  static constexpr const char* kText = "Stream read error";
  std::string file_name_;
  int64_t position_ = -1;
  size_t count_ = 0;
};

// Data that the other application changed while we read it, so that what was read cannot be
// shown as one stock's: "data changed while reading: <what changed>". Front-ends read again or
// tell the user; it is never a missing stock.
class DataChangedError : public Error {
 public:
  explicit DataChangedError(const std::string& what) : Error(std::string(kText) + ": " + what) {}
  static constexpr const char* kText = "data changed while reading";
};

// A file that could not be opened: Cannot open file "NAME". REASON
class FileOpenError : public Error {
 public:
  FileOpenError(const std::string& file_name, const std::string& reason)
      : Error("Cannot open file \"" + file_name + "\". " + reason), file_name_(file_name) {}
  const std::string& file_name() const { return file_name_; }

 private:
  std::string file_name_;
};

// Text that is not an integer: '%s' is not a valid integer value
class ConvertError : public Error {
 public:
  explicit ConvertError(const std::string& text)
      : Error("'" + text + "' is not a valid integer value") {}
};

// A registry store that cannot be read, or a value of the wrong type.
class RegistryError : public Error {
 public:
  using Error::Error;
};

}  // namespace vavazav::platform
