#pragma once

// A console for the exporter that keeps what it writes, for tests that run it in process.

#include <string>
#include <string_view>
#include <vector>

#include "tools/export/exporter.h"

namespace vavazav::test {

class StringConsole : public tools::Console {
 public:
  // `terminal`: whether stderr claims to be a terminal (the progress line of --all needs one).
  explicit StringConsole(bool terminal = false) : terminal_(terminal) {}
  void Out(std::string_view bytes) override { out.append(bytes); }
  void Err(std::string_view bytes) override { err.append(bytes); }
  bool ErrIsTerminal() override { return terminal_; }
  std::string In() override { return in; }
  void Flush() override { flushed_at.push_back(out.size()); }
  std::string out, err;
  // What standard input holds.
  std::string in;
  // The size of `out` at each Flush.
  std::vector<size_t> flushed_at;

 private:
  bool terminal_;
};

// The exporter run in process over a registry file: its exit status and what it wrote.
struct ExportRun {
  int status = 0;
  std::string out, err;
};

inline ExportRun RunExporter(const std::string& registry_file, std::vector<std::string> args) {
  args.insert(args.begin(), {"vavazav-export", "--registry", registry_file});
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  StringConsole console;
  ExportRun r;
  r.status = tools::ExporterMain(static_cast<int>(argv.size()), argv.data(), console);
  r.out = console.out;
  r.err = console.err;
  return r;
}

}  // namespace vavazav::test
