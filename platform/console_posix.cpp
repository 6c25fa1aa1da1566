/*
 * Sends the bytes to stdio as they are; isatty on the stream's descriptor only sets what
 * IsTerminal answers.
 */
#include "platform/console.h"

#include <unistd.h>

namespace vavazav::platform {

ConsoleStream::ConsoleStream(std::FILE* file)
    : file_(file), terminal_(::isatty(::fileno(file)) != 0) {}

ConsoleStream::~ConsoleStream() = default;

bool ConsoleStream::Write(std::string_view utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), file_) == utf8.size();
}

}  // namespace vavazav::platform
