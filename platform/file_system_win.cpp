#include <algorithm>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/unicode.h"
#include "platform/win32.h"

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

// The sharing every open of a data file uses. Sharing writing as well as reading: the other
// application keeps its files open for writing, and a reader that shares only reading fails
// with a sharing violation. Sharing deletion lets it replace a file by a rename while we hold the
// old one (we only read).
HANDLE OpenShared(const std::string& path) {
  return ::CreateFileW(Wide(path).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WinFileStream : public FileStream {
 public:
  WinFileStream(HANDLE handle, std::string name, std::string path)
      : FileStream(std::move(name)), handle_(handle), path_(std::move(path)) {}
  ~WinFileStream() override { ::CloseHandle(handle_); }
  WinFileStream(const WinFileStream&) = delete;
  WinFileStream& operator=(const WinFileStream&) = delete;

  int64_t Size() override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle_, &size)) return 0;
    return size.QuadPart;
  }

  std::optional<std::chrono::system_clock::time_point> LastWriteTime() override {
    FILETIME written;
    if (!::GetFileTime(handle_, nullptr, nullptr, &written)) return std::nullopt;
    // 100 ns units since 1601-01-01; 11,644,473,600 s lie between that and 1970-01-01.
    const int64_t units =
        static_cast<int64_t>((static_cast<uint64_t>(written.dwHighDateTime) << 32) |
                             written.dwLowDateTime) -
        INT64_C(116444736000000000);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<int64_t, std::ratio<1, 10000000>>(units)));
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

  // The same volume and file index is the same file, whatever its name went through.
  bool SwapIfReplaced() override {
    BY_HANDLE_FILE_INFORMATION open = {}, now = {};
    if (!::GetFileInformationByHandle(handle_, &open)) return false;
    HANDLE fresh = OpenShared(path_);
    if (fresh == INVALID_HANDLE_VALUE) return false;
    const bool other =
        ::GetFileInformationByHandle(fresh, &now) && ::GetFileType(fresh) == FILE_TYPE_DISK &&
        (now.dwVolumeSerialNumber != open.dwVolumeSerialNumber ||
         now.nFileIndexHigh != open.nFileIndexHigh || now.nFileIndexLow != open.nFileIndexLow);
    if (!other) {
      ::CloseHandle(fresh);
      return false;
    }
    ::CloseHandle(handle_);
    handle_ = fresh;
    return true;
  }

 private:
  HANDLE handle_;
  std::string path_;  // as mapped, for the look at what the name names now
};

// Runs of separators become one, except the two that start a UNC or \\?\ name.
std::string CollapseSeparators(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool separator = c == '\\' || c == '/';
    if (separator && i > 1 && !out.empty() && (out.back() == '\\' || out.back() == '/')) continue;
    out += c;
  }
  return out;
}

class WinFileSystem : public FileSystem {
 public:
  explicit WinFileSystem(std::string prefix_dir) : prefix_dir_(std::move(prefix_dir)) {}

  std::unique_ptr<FileStream> OpenReadShared(const std::string& name) override {
    const std::string path = MapName(name);
    HANDLE handle = OpenShared(path);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      throw FileOpenError(path, SystemErrorText(error));
    }
    // Only a file on disk has a size that bounds what its reads deliver (not NUL, CON or a pipe).
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      throw FileOpenError(path, "Not a regular file");
    }
    // Named by the mapped path, as on POSIX: messages of later reads name the file that was opened.
    return std::make_unique<WinFileStream>(handle, path, path);
  }

  bool FileExists(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesW(Wide(MapName(name)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  // Windows takes the names as they are, apart from doubled separators (an installation path
  // ending in a separator gives C:\Vel\\data otherwise); its file system ignores case. With a
  // prefix, drive C: is the prefix's drive_c folder.
  std::string MapName(const std::string& name) override {
    std::string path = CollapseSeparators(name);
    if (!prefix_dir_.empty() && path.size() >= 2 && (path[0] == 'C' || path[0] == 'c') &&
        path[1] == ':') {
      std::string rest = path.substr(2);
      if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) rest.insert(rest.begin(), '\\');
      std::string drive = prefix_dir_;
      if (drive.back() != '\\' && drive.back() != '/') drive += '\\';
      path = CollapseSeparators(drive + "drive_c" + rest);
    }
    return path;
  }

 private:
  std::string prefix_dir_;
};

}  // namespace

std::shared_ptr<FileSystem> MakeNativeFileSystem(const std::string& prefix_dir) {
  // Windows cannot name dosdevices\c: (a colon in a folder name): only drive_c maps.
  const DWORD attributes = prefix_dir.empty()
                               ? INVALID_FILE_ATTRIBUTES
                               : ::GetFileAttributesW(Wide(prefix_dir + "\\drive_c").c_str());
  const bool prefix =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return std::make_shared<WinFileSystem>(prefix ? prefix_dir : std::string());
}

}  // namespace vavazav::platform
