#pragma once

// Programs end sooner without tearing down an object graph of thousands of stocks at exit: the
// operating system takes the memory back at once. Sanitizer builds always release everything, so
// that the leak checker keeps proving that the graph frees itself when its owner lets go.

#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VAVAZAV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define VAVAZAV_SANITIZED 1
#endif
#endif

namespace vavazav::platform {

// Called once by a program's main: owners handed to KeepAtExit afterwards live until the process
// ends. Does nothing in a sanitizer build. Libraries and tests never call it.
void SkipTeardownAtExit();
bool TeardownSkipped();

// Releases what `owner` holds now, or (after SkipTeardownAtExit) keeps it until the process ends.
template <typename Owner>
void KeepAtExit(Owner&& owner) {
  if (TeardownSkipped()) {
    new Owner(std::forward<Owner>(owner));  // never deleted: the process's end frees it
  } else {
    Owner released(std::forward<Owner>(owner));
  }
}

}  // namespace vavazav::platform
