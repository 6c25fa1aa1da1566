#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vavazav::platform {

// Read-only access to keys under HKEY_LOCAL_MACHINE with one current key, as discovery uses it.
// Key and value names match without regard to case.
class RegistrySession {
 public:
  virtual ~RegistrySession() = default;
  // Opens a key without creating it: relative to the current key when one is open and the path
  // does not start with '\', otherwise absolute. On success the opened key becomes current.
  // The first absolute open of a session tries the 32-bit view (Software\Wow6432Node\...) first,
  // then the native view; every later absolute open of the session uses the view that worked.
  virtual bool OpenKey(std::string_view path) = 0;
  virtual void CloseKey() = 0;
  // A string value of the current key; "" when absent. A value of another type raises
  // RegistryError.
  virtual std::string ReadString(std::string_view name) = 0;
  // Subkey names of the current key, in the store's enumeration order.
  virtual std::vector<std::string> GetKeyNames() = 0;
  virtual bool ValueExists(std::string_view name) = 0;
  // A 32-bit integer value; absent or of another type raises RegistryError naming the value.
  virtual int32_t ReadInteger(std::string_view name) = 0;
};

class RegistryStore {
 public:
  virtual ~RegistryStore() = default;
  virtual std::unique_ptr<RegistrySession> OpenSession() = 0;
};

// A store over a .reg text file: a Wine prefix's system.reg ("WINE REGISTRY Version 2", keys
// relative to HKLM) or a regedit export ("Windows Registry Editor Version 5.00" / "REGEDIT4",
// UTF-16LE with BOM or 8-bit). Parsed once; a malformed file raises RegistryError with the line.
std::shared_ptr<RegistryStore> ParseRegistryText(std::string_view bytes,
                                                 const std::string& source_name);
std::shared_ptr<RegistryStore> LoadRegistryFile(const std::string& path);
// A store without keys: every open fails (a machine without the other application).
std::shared_ptr<RegistryStore> MakeEmptyRegistry();

// The platform's own store: the Windows registry, or $WINEPREFIX/system.reg (default ~/.wine).
std::shared_ptr<RegistryStore> MakeNativeRegistry();
// The Wine prefix the native store reads on POSIX ($WINEPREFIX or ~/.wine).
std::string DefaultWinePrefix();

}  // namespace vavazav::platform
