#pragma once

// How --all puts a file into a folder that other users may write to as well.

#include <string>

namespace vavazav::tools {

// Writes `bytes` to `folder`/`name` (UTF-8 names) so that the name only ever shows a complete
// file: the bytes go to a new temporary file of the same folder, created exclusively under an
// unpredictable name starting with '.' and never through a symbolic link, which is then renamed
// to `name`. A link planted at `name` is replaced, never written through; a folder there fails.
// On failure the temporary file is removed and `error` says what went wrong.
bool WriteFileAtomically(const std::string& folder, const std::string& name,
                         const std::string& bytes, std::string& error);

}  // namespace vavazav::tools
