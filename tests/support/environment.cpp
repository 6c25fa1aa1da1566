#include "tests/support/environment.h"

#include "platform/file_system.h"
#include "platform/registry.h"

namespace vavazav::testing {

platform::Environment EnvironmentFor(const WrittenInstallation& w,
                                     std::shared_ptr<platform::MessageSink> sink) {
  platform::Environment env;
  env.registry = platform::LoadRegistryFile(w.registry_file);
  env.files = platform::MakeNativeFileSystem(w.prefix_dir);
  env.messages = sink ? std::move(sink) : std::make_shared<RecordingMessageSink>();
  return env;
}

}  // namespace vavazav::testing
