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

// The platform's own environment, new at each call: the native registry, the native file system
// and messages on stderr. Programs and tests replace parts of their copy before they hand it to
// a catalog root.
Environment NativeEnvironment();

}  // namespace vavazav::platform
