/*
 * Turns the platform's argument texts into a null-terminated, main-style argv.
 */
#include "platform/command_line.h"

namespace vavazav::platform {

CommandLine::CommandLine(int argc, char** argv) : arguments_(ProgramArguments(argc, argv)) {
  // Only after arguments_ is complete: growing it would invalidate these pointers.
  for (std::string& argument : arguments_) pointers_.push_back(argument.data());
  pointers_.push_back(nullptr);
}

}  // namespace vavazav::platform
