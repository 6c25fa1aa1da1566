#include "platform/file_system.h"

#include "platform/win32.h"

#include <algorithm>
#include <string>

#include "platform/errors.h"
#include "platform/unicode.h"

namespace vavazav::platform {

namespace {

// The system's text for an error code, without the line break and final full stop it ends with.
std::string SystemErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::u16string units;
  if (length > 0 && buffer != nullptr) {
    units.assign(reinterpret_cast<const char16_t*>(buffer), length);
  }
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!units.empty() && (units.back() <= 32 || units.back() == u'.')) units.pop_back();
  if (units.empty()) return "System error code " + std::to_string(code);
  return Utf16ToUtf8(units);
}

class WinFileStream : public FileStream {
 public:
  explicit WinFileStream(HANDLE handle) : handle_(handle) {}
  ~WinFileStream() override { ::CloseHandle(handle_); }
  WinFileStream(const WinFileStream&) = delete;
  WinFileStream& operator=(const WinFileStream&) = delete;

  int64_t Size() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) return 0;
    return size.QuadPart;
  }

 protected:
  // A positioned read through OVERLAPPED offsets, repeated in pieces a DWORD can count.
  size_t ReadAt(int64_t offset, void* buffer, size_t count) override {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      const uint64_t at = static_cast<uint64_t>(offset) + done;
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 30));
      OVERLAPPED position = {};
      position.Offset = static_cast<DWORD>(at);
      position.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD got = 0;
      if (!::ReadFile(handle_, out + done, piece, &got, &position)) break;  // end of file or error
      if (got == 0) break;
      done += got;
    }
    return done;
  }

 private:
  HANDLE handle_;
};

class WinFileSystem : public FileSystem {
 public:
  std::unique_ptr<FileStream> OpenReadShared(const std::string& name) override {
    // Sharing writing as well as reading: the other application keeps its files open for
    // writing, and a reader that shares only reading fails with a sharing violation.
    HANDLE handle =
        ::CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      throw FileOpenError(name, SystemErrorText(error));
    }
    // Only a file on disk has a size that bounds what its reads deliver (not NUL, CON or a pipe).
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      throw FileOpenError(name, "Not a regular file");
    }
    return std::make_unique<WinFileStream>(handle);
  }

  bool FileExists(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesW(Wide(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // Windows takes the names as they are: no drive mapping, and its file system ignores case.
  std::string MapName(const std::string& name) override { return name; }
};

}  // namespace

std::shared_ptr<FileSystem> MakeNativeFileSystem(const std::string& /*prefix_dir*/) {
  return std::make_shared<WinFileSystem>();
}

}  // namespace vavazav::platform
