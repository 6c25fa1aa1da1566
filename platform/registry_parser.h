#pragma once

// The parser of the .reg text formats: a Wine prefix's system.reg ("WINE REGISTRY Version 2",
// keys relative to HKLM) and regedit exports ("Windows Registry Editor Version 5.00" / "REGEDIT4",
// UTF-16LE with BOM or 8-bit).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_stream.h"
#include "platform/registry_tree.h"

namespace vavazav::platform {

// A registry file is a few megabytes; one far larger is not one, and is refused before it is
// read.
inline constexpr int64_t kMaxRegistryFileSize = int64_t{256} << 20;
// A machine's registry file holds fewer keys and values than these (a fresh Wine prefix's
// system.reg about 9,000 keys and 16,000 values); a file with more is refused while it is
// parsed, where it passes them, so that a file of short lines under the size limit cannot make a
// tree many times its size (a key of the tree takes about 190 bytes, a value about 110: each
// limit alone stays under 45 MB).
struct RegistryLimits {
  size_t keys = 200000;
  size_t values = 400000;
};

// Raises RegistryError "SOURCE: too large for a registry file (N bytes, at most M)" for a size
// above kMaxRegistryFileSize.
void CheckRegistryFileSize(int64_t size, const std::string& source_name);

// The machine's keys of the file (other hives are dropped). One pass over the bytes (two for an
// 8-bit file whose non-ASCII lines began as valid UTF-8), read in pieces of a megabyte: besides
// the tree, only a piece and the line being read take memory, and a file past the limits stops
// where it passes them. A malformed file raises RegistryError "SOURCE:LINE: what".
std::unique_ptr<RegKey> ParseRegistryTree(std::string_view bytes, const std::string& source_name,
                                          RegistryLimits limits = {});
// The same over an open file, from its start; its size is checked first.
std::unique_ptr<RegKey> ReadRegistryTree(FileStream& stream, const std::string& source_name,
                                         RegistryLimits limits = {});

}  // namespace vavazav::platform
