#pragma once

#include <cstdio>
#include <string_view>

namespace vavazav::platform {

// stdout or stderr for UTF-8 text. A Windows console window shows bytes in its own code page,
// so text for one goes through WriteConsoleW (and escape sequences are turned on for the run);
// anything else (a file, a pipe, a POSIX terminal) gets the UTF-8 bytes unchanged.
class ConsoleStream {
 public:
  explicit ConsoleStream(std::FILE* file);  // stdout or stderr
  ~ConsoleStream();
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

  // Whether a person watches: a console window on Windows, a terminal elsewhere (NUL, which
  // Windows calls a character device too, is none).
  bool IsTerminal() const { return terminal_; }
  // Writes all of `utf8`; false when the stream refused some of it.
  bool Write(std::string_view utf8);

 private:
  std::FILE* file_;
  bool terminal_ = false;
#ifdef _WIN32
  void* console_ = nullptr;  // the console's handle, when the stream is one
  unsigned long mode_ = 0;   // the console's mode before the run
#endif
};

}  // namespace vavazav::platform
