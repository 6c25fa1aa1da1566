// vavazav-export: see tools/export/exporter.h.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/command_line.h"
#include "tools/export/exporter.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include "platform/win32.h"
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// A console window shows bytes in its own code page, not as UTF-8: text for a console goes
// through WriteConsoleW. Redirected output stays the UTF-8 bytes.
class ConsoleStream {
 public:
  explicit ConsoleStream(DWORD which) : handle_(::GetStdHandle(which)) {
    console_ = handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE &&
               ::GetConsoleMode(handle_, &mode_) != 0;
    // The progress line redraws itself with an escape sequence.
    if (console_) ::SetConsoleMode(handle_, mode_ | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  ~ConsoleStream() {
    if (console_) ::SetConsoleMode(handle_, mode_);
  }
  ConsoleStream(const ConsoleStream&) = delete;
  ConsoleStream& operator=(const ConsoleStream&) = delete;

  bool console() const { return console_; }

  bool Write(std::string_view utf8) {
    const std::wstring text = vavazav::platform::Wide(utf8);
    for (size_t done = 0; done < text.size();) {
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(text.size() - done, 8192));
      DWORD written = 0;
      if (!::WriteConsoleW(handle_, text.data() + done, piece, &written, nullptr) || written == 0) {
        return false;
      }
      done += written;
    }
    return true;
  }

 private:
  HANDLE handle_;
  DWORD mode_ = 0;
  bool console_ = false;
};
#endif

class StdioConsole : public vavazav::tools::Console {
 public:
  void Out(std::string_view bytes) override {
#ifdef _WIN32
    if (out_console_.console()) {
      if (!out_console_.Write(bytes)) failed_ = true;
      return;
    }
#endif
    Write(stdout, bytes);
  }
  void Err(std::string_view bytes) override {
#ifdef _WIN32
    if (err_console_.console()) {
      if (!err_console_.Write(bytes)) failed_ = true;
      return;
    }
#endif
    Write(stderr, bytes);
    std::fflush(stderr);
  }
  bool ErrIsTerminal() override {
#ifdef _WIN32
    // _isatty is true for NUL as well, which nobody watches.
    return err_console_.console();
#else
    return isatty(fileno(stderr)) != 0;
#endif
  }
  bool failed() const { return failed_; }

 private:
  void Write(std::FILE* file, std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failed_ = true;
  }
  bool failed_ = false;
#ifdef _WIN32
  ConsoleStream out_console_{STD_OUTPUT_HANDLE};
  ConsoleStream err_console_{STD_ERROR_HANDLE};
#endif
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // CRLF is part of the csv contract: no text-mode translation of "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  vavazav::platform::CommandLine command_line(argc, argv);
  StdioConsole console;
  int status = vavazav::tools::ExporterMain(command_line.argc(), command_line.argv(), console);
  if (std::fflush(stdout) != 0 || console.failed()) {
    std::fputs("vavazav-export: cannot write the output\n", stderr);
    status = vavazav::tools::kExitFailure;
  }
  return status;
}
