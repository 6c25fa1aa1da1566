/*
 * Puts whole files into one folder: Open holds the folder open, Stage writes the bytes under no
 * final name, and Name or NameAll then moves or links the result into place. A Staged owns the
 * open handle and any temporary name, and points back to its OutputFolder, which must therefore
 * outlive it. Name leaves the Staged empty whether it succeeds or fails, so a failed file has to
 * be staged again. Finish comes after the last naming. The POSIX half works relative to the
 * folder's descriptor, the Windows half by path while the folder is held.
 */
#include "tools/export/output_file.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/utf8_path.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace vavazav::tools {

namespace {

// Names already taken (or planted) are passed over; this many in a row means something else
// is wrong.
constexpr int kNameAttempts = 64;

// 16 random letters and digits: nobody can plant something at the name in advance.
std::string RandomPart() {
  static constexpr std::string_view kAlphabet =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  // Stage may run on several threads and drawing a number changes the generator, so each thread
  // has its own, seeded once on first use.
  static thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  // Both bounds are inclusive, so the last index is size - 1: 61 for these 62 characters.
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string part(16, '0');
  for (char& c : part) c = kAlphabet[pick(generator)];
  return part;
}

}  // namespace

// The default form adds 22 characters to the name, so a 5-character name becomes 27; a very long
// name can reach the file system's limit here although the final name would fit.
std::string OutputFolder::TempName(const std::string& name) const {
  // The source runs on the thread that stages or names, so it must stand concurrent calls if Stage
  // is called from several threads.
  if (temp_names_) return temp_names_(name);
  return "." + name + "." + RandomPart() + ".tmp";
}

namespace {

// An empty folder gives the bare name, since a "/" in front would point at the root. A folder that
// already ends in a separator gets no second one: "/" and "a" give "/a".
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + "/" + name;
}

bool IsSeparator(char c) {
#ifdef _WIN32
  // Only Windows splits paths at a backslash; elsewhere it is an ordinary character of a name.
  if (c == '\\') return true;
#endif
  return c == '/';
}

// The path without trailing separators (which would make the last component followed), and
// whether it ends in "/." (the user names the folder behind a link explicitly).
std::pair<std::string, bool> LastComponent(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  // Trailing separators are gone by now, so "link/./" counts just as "link/." does, while "v1."
  // does not because no separator stands before its dot. The "/." stays in the returned path,
  // which is what makes the open go through the link.
  const bool explicit_folder =
      path == "." || (path.size() >= 2 && path.back() == '.' && IsSeparator(path[path.size() - 2]));
  return {path, explicit_folder};
}

// The folder and its parents when missing; a failure is told by the open that follows.
std::error_code CreateFolders(const std::string& folder) {
  std::error_code ec;
  // The result is ignored because it is also false for a folder that exists already; only `ec`
  // tells of a failure, and this overload reports through it instead of throwing.
  std::filesystem::create_directories(platform::PathFromUtf8(folder), ec);
  return ec;
}

#ifdef _WIN32

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in `text`, hence the cast
  // of its address and the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 alone,
  // as no arguments are passed for them.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length > 0 ? platform::Narrow(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  // System messages end in a full stop and a line break, which would split the error line they are
  // put into: "Access is denied.\r\n" becomes "Access is denied".
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

HANDLE AsHandle(intptr_t h) { return reinterpret_cast<HANDLE>(h); }

#else

int AsFd(intptr_t h) { return static_cast<int>(h); }

std::string Errno(int code) { return std::strerror(code); }

// write() may take only part of the bytes: of 10 bytes with 4 written, the next call passes the
// remaining 6. An interrupted call is repeated. The error code goes out through `failure` because
// the cleanup that follows can overwrite errno.
bool WriteAll(int fd, const std::string& bytes, int& failure) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

#endif

}  // namespace

// The source is left with kNone, so its destructor neither closes the handle nor removes the file
// that now belongs here.
OutputFolder::Staged::Staged(Staged&& other) noexcept
    : handle_(std::exchange(other.handle_, kNone)),
      temp_name_(std::move(other.temp_name_)),
      folder_(other.folder_) {}

OutputFolder::Staged& OutputFolder::Staged::operator=(Staged&& other) noexcept {
  // Without this check a self-assignment would drop the very file it is meant to keep.
  if (this != &other) {
    Drop();
    handle_ = std::exchange(other.handle_, kNone);
    temp_name_ = std::move(other.temp_name_);
    folder_ = other.folder_;
  }
  return *this;
}

OutputFolder::Staged::~Staged() { Drop(); }

#ifdef _WIN32

void OutputFolder::Staged::Drop() {
  if (handle_ == kNone) return;
  // Closing comes before deleting: Stage opened the file with no sharing, so it cannot be deleted
  // while this handle is open.
  CloseHandle(AsHandle(handle_));
  handle_ = kNone;
  if (!temp_name_.empty()) DeleteFileW(platform::Wide(Join(folder_->path_, temp_name_)).c_str());
  temp_name_.clear();
}

std::unique_ptr<OutputFolder> OutputFolder::Open(const std::string& path, bool durable,
                                                 std::string& error) {
  const auto [folder, explicit_folder] = LastComponent(path);
  const std::error_code ec = CreateFolders(folder);
  // Held open without FILE_SHARE_DELETE: the folder cannot be renamed or removed while the
  // files go in, so its path keeps naming this folder. A link or junction at the last component
  // is opened itself (FILE_FLAG_OPEN_REPARSE_POINT) and refused.
  const HANDLE handle = CreateFileW(
      platform::Wide(folder).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (explicit_folder ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read at once, before another system call can replace it. The message prefers `ec` when
    // folder creation failed, since that is the earlier cause.
    const DWORD code = GetLastError();
    error = "cannot create folder " + path + ": " + (ec ? ec.message() : SystemMessage(code));
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // The question goes to the open handle, not the path, so the answer is about the very object
  // that is held.
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  // FILE_FLAG_BACKUP_SEMANTICS allows folders to be opened but opens plain files too, so the
  // directory attribute must be checked.
  if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    error = (known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
                ? "--out " + path + " is a link: name the folder it points to, or " + folder +
                      "\\. to write there"
                : "cannot create folder " + path + ": not a folder";
    return nullptr;
  }
  std::unique_ptr<OutputFolder> out(new OutputFolder);
  out->path_ = folder;
  out->handle_ = reinterpret_cast<intptr_t>(handle);
  out->durable_ = durable;
  return out;
}

OutputFolder::~OutputFolder() { CloseHandle(AsHandle(handle_)); }

OutputFolder::Staged OutputFolder::Stage(const std::string& name, const std::string& bytes,
                                         std::string& error) const {
  Staged staged;
  staged.folder_ = this;
  std::string temp_path;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Only a name that exists already leads to another attempt, each with a fresh name; other errors
  // end the search at once.
  for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    staged.temp_name_ = TempName(name);
    temp_path = Join(path_, staged.temp_name_);
    // CREATE_NEW fails on any existing name, a link included: nothing is opened through one.
    file = CreateFileW(platform::Wide(temp_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
        error = "cannot create " + temp_path + ": " + SystemMessage(code);
        staged.temp_name_.clear();
        return staged;
      }
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot create a temporary file in " + path_;
    staged.temp_name_.clear();
    return staged;
  }
  // From here on Drop can clean up; before the handle is stored it returns without doing anything.
  staged.handle_ = reinterpret_cast<intptr_t>(file);
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a 32-bit length, so larger content goes in pieces of at most 1 GiB: 2.5 GiB
    // is passed as 1, 1 and 0.5.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (WriteFile(file, bytes.data() + done, chunk, &written, nullptr) == 0) {
      error = "cannot write " + temp_path + ": " + SystemMessage(GetLastError());
      staged.Drop();
      return staged;
    }
    done += written;
  }
  return staged;
}

bool OutputFolder::Name(Staged& file, const std::string& name, std::string& error) const {
  const std::string temp_path = Join(path_, file.temp_name_);
  // The handle leaves the Staged here, so this method must close it and remove the temporary file
  // itself on each failing path.
  const HANDLE handle = AsHandle(std::exchange(file.handle_, Staged::kNone));
  bool ok = !durable_ || FlushFileBuffers(handle) != 0;
  DWORD code = ok ? 0 : GetLastError();
  // CloseHandle stands first in the condition so that it runs even after a failed flush; `ok` then
  // keeps the flush's error code from being overwritten. The file must be closed before the move,
  // as it was opened without sharing.
  if (!CloseHandle(handle) && ok) {
    ok = false;
    code = GetLastError();
  }
  const std::wstring wide_temp = platform::Wide(temp_path);
  file.temp_name_.clear();
  if (!ok) {
    DeleteFileW(wide_temp.c_str());
    error = "cannot write " + temp_path + ": " + SystemMessage(code);
    return false;
  }
  const std::string final_path = Join(path_, name);
  if (!MoveFileExW(wide_temp.c_str(), platform::Wide(final_path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | (durable_ ? MOVEFILE_WRITE_THROUGH : 0))) {
    // Taken before DeleteFileW, which may set an error of its own.
    code = GetLastError();
    DeleteFileW(wide_temp.c_str());
    error = "cannot rename " + temp_path + " to " + final_path + ": " + SystemMessage(code);
    return false;
  }
  return true;
}

void OutputFolder::NameAll(std::vector<Naming>& batch) const {
  for (Naming& n : batch) {
    if (*n.file) n.named = Name(*n.file, *n.name, n.error);
  }
}

// Name already asks for a write-through move when durable, so no separate step for the folder
// follows here.
bool OutputFolder::Finish(std::string&) const { return true; }

#else

void OutputFolder::Staged::Drop() {
  // Makes a second call harmless: Name and Link drop the file themselves, and the destructor calls
  // this again later.
  if (handle_ == kNone) return;
  ::close(AsFd(handle_));
  handle_ = kNone;
  // A file without a name needs no unlink, since its storage is freed when the last descriptor
  // closes unless it was linked.
  if (!temp_name_.empty()) ::unlinkat(AsFd(folder_->handle_), temp_name_.c_str(), 0);
  temp_name_.clear();
}

std::unique_ptr<OutputFolder> OutputFolder::Open(const std::string& path, bool durable,
                                                 std::string& error) {
  const auto [folder, explicit_folder] = LastComponent(path);
  const std::error_code ec = CreateFolders(folder);
  const int fd = ::open(folder.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (explicit_folder ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    // Saved first because lstat below overwrites errno. The lstat only chooses the message: a
    // refused link can come back as ENOTDIR, just as a plain file does.
    const int code = errno;
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      error = "--out " + path + " is a symbolic link: name the folder it points to, or " + folder +
              "/. to write there";
    } else {
      // The error from creating the folder wins: under a parent that denies writing it says so,
      // while the open would only report that the folder does not exist.
      error = "cannot create folder " + path + ": " +
              (ec                ? ec.message()
               : code == ENOTDIR ? std::string("not a folder")
                                 : Errno(code));
    }
    return nullptr;
  }
  std::unique_ptr<OutputFolder> out(new OutputFolder);
  out->path_ = folder;
  out->handle_ = fd;
  out->durable_ = durable;
#ifdef O_TMPFILE
  // A file without a name takes one directory operation (its link) instead of two (create and
  // rename); linking it by descriptor needs /proc.
  const int probe = ::openat(fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (probe >= 0) {
    ::close(probe);
    // Both must work, the unnamed file and the /proc path that Link uses to name it; otherwise
    // Stage falls back to temporary names.
    out->unnamed_files_ = ::access("/proc/self/fd", X_OK) == 0;
  }
#endif
  return out;
}

OutputFolder::~OutputFolder() { ::close(AsFd(handle_)); }

OutputFolder::Staged OutputFolder::Stage(const std::string& name, const std::string& bytes,
                                         std::string& error) const {
  Staged staged;
  staged.folder_ = this;
  const int folder = AsFd(handle_);
  // A descriptor from the unnamed open makes the loop below end before its first round, leaving
  // temp_name_ empty, which is how Link later tells the two kinds apart.
  int fd = -1;
#ifdef O_TMPFILE
  if (unnamed_files_) {
    fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = "cannot create a file in " + path_ + ": " + Errno(errno);
      return staged;
    }
  }
#endif
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    staged.temp_name_ = TempName(name);
    // O_EXCL: an existing name (a planted link or folder included) is never opened; O_NOFOLLOW
    // as well, for file systems that would otherwise follow a link at the last component.
    fd = ::openat(folder, staged.temp_name_.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      error = "cannot create " + Join(path_, staged.temp_name_) + ": " + Errno(errno);
      staged.temp_name_.clear();
      return staged;
    }
  }
  if (fd < 0) {
    error = "cannot create a temporary file in " + path_;
    staged.temp_name_.clear();
    return staged;
  }
  staged.handle_ = fd;
  int failure = 0;
  if (!WriteAll(fd, bytes, failure)) {
    error = "cannot write " + Join(path_, staged.temp_name_.empty() ? name : staged.temp_name_) +
            ": " + Errno(failure);
    // Closes the partly written file and removes its temporary name, so the caller gets an empty
    // Staged.
    staged.Drop();
    return staged;
  }
#ifdef __linux__
  // The write-back starts now, so that Name's wait finds it (mostly) done.
  if (durable_) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  return staged;
}

bool OutputFolder::Name(Staged& file, const std::string& name, std::string& error) const {
  // The data must be on the disk before the name exists, or a crash could leave the final name on
  // an incomplete file.
  if (durable_ && ::fdatasync(AsFd(file.handle_)) != 0) {
    error = "cannot write " + Join(path_, name) + ": " + Errno(errno);
    file.Drop();
    return false;
  }
  return Link(file, name, error);
}

void OutputFolder::NameAll(std::vector<Naming>& batch) const {
#ifdef __linux__
  if (durable_) {
    // Each file's bytes on the device first (write-out only: no journal commit, no flush of the
    // device's cache), then one full flush for the batch.
    int last = -1;
    // A file that fails here is dropped and the rest go on. With three files of which the second
    // fails, `last` ends as the third's descriptor; if none is left it stays -1 and the flush is
    // skipped.
    for (Naming& n : batch) {
      if (!*n.file) continue;
      const int fd = AsFd(n.file->handle_);
      if (::sync_file_range(fd, 0, 0,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
        n.error = "cannot write " + Join(path_, *n.name) + ": " + Errno(errno);
        n.file->Drop();
        continue;
      }
      last = fd;
    }
    if (last >= 0 && ::fdatasync(last) != 0) {
      const int code = errno;
      // One flush stood for the whole batch, so its failure fails each file still staged; those
      // dropped earlier keep their own error.
      for (Naming& n : batch) {
        if (!*n.file) continue;
        n.error = "cannot write " + Join(path_, *n.name) + ": " + Errno(code);
        n.file->Drop();
      }
    }
    for (Naming& n : batch) {
      if (*n.file) n.named = Link(*n.file, *n.name, n.error);
    }
    return;
  }
#endif
  for (Naming& n : batch) {
    if (*n.file) n.named = Name(*n.file, *n.name, n.error);
  }
}

// Each return leaves the file dropped, so callers need no cleanup. linkat() does not replace an
// existing name but renameat() does, hence the direct link first and the detour through a
// temporary name only when the final one is taken.
bool OutputFolder::Link(Staged& file, const std::string& name, std::string& error) const {
  const int folder = AsFd(handle_);
  const int fd = AsFd(file.handle_);
  const std::string final_path = Join(path_, name);
  if (file.temp_name_.empty()) {
    // This /proc entry is a link to the open file; AT_SYMLINK_FOLLOW makes linkat() name that file
    // and not the entry.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      file.Drop();
      return true;
    }
    if (errno != EEXIST) {
      error = "cannot create " + final_path + ": " + Errno(errno);
      file.Drop();
      return false;
    }
    // Something is at the name already: the file gets a temporary name of its own, which then
    // replaces it.
    for (int attempt = 0; attempt < kNameAttempts && file.temp_name_.empty(); ++attempt) {
      std::string temp = TempName(name);
      if (::linkat(AT_FDCWD, self.c_str(), folder, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        // Set only once the link exists, so that a Drop after a failed attempt cannot unlink a
        // file that belongs to someone else.
        file.temp_name_ = std::move(temp);
      } else if (errno != EEXIST) {
        error = "cannot create " + Join(path_, temp) + ": " + Errno(errno);
        file.Drop();
        return false;
      }
    }
    if (file.temp_name_.empty()) {
      error = "cannot create a temporary file in " + path_;
      file.Drop();
      return false;
    }
  }
  // renameat() replaces whatever is at the final name, a link itself rather than its target.
  if (::renameat(folder, file.temp_name_.c_str(), folder, name.c_str()) != 0) {
    error =
        "cannot rename " + Join(path_, file.temp_name_) + " to " + final_path + ": " + Errno(errno);
    file.Drop();
    return false;
  }
  // The rename used up the temporary name, so Drop must only close the descriptor.
  file.temp_name_.clear();
  file.Drop();
  return true;
}

bool OutputFolder::Finish(std::string& error) const {
  // Syncing a file does not cover its entry in the folder, so this belongs after the last Name or
  // NameAll.
  if (durable_ && ::fsync(AsFd(handle_)) != 0) {
    error = "cannot write folder " + path_ + ": " + Errno(errno);
    return false;
  }
  return true;
}

#endif

}  // namespace vavazav::tools
