#pragma once

#include <string>
#include <vector>

namespace vavazav::platform {

// The program's arguments as UTF-8, for every program that takes names or texts. On Windows
// they come from the wide command line: main's argv holds the ANSI code page, which cannot hold
// most Chinese names (and its bytes would be read as UTF-8). Elsewhere argv is used as it is.
class CommandLine {
 public:
  CommandLine(int argc, char** argv);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int argc() const { return static_cast<int>(arguments_.size()); }
  // argc() pointers into arguments(), then a null pointer, as main's argv.
  char** argv() { return pointers_.data(); }
  const std::vector<std::string>& arguments() const { return arguments_; }

 private:
  std::vector<std::string> arguments_;
  std::vector<char*> pointers_;
};

// The source of CommandLine's texts on this platform.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace vavazav::platform
