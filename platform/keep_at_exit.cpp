/*
 * One process-wide flag, false at start and never cleared once set; KeepAtExit reads it on each
 * call.
 */
#include "platform/keep_at_exit.h"

#include <atomic>

namespace vavazav::platform {

namespace {

std::atomic<bool> skip_teardown{false};

}  // namespace

void SkipTeardownAtExit() {
#ifndef VAVAZAV_SANITIZED
  skip_teardown.store(true);
#endif
}

bool TeardownSkipped() { return skip_teardown.load(); }

}  // namespace vavazav::platform
