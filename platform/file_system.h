#pragma once

#include <memory>
#include <string>

#include "platform/file_stream.h"

namespace vavazav::platform {

// How the data layer reaches files. Names arrive as the catalog builds them from the registry
// (for example C:\VELTRANO\data\SH\day.dat); the file system maps them to the real file.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens read-only with sharing for others' reading and writing; raises FileOpenError with
  // the full file name and the system's reason.
  virtual std::unique_ptr<FileStream> OpenReadShared(const std::string& name) = 0;
  virtual bool FileExists(const std::string& name) = 0;
  // The real path a name maps to (for messages and tools).
  virtual std::string MapName(const std::string& name) = 0;
};

// The platform's file system. On POSIX, `prefix_dir` is the Wine prefix whose dosdevices map
// drive letters ("" for the default prefix: $WINEPREFIX or ~/.wine); an absolute POSIX path is
// used as it is, backslashes become '/', and a name that does not exist as written is matched
// without regard to case, folder by folder. On Windows a `prefix_dir` that holds drive_c (a Wine
// prefix copied to the machine) maps drive C: to that folder; otherwise the real drives serve.
// Either way doubled separators collapse, so messages name each file once and plainly.
std::shared_ptr<FileSystem> MakeNativeFileSystem(const std::string& prefix_dir = "");

// The folder of a registry file when that folder is a Wine prefix (it holds dosdevices/ or
// drive_c/): the prefix whose C:\ the file's paths mean. "" otherwise: the paths are the
// machine's own (the real drive on Windows, the default Wine prefix elsewhere).
std::string WinePrefixOfRegistryFile(const std::string& registry_file);

}  // namespace vavazav::platform
