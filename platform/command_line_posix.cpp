/*
 * Copies argv as it stands; a null entry becomes an empty argument, keeping positions.
 */
#include "platform/command_line.h"

namespace vavazav::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return arguments;
}

}  // namespace vavazav::platform
