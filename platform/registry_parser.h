#pragma once

// The parser of the .reg text formats: a Wine prefix's system.reg ("WINE REGISTRY Version 2",
// keys relative to HKLM) and regedit exports ("Windows Registry Editor Version 5.00" / "REGEDIT4",
// UTF-16LE with BOM or 8-bit).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/registry_tree.h"

namespace vavazav::platform {

// A registry file is a few megabytes; one far larger is not one, and is refused before it is
// read.
inline constexpr int64_t kMaxRegistryFileSize = int64_t{256} << 20;
// A machine's registry holds fewer keys and values than these (a Wine prefix's system.reg some
// tens of thousands); a file with more is refused while it is parsed, so that a file of short
// lines under the size limit cannot make a tree many times its size.
struct RegistryLimits {
  size_t keys = 1000000;
  size_t values = 4000000;
};

// Raises RegistryError "SOURCE: too large for a registry file (N bytes, at most M)" for a size
// above kMaxRegistryFileSize.
void CheckRegistryFileSize(int64_t size, const std::string& source_name);

// The machine's keys of the file (other hives are dropped). One pass over the bytes, which it
// does not copy: besides them, only the tree and the line being read take memory. A malformed
// file raises RegistryError "SOURCE:LINE: what".
std::unique_ptr<RegKey> ParseRegistryTree(std::string_view bytes, const std::string& source_name,
                                          RegistryLimits limits = {});

}  // namespace vavazav::platform
