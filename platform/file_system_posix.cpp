#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace vavazav::platform {

namespace {

constexpr const char* kNotRegularFile = "Not a regular file";

// Opens `path` read-only if it is a regular file: the descriptor, or -1 with errno_out set (a
// folder gives EISDIR, any other kind of file -1 with errno_out 0).
int OpenRegularFile(const std::string& path, int& errno_out) {
  errno_out = 0;
  // Non-blocking only for the open: a FIFO where a data file belongs would otherwise wait for
  // a writer forever (it then reads nothing); a regular file gets its blocking reads back.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    errno_out = errno;
    return -1;
  }
  // Only a regular file has a size that bounds what its reads deliver: a folder opens
  // read-only on POSIX, and a device or FIFO (say a link to /dev/urandom) reports size 0 and
  // reads without end.
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    errno_out = errno;
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    errno_out = S_ISDIR(st.st_mode) ? EISDIR : 0;
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

class PosixFileStream : public FileStream {
 public:
  PosixFileStream(int fd, std::string name) : FileStream(std::move(name)), fd_(fd) {}
  ~PosixFileStream() override { ::close(fd_); }
  PosixFileStream(const PosixFileStream&) = delete;
  PosixFileStream& operator=(const PosixFileStream&) = delete;

  int64_t Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return 0;
    return static_cast<int64_t>(st.st_size);
  }

  std::optional<std::chrono::system_clock::time_point> LastWriteTime() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::nullopt;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) +
            std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  }

 protected:
  // One call from the caller's point of view; pread may return less than asked before the end
  // (signals, pipes), so it is repeated until the end of the file or an error.
  size_t ReadAt(int64_t offset, void* buffer, size_t count) override {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
      ssize_t got = ::pread(fd_, out + done, count - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (got < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (got == 0) break;
      done += static_cast<size_t>(got);
    }
    return done;
  }

  // The same device and inode is the same file, whatever its name went through.
  bool SwapIfReplaced() override {
    struct stat now, open;
    if (::stat(name().c_str(), &now) != 0 || ::fstat(fd_, &open) != 0) return false;
    if (now.st_dev == open.st_dev && now.st_ino == open.st_ino) return false;
    int error = 0;
    const int fd = OpenRegularFile(name(), error);
    if (fd < 0) return false;
    ::close(fd_);
    fd_ = fd;
    return true;
  }

 private:
  int fd_;
};

bool PathExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Anything but a folder: a device or FIFO where a data file belongs is then opened and refused
// with a message naming it, instead of being taken for a missing file.
bool IsFileNotFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case; when several do
// (Report.dat and REPORT.DAT side by side), the smallest in byte order, so the choice does not
// depend on the directory's order. Empty when none matches or the folder cannot be read.
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    if (EqualsIgnoringAsciiCase(entry, name) && (best.empty() || entry < best)) {
      best = std::string(entry);
    }
  }
  ::closedir(d);
  return best;
}

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Rebuilds `path` folder by folder: a part that exists as written is kept (the exact name wins),
// otherwise the folder is scanned for the part without regard to case. Parts after the first
// one that matches nothing stay as written, so the error names what was looked for.
std::string MatchIgnoringCase(const std::string& path) {
  const bool absolute = !path.empty() && path[0] == '/';
  const bool trailing = path.size() > 1 && path.back() == '/';
  std::string result = absolute ? "/" : "";
  bool lost = false;
  for (const std::string& part : SplitPath(path)) {
    std::string dir = result;
    if (!result.empty() && result.back() != '/') result += '/';
    if (lost || part == "." || part == ".." || PathExists(result + part)) {
      result += part;
      continue;
    }
    std::string found = FindEntryIgnoringCase(dir, part);
    if (found.empty()) {
      lost = true;
      result += part;
    } else {
      result += found;
    }
  }
  if (trailing && result.back() != '/') result += '/';
  return result;
}

std::string CollapseSeparators(std::string path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    out += c;
  }
  return out;
}

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string prefix_dir) : prefix_dir_(std::move(prefix_dir)) {}

  std::unique_ptr<FileStream> OpenReadShared(const std::string& name) override {
    std::string path = MapName(name);
    int error = 0;
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) throw FileOpenError(path, error != 0 ? std::strerror(error) : kNotRegularFile);
    return std::make_unique<PosixFileStream>(fd, path);
  }

  bool FileExists(const std::string& name) override { return IsFileNotFolder(MapName(name)); }

  std::string MapName(const std::string& name) override {
    std::string path = name;
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
      const char drive = FoldAscii(path[0]);
      std::string rest = path.substr(2);
      if (rest.empty() || rest[0] != '/') rest.insert(rest.begin(), '/');
      const std::string prefix = Prefix();
      std::string device = prefix + "/dosdevices/" + drive + ":";
      if (!PathExists(device) && drive == 'c') device = prefix + "/drive_c";
      path = device + rest;
    }
    path = CollapseSeparators(std::move(path));
    if (path.empty() || PathExists(path)) return path;
    return MatchIgnoringCase(path);
  }

 private:
  std::string Prefix() {
    if (prefix_dir_.empty()) prefix_dir_ = DefaultWinePrefix();
    return prefix_dir_;
  }

  std::string prefix_dir_;
};

}  // namespace

std::shared_ptr<FileSystem> MakeNativeFileSystem(const std::string& prefix_dir) {
  return std::make_shared<PosixFileSystem>(prefix_dir);
}

}  // namespace vavazav::platform
