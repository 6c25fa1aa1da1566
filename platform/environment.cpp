#include "platform/environment.h"

namespace vavazav::platform {

Environment NativeEnvironment() {
  // The native registry store reads nothing until its first session is opened, so a program
  // that replaces it in its copy never touches the machine's registry.
  return Environment{MakeNativeRegistry(), MakeNativeFileSystem(), MakeStderrMessageSink()};
}

}  // namespace vavazav::platform
