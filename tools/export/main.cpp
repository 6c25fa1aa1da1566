// vavazav-export: see tools/export/exporter.h.

#include <cstdio>
#include <string_view>

#include "tools/export/exporter.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

class StdioConsole : public vavazav::tools::Console {
 public:
  void Out(std::string_view bytes) override { Write(stdout, bytes); }
  void Err(std::string_view bytes) override {
    Write(stderr, bytes);
    std::fflush(stderr);
  }
  bool ErrIsTerminal() override {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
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
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // CRLF is part of the csv contract: no text-mode translation of "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  StdioConsole console;
  int status = vavazav::tools::ExporterMain(argc, argv, console);
  if (std::fflush(stdout) != 0 || console.failed()) {
    std::fputs("vavazav-export: cannot write the output\n", stderr);
    status = vavazav::tools::kExitFailure;
  }
  return status;
}
