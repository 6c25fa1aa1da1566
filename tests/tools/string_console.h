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

}  // namespace vavazav::test
