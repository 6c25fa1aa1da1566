#pragma once

// A console for the exporter that keeps what it writes, for tests that run it in process.

#include <string>
#include <string_view>

#include "tools/export/exporter.h"

namespace vavazav::test {

class StringConsole : public tools::Console {
 public:
  // `terminal`: whether stderr claims to be a terminal (the progress line of --all needs one).
  explicit StringConsole(bool terminal = false) : terminal_(terminal) {}
  void Out(std::string_view bytes) override { out.append(bytes); }
  void Err(std::string_view bytes) override { err.append(bytes); }
  bool ErrIsTerminal() override { return terminal_; }
  std::string out, err;

 private:
  bool terminal_;
};

}  // namespace vavazav::test
