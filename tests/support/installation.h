#pragma once

// Tests reach the installation writer as part of their own namespace.

#include "tools/installation/block_file_image.h"
#include "tools/installation/demo.h"
#include "tools/installation/installation.h"
#include "tools/installation/record_encoding.h"

namespace vavazav::test {
using namespace ::vavazav::tools::installation;
}  // namespace vavazav::test
