/*
 * Splits the process's wide command line into UTF-8 arguments, or copies the narrow argv when that
 * split fails.
 */
#include "platform/command_line.h"

#include "platform/win32.h"

#include <shellapi.h>

#include <cwchar>

namespace vavazav::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  // The pointers and their texts share one block, so a single LocalFree after the copies releases
  // them.
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Out of memory: the narrow arguments are better than none.
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    return arguments;
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Narrow(wide[i], std::wcslen(wide[i])));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace vavazav::platform
