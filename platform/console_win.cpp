/*
 * Decides once, in the constructor, whether the stream is a console. Write then passes bytes to
 * stdio or converts them to UTF-16 for WriteConsoleW, and the destructor restores the saved mode.
 */
#include "platform/console.h"

#include "platform/win32.h"

#include <algorithm>
#include <string>

namespace vavazav::platform {

ConsoleStream::ConsoleStream(std::FILE* file) : file_(file) {
  HANDLE handle = ::GetStdHandle(file == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails for files, pipes and NUL; console_ then stays null, which sends Write to
  // stdio and leaves the destructor nothing to restore.
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
    return;
  }
  terminal_ = true;
  console_ = handle;
  mode_ = mode;
  // The exporter's progress line redraws itself with an escape sequence.
  ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

ConsoleStream::~ConsoleStream() {
  if (console_ != nullptr) ::SetConsoleMode(static_cast<HANDLE>(console_), mode_);
}

bool ConsoleStream::Write(std::string_view utf8) {
  if (console_ == nullptr) return std::fwrite(utf8.data(), 1, utf8.size(), file_) == utf8.size();
  std::fflush(file_);  // whatever went through stdio comes first
  const std::wstring text = Wide(utf8);
  for (size_t done = 0; done < text.size();) {
    // With 10000 units left, 8192 go first, then 1808; were the 8192nd a high surrogate, 8191 and
    // 1809.
    DWORD piece = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
    // A surrogate pair stays in one piece.
    if (done + piece < text.size() && text[done + piece - 1] >= 0xD800 &&
        text[done + piece - 1] <= 0xDBFF) {
      --piece;
    }
    DWORD written = 0;
    if (!::WriteConsoleW(static_cast<HANDLE>(console_), text.data() + done, piece, &written,
                         nullptr) ||
        written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace vavazav::platform
