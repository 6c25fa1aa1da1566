// libFuzzer target: the registry store parser and a walk over the store it builds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tests/fuzz/registry_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vavazav::fuzz::RunRegistryInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
