#pragma once

// The registry store over arbitrary bytes (either text format, chosen by the first line), loaded
// from a file through the file layer, then a walk over everything the store holds, then a
// catalog discovery over it.

#include <string_view>

namespace vavazav::fuzz {

// Errors of the platform layer (RegistryError for a malformed file or a value of another type,
// FileOpenError from a discovery that reaches a market) are swallowed; anything else leaves.
void RunRegistryInput(std::string_view bytes);

}  // namespace vavazav::fuzz
