/*
 * Reads the live Windows registry under HKEY_LOCAL_MACHINE through sessions that each hold at most
 * one current key. Absolute opens go through the session's view rule, which may try two views;
 * relative opens start at the current key and reuse the rule's view. Reads and enumeration then
 * act on the current key, or on the hive's root when none is open.
 */
#include "platform/registry.h"

#include "platform/win32.h"

#include <string>

#include "platform/errors.h"
#include "platform/registry_view.h"
#include "platform/unicode.h"

namespace vavazav::platform {

namespace {

// A key name has at most 255 characters.
constexpr DWORD kMaxKeyNameLength = 256;

// The path with single separators and no leading or trailing ones, as RegOpenKeyExW wants it.
std::wstring JoinKeyPath(const std::vector<std::string_view>& parts) {
  std::string path;
  for (std::string_view part : parts) {
    if (!path.empty()) path += '\\';
    path += part;
  }
  return Wide(path);
}

class WinRegistrySession : public RegistrySession {
 public:
  ~WinRegistrySession() override { CloseKey(); }

  bool OpenKey(std::string_view path) override {
    const bool absolute = current_ == nullptr || (!path.empty() && path[0] == '\\');
    const std::vector<std::string_view> parts = SplitKeyPath(path);
    const std::wstring sub_key = JoinKeyPath(parts);
    HKEY key = nullptr;
    if (absolute) {
      // The result is taken from `key`, not from the returned bool: Open clears it before each
      // try, so it is null unless the last try succeeded.
      rule_.OpenAbsolute(parts, [&](RegistryView view) {
        return Open(HKEY_LOCAL_MACHINE, sub_key, Flag(view), key);
      });
    } else {
      // Relative opens stay in the view their key was opened in.
      Open(current_, sub_key, Flag(rule_.Current()), key);
    }
    if (key == nullptr) return false;
    // The old key is closed only now: a relative open needed it as its base, and a failed open
    // must leave the session where it was.
    CloseKey();
    current_ = key;
    return true;
  }

  // The view rule is left alone, so a view decided earlier still governs opens after a close.
  void CloseKey() override {
    if (current_ != nullptr) ::RegCloseKey(current_);
    current_ = nullptr;
  }

  std::string ReadString(std::string_view name) override {
    const std::wstring value_name = Wide(name);
    for (;;) {
      DWORD type = 0;
      DWORD size = 0;
      LSTATUS rc =
          ::RegQueryValueExW(Current(), value_name.c_str(), nullptr, &type, nullptr, &size);
      // A missing value, like any other failure, reads as empty text; ReadInteger throws instead.
      if (rc != ERROR_SUCCESS) return "";
      if (type != REG_SZ && type != REG_EXPAND_SZ) throw InvalidDataTypeError(name);
      // `size` is in bytes and may be odd: 5 bytes give 5 / 2 + 1 = 3 units, room for 6 bytes.
      std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
      DWORD got = size;
      rc = ::RegQueryValueExW(Current(), value_name.c_str(), nullptr, &type,
                              reinterpret_cast<BYTE*>(data.data()), &got);
      if (rc == ERROR_MORE_DATA) continue;  // the value grew in between
      if (rc != ERROR_SUCCESS) return "";
      // The value may have been replaced between the two calls, so its type is checked again.
      if (type != REG_SZ && type != REG_EXPAND_SZ) throw InvalidDataTypeError(name);
      size_t length = got / sizeof(wchar_t);
      // The data usually ends with the terminator, which is not part of the text.
      while (length > 0 && data[length - 1] == L'\0') --length;
      return Narrow(data.data(), length);
    }
  }

  std::vector<std::string> GetKeyNames() override {
    std::vector<std::string> names;
    wchar_t name[kMaxKeyNameLength];
    for (DWORD index = 0;; ++index) {
      // The call overwrites `length` with the name's length, so the full capacity has to be
      // restored for each index.
      DWORD length = kMaxKeyNameLength;
      const LSTATUS rc =
          ::RegEnumKeyExW(Current(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_MORE_DATA) continue;  // longer than a key name may be: skipped
      if (rc != ERROR_SUCCESS) break;
      names.push_back(Narrow(name, length));
    }
    return names;
  }

  bool ValueExists(std::string_view name) override {
    return ::RegQueryValueExW(Current(), Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
  }

  int32_t ReadInteger(std::string_view name) override {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LSTATUS rc = ::RegQueryValueExW(Current(), Wide(name).c_str(), nullptr, &type,
                                          reinterpret_cast<BYTE*>(&data), &size);
    // Data longer than four bytes fails with ERROR_MORE_DATA, while shorter data succeeds with a
    // smaller `size`; both count as a wrong type.
    if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && (type != REG_DWORD || size != 4))) {
      throw InvalidDataTypeError(name);
    }
    if (rc != ERROR_SUCCESS) throw NoDataError(name);
    // The bits are kept, so 0xFFFFFFFF comes back as -1.
    return static_cast<int32_t>(data);
  }

 private:
  // Zero adds no view flag, leaving the choice to the system's default for this process.
  static REGSAM Flag(RegistryView view) {
    return view == RegistryView::k32Bit ? KEY_WOW64_32KEY : 0;
  }

  static bool Open(HKEY base, const std::wstring& sub_key, REGSAM view, HKEY& key) {
    key = nullptr;
    HKEY opened = nullptr;
    if (::RegOpenKeyExW(base, sub_key.c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS) {
      return false;
    }
    key = opened;
    return true;
  }

  // With no key open, values and subkeys are those of HKEY_LOCAL_MACHINE itself.
  HKEY Current() const { return current_ != nullptr ? current_ : HKEY_LOCAL_MACHINE; }

  HKEY current_ = nullptr;
  RegistryViewRule rule_;
};

class WinRegistryStore : public RegistryStore {
 public:
  std::unique_ptr<RegistrySession> OpenSession() override {
    return std::make_unique<WinRegistrySession>();
  }
};

}  // namespace

std::shared_ptr<RegistryStore> MakeNativeRegistry() { return std::make_shared<WinRegistryStore>(); }

std::string DefaultWinePrefix() { return ""; }

}  // namespace vavazav::platform
