// The Windows file streams against the other application's way of holding its files, and
// names outside the ANSI code page.

#ifdef _WIN32

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <memory>
#include <string>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/unicode.h"
#include "tests/platform/temp_files.h"

namespace vavazav::platform {
namespace {

using ::testing::HasSubstr;
using vavazav::test::ScratchDir;

// A handle that is closed at the end of the scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

HANDLE Open(const std::string& path, DWORD access, DWORD share) {
  return ::CreateFileW(Wide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void Append(HANDLE file, const std::string& bytes) {
  ASSERT_NE(::SetFilePointer(file, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
}

std::string ReadAll(FileStream& stream) {
  std::string bytes(static_cast<size_t>(stream.Size()), '\0');
  stream.Seek(0);
  stream.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

TEST(WinFileSharingTest, OpensAndFollowsAFileAnotherHandleHoldsForWriting) {
  ScratchDir dir;
  const std::string path = dir.Write("day.dat", "0123456789");
  // As the other application holds its files: writing, and sharing reading and writing.
  Handle writer(Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE));
  ASSERT_TRUE(writer.valid());
  // A reader that shares only reading is refused: the case our streams must not fall into.
  Handle timid(Open(path, GENERIC_READ, FILE_SHARE_READ));
  EXPECT_FALSE(timid.valid());
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));

  std::unique_ptr<FileStream> stream = MakeNativeFileSystem()->OpenReadShared(path);
  EXPECT_EQ(ReadAll(*stream), "0123456789");
  Append(writer.get(), "abc");
  EXPECT_EQ(stream->Size(), 13);
  EXPECT_EQ(ReadAll(*stream), "0123456789abc");
  ASSERT_NE(::SetFilePointer(writer.get(), 4, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  ASSERT_TRUE(::SetEndOfFile(writer.get()));
  EXPECT_EQ(stream->Size(), 4);
  char bytes[3];
  stream->Seek(2);
  EXPECT_THROW(stream->ReadExact(bytes, 3), StreamReadError);
}

TEST(WinFileSharingTest, TheOtherApplicationOpensForWritingWhileWeRead) {
  ScratchDir dir;
  const std::string path = dir.Write("Report.dat", "quote");
  std::unique_ptr<FileStream> stream = MakeNativeFileSystem()->OpenReadShared(path);
  for (DWORD share : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(share);
    Handle writer(Open(path, GENERIC_WRITE, share));
    EXPECT_TRUE(writer.valid()) << "error " << ::GetLastError();
  }
  EXPECT_EQ(ReadAll(*stream), "quote");
}

TEST(WinFileNameTest, NamesOutsideTheAnsiCodePageOpen) {
  ScratchDir dir;
  auto files = MakeNativeFileSystem();
  for (const std::string relative :
       {"证券\\VELTRANO\\data\\SH\\day.dat", "平安银行.dat", "Ünïcödé\\ｆｕｌｌ.dat"}) {
    SCOPED_TRACE(relative);
    const std::string path = dir.Write(relative, relative);
    EXPECT_TRUE(files->FileExists(path));
    EXPECT_EQ(ReadAll(*files->OpenReadShared(path)), relative);
    const std::string missing = path + ".none";
    EXPECT_FALSE(files->FileExists(missing));
    try {
      files->OpenReadShared(missing);
      ADD_FAILURE() << "no error for " << missing;
    } catch (const FileOpenError& e) {
      EXPECT_EQ(e.file_name(), missing);
      EXPECT_THAT(e.what(), HasSubstr("\"" + missing + "\""));
    }
  }
}

TEST(WinFileNameTest, AFolderIsNoFile) {
  ScratchDir dir;
  const std::string folder = dir.MakeDir("证券");
  auto files = MakeNativeFileSystem();
  EXPECT_FALSE(files->FileExists(folder));
  EXPECT_THROW(files->OpenReadShared(folder), FileOpenError);
}

// The other application replaces a file while we hold it open: it renames the old one away and
// the new one into its place. The renames succeed, the stream we hold reads the old bytes or
// fails cleanly, and the next open sees the new file. (Wine, unlike current Windows, refuses a
// single rename over any open file, so the test takes the two renames every system allows.)
TEST(WinFileSharingTest, RenamesAroundAnOpenFileSucceed) {
  ScratchDir dir;
  const std::string path = dir.Write("day.dat", "old bytes");
  const std::string fresh = dir.Write("day.dat.new", "the new file");
  const std::string old = path + ".old";
  auto files = MakeNativeFileSystem();
  std::unique_ptr<FileStream> stream = files->OpenReadShared(path);
  ASSERT_TRUE(::MoveFileExW(Wide(path).c_str(), Wide(old).c_str(), 0))
      << "error " << ::GetLastError();
  ASSERT_TRUE(::MoveFileExW(Wide(fresh).c_str(), Wide(path).c_str(), 0))
      << "error " << ::GetLastError();
  try {
    EXPECT_EQ(ReadAll(*stream), "old bytes");
  } catch (const StreamReadError&) {
    // a clean error is as good
  }
  EXPECT_EQ(ReadAll(*files->OpenReadShared(path)), "the new file");

  // A reader that does not share deletion makes the first rename fail: what we must not do.
  Handle timid(Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  ASSERT_TRUE(timid.valid());
  EXPECT_FALSE(::MoveFileExW(Wide(path).c_str(), Wide(path + ".older").c_str(), 0));
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

// A Wine prefix copied to the machine: drive C: of the names is the prefix's drive_c; a folder
// that is no prefix leaves the real drives. Either way the names in messages have single
// separators, also after an installation path that ends in one.
TEST(WinFileNameTest, DriveCMapsThroughAPrefixFolder) {
  ScratchDir dir;
  const std::string prefix = dir.MakeDir(R"(张三\prefix)");
  dir.Write(R"(张三\prefix\drive_c\VELTRANO\data\SZ\day.dat)", "bars");
  auto files = MakeNativeFileSystem(prefix);
  const std::string doubled = R"(C:\VELTRANO\\data\SZ\day.dat)";
  EXPECT_EQ(files->MapName(doubled), prefix + R"(\drive_c\VELTRANO\data\SZ\day.dat)");
  EXPECT_EQ(files->MapName("c:/VELTRANO//data/SZ/day.dat"),
            prefix + R"(\drive_c/VELTRANO/data/SZ/day.dat)");
  EXPECT_TRUE(files->FileExists(doubled));
  std::unique_ptr<FileStream> stream = files->OpenReadShared(doubled);
  EXPECT_EQ(ReadAll(*stream), "bars");
  // A read error names the file opened, with single separators.
  EXPECT_EQ(stream->name(), prefix + R"(\drive_c\VELTRANO\data\SZ\day.dat)");
  char past_end[8];
  stream->Seek(2);
  try {
    stream->ReadExact(past_end, sizeof past_end);
    ADD_FAILURE() << "no error";
  } catch (const StreamReadError& e) {
    EXPECT_THAT(e.what(), HasSubstr(stream->name()));
  }
  // Other drives are the machine's; a UNC name keeps its leading pair.
  EXPECT_EQ(files->MapName(R"(D:\VELTRANO\data)"), R"(D:\VELTRANO\data)");
  EXPECT_EQ(files->MapName(R"(\\server\share\\x)"), R"(\\server\share\x)");

  auto plain = MakeNativeFileSystem(dir.path());  // no drive_c: no prefix
  EXPECT_EQ(plain->MapName(R"(C:\Vel\\data\SZ\day.dat)"), R"(C:\Vel\data\SZ\day.dat)");
  try {
    files->OpenReadShared(R"(C:\Vel\\data\SZ\day.dat)");
    ADD_FAILURE() << "no error";
  } catch (const FileOpenError& e) {
    EXPECT_EQ(e.file_name(), prefix + R"(\drive_c\Vel\data\SZ\day.dat)");
    EXPECT_EQ(std::string(e.what()).find(R"(\\)"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vavazav::platform

#endif  // _WIN32
