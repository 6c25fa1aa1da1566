#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/messages.h"
#include "platform/registry.h"

namespace vavazav::platform {

// Everything the data layer needs from the machine, handed to the catalog root.
struct Environment {
  std::shared_ptr<RegistryStore> registry;
  std::shared_ptr<FileSystem> files;
  std::shared_ptr<MessageSink> messages;
};

// The process-wide environment a catalog root created without arguments uses. Starts as the
// platform's own (native registry, native file system, messages on stderr); programs and tests
// replace parts of it before they create the root.
Environment& DefaultEnvironment();

}  // namespace vavazav::platform
