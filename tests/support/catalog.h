#pragma once

// A catalog root over a written installation, for every test that needs markets and stocks.

#include <memory>

#include "data/ivek.h"
#include "tests/support/environment.h"
#include "tests/support/installation.h"

namespace vavazav::test {

// Runs the discovery over `w` (its registry file and its prefix's drives); the discovery's
// messages go to `sink` when given.
std::shared_ptr<data::IZongLi> OpenCatalog(const WrittenInstallation& w,
                                           std::shared_ptr<RecordingMessageSink> sink = nullptr);

}  // namespace vavazav::test
