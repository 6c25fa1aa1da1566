// vavazav-export: see tools/export/exporter.h.

#include <cstdio>
#include <string_view>

#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/keep_at_exit.h"
#include "tools/export/exporter.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

class StdioConsole : public vavazav::tools::Console {
 public:
  void Out(std::string_view bytes) override {
    if (!out_.Write(bytes)) failed_ = true;
  }
  void Err(std::string_view bytes) override {
    if (!err_.Write(bytes)) failed_ = true;
    std::fflush(stderr);
  }
  bool ErrIsTerminal() override { return err_.IsTerminal(); }
  void Flush() override {
    if (std::fflush(stdout) != 0) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  // On Windows text for a console window goes through WriteConsoleW; redirected output and
  // every other platform get the UTF-8 bytes.
  vavazav::platform::ConsoleStream out_{stdout};
  vavazav::platform::ConsoleStream err_{stderr};
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // CRLF is part of the csv contract: no text-mode translation of "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  // UTF-8 arguments on every platform (on Windows from the wide command line).
  vavazav::platform::CommandLine command_line(argc, argv);
  // The catalogs (tens of thousands of objects) go with the process.
  vavazav::platform::SkipTeardownAtExit();
  StdioConsole console;
  int status = vavazav::tools::ExporterMain(command_line.argc(), command_line.argv(), console);
  if (std::fflush(stdout) != 0 || console.failed()) {
    std::fputs("vavazav-export: cannot write the output\n", stderr);
    status = vavazav::tools::kExitFailure;
  }
  return status;
}
