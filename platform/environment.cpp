#include "platform/environment.h"

namespace vavazav::platform {

Environment& DefaultEnvironment() {
  // The native registry store reads nothing until its first session is opened, so a program
  // that replaces it here never touches the machine's registry.
  static Environment environment{MakeNativeRegistry(), MakeNativeFileSystem(),
                                 MakeStderrMessageSink()};
  return environment;
}

}  // namespace vavazav::platform
