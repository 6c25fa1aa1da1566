// Whole-file and in-place edits, and the temporary folder.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <system_error>

#include "platform/utf8_path.h"
#include "tools/installation/installation.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace vavazav::tools::installation {

namespace {

// Closes the file on every exit by exception and drops the result of fclose. The writers below
// take the pointer back with release() and check that result themselves.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Names are UTF-8; fopen would take them in the ANSI code page on Windows.
std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  // The mode string goes through PathFromUtf8 as well, because _wfopen wants both arguments as
  // wide strings.
  return ::_wfopen(platform::PathFromUtf8(path).c_str(), platform::PathFromUtf8(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

// Reads errno, so call it straight after the failing call, before anything else can change the
// value.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

}  // namespace

// Mode r+b needs an existing file and does not truncate it, so bytes outside the patched range
// keep their values.
void PatchFile(const std::string& path, int64_t offset, const void* bytes, size_t count) {
  File f(OpenFile(path, "r+b"));
  if (!f) Fail("cannot open", path);
  if (offset < 0) throw std::invalid_argument("negative patch offset");
    // fseek takes a long, which is 32 bits on Windows.
#ifdef _WIN32
  if (_fseeki64(f.get(), offset, SEEK_SET) != 0) Fail("cannot seek in", path);
#else
  if (fseeko(f.get(), static_cast<off_t>(offset), SEEK_SET) != 0) Fail("cannot seek in", path);
#endif
  if (std::fwrite(bytes, 1, count, f.get()) != count) Fail("cannot write", path);
  // fclose flushes what is still buffered, so a full disk may show up only here. release() comes
  // first so that FileCloser does not close the file a second time.
  if (std::fclose(f.release()) != 0) Fail("cannot close", path);
}

// A size above the current one extends the file with zeros. Failure raises
// std::filesystem::filesystem_error.
void TruncateFile(const std::string& path, int64_t size) {
  std::filesystem::resize_file(platform::PathFromUtf8(path), static_cast<std::uintmax_t>(size));
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  File f(OpenFile(path, "wb"));
  if (!f) Fail("cannot create", path);
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    Fail("cannot write", path);
  }
  if (std::fclose(f.release()) != 0) Fail("cannot close", path);
}

std::string ReadFileBytes(const std::string& path) {
  File f(OpenFile(path, "rb"));
  if (!f) Fail("cannot open", path);
  // The size is read once, up front. A file that shrinks before the read ends as an error, not as
  // a short result.
  std::string bytes(static_cast<size_t>(std::filesystem::file_size(platform::PathFromUtf8(path))),
                    '\0');
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) {
    Fail("cannot read", path);
  }
  return bytes;
}

TempDir::TempDir() {
#ifdef _WIN32
  // UTF-8 both ways: a plain std::string path is taken in the ANSI code page on Windows.
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device seed;
  std::mt19937_64 random(seed());
  // create_directory returns false when the folder already exists, so a name in use leads to
  // another random one, up to 100 times.
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const auto candidate = base / ("vavazav-" + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) {
      const std::u8string text = candidate.u8string();
      path_.assign(text.begin(), text.end());
    }
  }
  if (path_.empty()) throw std::runtime_error("cannot create a temporary folder");
#else
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vavazav-XXXXXX";
  // mkdtemp replaces the X characters in place, so afterwards pattern holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot create", pattern);
  path_ = pattern;
#endif
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor; whatever
  // could not be deleted stays on disk.
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(std::u8string(path_.begin(), path_.end())),
                              ignored);
}

}  // namespace vavazav::tools::installation
