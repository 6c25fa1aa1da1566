#include "tools/export/output_file.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <string_view>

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
  static thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }()};
  std::uniform_int_distribution<size_t> pick(0, kAlphabet.size() - 1);
  std::string part(16, '0');
  for (char& c : part) c = kAlphabet[pick(generator)];
  return part;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  const char last = folder.back();
  if (last == '/' || last == '\\') return folder + name;
  return folder + "/" + name;
}

#ifdef _WIN32

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length > 0 ? platform::Narrow(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

bool WriteThroughTemporary(const std::string& folder, const std::string& name,
                           const std::string& bytes, std::string& error) {
  const std::string final_path = Join(folder, name);
  std::string temp_path;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
    temp_path = Join(folder, "." + name + "." + RandomPart() + ".tmp");
    // CREATE_NEW fails on any existing name, a link included: nothing is opened through one.
    file = CreateFileW(platform::Wide(temp_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
        error = "cannot create " + temp_path + ": " + SystemMessage(code);
        return false;
      }
    }
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = "cannot create a temporary file in " + folder;
    return false;
  }
  size_t done = 0;
  bool ok = true;
  DWORD code = 0;
  while (ok && done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) != 0;
    if (!ok) code = GetLastError();
    done += written;
  }
  if (!CloseHandle(file) && ok) {
    ok = false;
    code = GetLastError();
  }
  const std::wstring wide_temp = platform::Wide(temp_path);
  if (!ok) {
    DeleteFileW(wide_temp.c_str());
    error = "cannot write " + temp_path + ": " + SystemMessage(code);
    return false;
  }
  if (!MoveFileExW(wide_temp.c_str(), platform::Wide(final_path).c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    code = GetLastError();
    DeleteFileW(wide_temp.c_str());
    error = "cannot rename " + temp_path + " to " + final_path + ": " + SystemMessage(code);
    return false;
  }
  return true;
}

#else

bool WriteThroughTemporary(const std::string& folder, const std::string& name,
                           const std::string& bytes, std::string& error) {
  const std::string final_path = Join(folder, name);
  std::string temp_path;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temp_path = Join(folder, "." + name + "." + RandomPart() + ".tmp");
    // O_EXCL: an existing name (a planted link or folder included) is never opened; O_NOFOLLOW
    // as well, for file systems that would otherwise follow a link at the last component.
    fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) {
      error = "cannot create " + temp_path + ": " + std::strerror(errno);
      return false;
    }
  }
  if (fd < 0) {
    error = "cannot create a temporary file in " + folder;
    return false;
  }
  size_t done = 0;
  int failure = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      failure = errno;
      break;
    }
    done += static_cast<size_t>(written);
  }
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp_path.c_str());
    error = "cannot write " + temp_path + ": " + std::strerror(failure);
    return false;
  }
  // rename() replaces whatever is at the final name, a link itself rather than its target.
  if (::rename(temp_path.c_str(), final_path.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp_path.c_str());
    error = "cannot rename " + temp_path + " to " + final_path + ": " + std::strerror(code);
    return false;
  }
  return true;
}

#endif

}  // namespace

bool WriteFileAtomically(const std::string& folder, const std::string& name,
                         const std::string& bytes, std::string& error) {
  return WriteThroughTemporary(folder, name, bytes, error);
}

}  // namespace vavazav::tools
