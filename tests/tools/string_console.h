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

// The exporter's main in process on `console`, with `args` after the program's name.
inline int RunExporterOn(tools::Console& console, const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"vavazav-export"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return tools::ExporterMain(static_cast<int>(argv.size()), argv.data(), console);
}

// The exporter run in process over a registry file (with `in` on standard input): its exit
// status and what it wrote.
struct ExportRun {
  int status = 0;
  std::string out, err;
};

inline ExportRun RunExporter(const std::string& registry_file, std::vector<std::string> args,
                             const std::string& in = "") {
  args.insert(args.begin(), {"--registry", registry_file});
  StringConsole console;
  console.in = in;
  ExportRun r;
  r.status = RunExporterOn(console, args);
  r.out = console.out;
  r.err = console.err;
  return r;
}

}  // namespace vavazav::test
