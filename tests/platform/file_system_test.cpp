/*
 * Runs the native file system and the streams it opens against real files in scratch folders. The
 * stream tests start from ten digits, each equal to its own offset, so a result shows both what
 * was read and from where. The name tests lay out a Wine-style folder tree, map Windows names
 * through it and open some of them, telling the files apart by a one-byte content. Steps within a
 * test depend on their order, because a stream keeps its position between calls and the read
 * counter is shared by the streams.
 */
#include "platform/file_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "tests/platform/temp_files.h"

namespace vavazav::platform {
namespace {

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;
using vavazav::test::ScratchDir;

// The digit at offset i is i % 10, so Digits(10) gives "0123456789" and four bytes from offset 3
// must be "3456".
std::string Digits(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.Write("data.bin", Digits(10));
    // The test keeps no pointer to the file system, so the stream has to work without its maker
    // being held.
    stream_ = MakeNativeFileSystem(dir_.path())->OpenReadShared(path_);
  }
  // Declared before the stream and so destroyed after it: the stream is gone before the folder
  // object is.
  ScratchDir dir_;
  std::string path_;
  std::unique_ptr<FileStream> stream_;
};

TEST_F(FileStreamTest, ReadExactReadsAndAdvances) {
  char buf[4] = {};
  stream_->Seek(3);
  stream_->ReadExact(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "3456");
  EXPECT_EQ(stream_->Position(), 7);
  EXPECT_EQ(stream_->Size(), 10);
}

TEST_F(FileStreamTest, ShortExactReadRaisesAndKeepsWhatCame) {
  char buf[8] = {};
  // Four bytes remain from offset 6, so the request for 8 falls short.
  stream_->Seek(6);
  // The text says which read of which file failed.
  try {
    stream_->ReadExact(buf, 8);
    ADD_FAILURE() << "no StreamReadError";
  } catch (const StreamReadError& e) {
    // The offset in the message is where the read began, 6, not the end of the file it ran into.
    EXPECT_STREQ(e.what(), ("Stream read error: 8 bytes at 6 in \"" + path_ + "\"").c_str());
  }
  // The four bytes that came still move the position: 6 + 4 = 10.
  EXPECT_EQ(stream_->Position(), 10);
  stream_->Seek(10);
  EXPECT_THROW(stream_->ReadExact(buf, 1), StreamReadError);
  stream_->Seek(1000);
  EXPECT_THROW(stream_->ReadExact(buf, 1), StreamReadError);
  // Seek takes a negative offset without complaint; the read that follows raises the error.
  stream_->Seek(-4);
  EXPECT_THAT([&] { stream_->ReadExact(buf, 2); },
              ThrowsMessage<StreamReadError>(
                  ::testing::StrEq("Stream read error: 2 bytes at -4 in \"" + path_ + "\"")));
}

TEST_F(FileStreamTest, PlainReadReturnsWhatCame) {
  char buf[8] = {};
  stream_->Seek(6);
  EXPECT_EQ(stream_->Read(buf, 8), 4u);
  EXPECT_EQ(std::string(buf, 4), "6789");
  // At the end of the file a plain read answers 0, where ReadExact would throw.
  EXPECT_EQ(stream_->Read(buf, 8), 0u);
  // The operand must be 64 bits wide, since 1 << 40 does not fit a 32-bit int.
  stream_->Seek(int64_t{1} << 40);
  EXPECT_EQ(stream_->Read(buf, 8), 0u);
}

TEST_F(FileStreamTest, NegativePositionReadsNothingAndAsksTheFileNothing) {
  char buf[4] = {};
  stream_->Seek(-1);
  // The counter is static and may hold reads of earlier tests, so only its change means anything.
  const uint64_t before = FileStream::TotalReadCalls();
  EXPECT_EQ(stream_->Read(buf, 4), 0u);
  EXPECT_THROW(stream_->ReadExact(buf, 4), StreamReadError);
  EXPECT_EQ(FileStream::TotalReadCalls(), before);
  EXPECT_EQ(stream_->Position(), -1);
}

TEST_F(FileStreamTest, CountsOneCallPerRead) {
  char buf[10];
  const uint64_t before = FileStream::TotalReadCalls();
  stream_->Seek(0);
  stream_->ReadExact(buf, 10);
  stream_->Seek(0);
  stream_->Read(buf, 5);
  // Two reads add two; the two seeks add nothing.
  EXPECT_EQ(FileStream::TotalReadCalls(), before + 2);
}

TEST_F(FileStreamTest, SeesTheFileGrowAndShrinkWhileOpen) {
  { std::ofstream(path_, std::ios::binary | std::ios::app) << "abc"; }
  // The bytes came through another handle, so a size remembered from the open would still say 10.
  EXPECT_EQ(stream_->Size(), 13);
  char buf[3];
  stream_->Seek(10);
  stream_->ReadExact(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  std::filesystem::resize_file(path_, 4);
  EXPECT_EQ(stream_->Size(), 4);
  // From offset 2 a file of 4 bytes has two left, one fewer than asked for.
  stream_->Seek(2);
  EXPECT_THROW(stream_->ReadExact(buf, 3), StreamReadError);
}

#ifndef _WIN32
// Drive letters map through a Wine prefix on POSIX only; Windows takes the names as they are.

TEST(FileSystemTest, OpenErrorNamesTheRealFileAndTheReason) {
  ScratchDir dir;
  dir.MakeDir("drive_c/VELTRANO");
  auto fs = MakeNativeFileSystem(dir.path());
  // With no dosdevices folder, C: stands for drive_c, and the error has to show this path instead
  // of the Windows name.
  const std::string real = dir.path() + "/drive_c/VELTRANO/nothing.dat";
  EXPECT_THAT([&] { fs->OpenReadShared("C:\\VELTRANO\\nothing.dat"); },
              ThrowsMessage<FileOpenError>(
                  ::testing::StrEq("Cannot open file \"" + real + "\". " + std::strerror(ENOENT))));
  // The matcher above sees only the message; checking file_name() needs the exception itself.
  try {
    fs->OpenReadShared("C:\\VELTRANO\\nothing.dat");
  } catch (const FileOpenError& e) {
    EXPECT_EQ(e.file_name(), real);
  }
  EXPECT_THROW(fs->OpenReadShared("C:\\VELTRANO"), FileOpenError);  // a folder is no file
}

// Only a regular file is opened: a device or FIFO where a data file belongs reports size 0 and
// reads without end (a link to /dev/urandom) or until some writer comes. A FIFO must not stall the
// open either, so the open runs on a thread that the test can free.
TEST(FileSystemTest, ADeviceOrFifoIsRefusedAtOnceWithTheFileName) {
  ScratchDir dir;
  const std::string fifo = dir.path() + "/day.dat";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
  const std::string device = dir.path() + "/stkInfo60.dat";
  ASSERT_EQ(::symlink("/dev/urandom", device.c_str()), 0) << std::strerror(errno);
  auto fs = MakeNativeFileSystem(dir.path());
  // They exist (Report.dat as a device is no missing Report.dat): the open says what is wrong.
  EXPECT_TRUE(fs->FileExists(device));
  EXPECT_TRUE(fs->FileExists(fifo));

  // The link is expected in the message under its own name, not as the device it points to.
  for (const std::string& name : {device, std::string("/dev/zero"), fifo}) {
    SCOPED_TRACE(name);
    // Guards message and done, which the opener writes. The thread holds references to these
    // locals, so it must be joined before the iteration ends.
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
    std::string message;
    std::thread opener([&] {
      // Stays "opened" if the open wrongly succeeds, which then fails the comparison of messages
      // below.
      std::string what = "opened";
      try {
        fs->OpenReadShared(name);
      } catch (const FileOpenError& e) {
        what = e.what();
      }
      std::lock_guard<std::mutex> lock(mutex);
      message = what;
      done = true;
      done_changed.notify_one();
    });
    bool opened_alone;
    {
      std::unique_lock<std::mutex> lock(mutex);
      // The predicate also covers an opener that finished before the wait began. The result is the
      // value of done, so false means the open was still blocked after ten seconds.
      opened_alone = done_changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; });
    }
    // A blocked open returns once some process opens the FIFO for writing; do so to end it.
    const int writer = opened_alone || name != fifo ? -1 : ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    // Below this line message is read without the lock, which is sound only once the thread has
    // ended.
    opener.join();
    if (writer >= 0) ::close(writer);
    // A failed ASSERT leaves the test at once, so it has to follow the join: destroying a joinable
    // thread terminates the process.
    ASSERT_TRUE(opened_alone) << "the open waited for a writer";
    EXPECT_EQ(message, "Cannot open file \"" + name + "\". Not a regular file");
  }
}
#endif  // _WIN32

TEST(FileSystemTest, FileExistsOnlyForFiles) {
  ScratchDir dir;
  const std::string file = dir.Write("a/b.dat", "x");
  auto fs = MakeNativeFileSystem(dir.path());
  EXPECT_TRUE(fs->FileExists(file));
  EXPECT_FALSE(fs->FileExists(dir.path() + "/a"));
  EXPECT_FALSE(fs->FileExists(dir.path() + "/a/c.dat"));
  // An empty name is answered with false, not with an exception.
  EXPECT_FALSE(fs->FileExists(""));
}

#ifndef _WIN32
// A prefix laid out as Wine makes it: dosdevices/c: -> ../drive_c, d: -> another folder.
class NameMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.MakeDir("prefix/drive_c");
    dir_.MakeDir("prefix/dosdevices");
    dir_.MakeDir("elsewhere");
    // A relative link target is resolved from the folder holding the link, so "../drive_c" leads
    // from dosdevices to prefix/drive_c.
    std::filesystem::create_directory_symlink("../drive_c", prefix() + "/dosdevices/c:");
    std::filesystem::create_directory_symlink(dir_.path() + "/elsewhere",
                                              prefix() + "/dosdevices/d:");
    fs_ = MakeNativeFileSystem(prefix());
  }
  std::string prefix() const { return dir_.path() + "/prefix"; }
  ScratchDir dir_;
  std::shared_ptr<FileSystem> fs_;
};

TEST_F(NameMappingTest, MapsDrivesSeparatorsAndAbsolutePaths) {
  dir_.Write("prefix/drive_c/VELTRANO/data/SH/day.dat", "c");
  dir_.Write("elsewhere/V/day.dat", "d");
  // Mapped names keep the link, dosdevices/c:, and do not resolve it. The drive letter may have
  // either case, doubled separators shrink to one, a trailing one stays, and a POSIX absolute path
  // bypasses the drives.
  struct Case {
    std::string name, mapped;
  } cases[] = {
      {"C:\\VELTRANO\\data\\SH\\day.dat", prefix() + "/dosdevices/c:/VELTRANO/data/SH/day.dat"},
      {"c:\\VELTRANO\\data\\SH\\day.dat", prefix() + "/dosdevices/c:/VELTRANO/data/SH/day.dat"},
      {"C:\\VELTRANO\\\\data\\SH\\\\day.dat", prefix() + "/dosdevices/c:/VELTRANO/data/SH/day.dat"},
      {"D:\\V\\day.dat", prefix() + "/dosdevices/d:/V/day.dat"},
      {dir_.path() + "/elsewhere/V/day.dat", dir_.path() + "/elsewhere/V/day.dat"},
      {dir_.path() + "\\elsewhere\\V\\day.dat", dir_.path() + "/elsewhere/V/day.dat"},
      {"C:\\VELTRANO\\data\\SH\\", prefix() + "/dosdevices/c:/VELTRANO/data/SH/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs_->MapName(c.name), c.mapped);
  }
  // Opening shows that the mapped names lead to real files: 'c' was written under drive_c and 'd'
  // in the other folder.
  char byte = 0;
  fs_->OpenReadShared("C:\\VELTRANO\\\\data\\SH\\day.dat")->ReadExact(&byte, 1);
  EXPECT_EQ(byte, 'c');
  fs_->OpenReadShared("d:\\V\\day.dat")->ReadExact(&byte, 1);
  EXPECT_EQ(byte, 'd');
}

TEST(FileSystemTest, DriveCWithoutDosdevicesFallsBackToDriveC) {
  ScratchDir dir;
  dir.Write("drive_c/VELTRANO/x.dat", "x");
  auto fs = MakeNativeFileSystem(dir.path());
  EXPECT_EQ(fs->MapName("C:\\VELTRANO\\x.dat"), dir.path() + "/drive_c/VELTRANO/x.dat");
  EXPECT_TRUE(fs->FileExists("C:\\VELTRANO\\x.dat"));
  // Without dosdevices only C: has a folder to fall back to, so the same path on D: is not found.
  EXPECT_FALSE(fs->FileExists("D:\\VELTRANO\\x.dat"));
}

TEST_F(NameMappingTest, MatchesFoldersAndFilesWithoutRegardToCase) {
  dir_.Write("prefix/drive_c/Veltrano/Data/sh/DAY.DAT", "1");
  dir_.Write("prefix/drive_c/Veltrano/Data/sh/stkinfo60.dat", "2");
  // The expected names carry the spelling on disk, whatever case the caller used.
  const std::string base = prefix() + "/dosdevices/c:/Veltrano/Data/sh/";
  EXPECT_EQ(fs_->MapName("C:\\VELTRANO\\data\\SH\\day.dat"), base + "DAY.DAT");
  EXPECT_EQ(fs_->MapName("C:\\veltrano\\DATA\\Sh\\stkInfo60.dat"), base + "stkinfo60.dat");
  EXPECT_TRUE(fs_->FileExists("C:\\VELTRANO\\data\\SH\\Day.Dat"));
  char byte = 0;
  fs_->OpenReadShared("C:\\VELTRANO\\data\\SH\\stkInfo60.dat")->ReadExact(&byte, 1);
  EXPECT_EQ(byte, '2');
  // A part that matches nothing keeps its spelling, and so does everything after it.
  EXPECT_EQ(fs_->MapName("C:\\VELTRANO\\nodata\\SH\\day.dat"),
            prefix() + "/dosdevices/c:/Veltrano/nodata/SH/day.dat");
  EXPECT_FALSE(fs_->FileExists("C:\\VELTRANO\\data\\SZ\\day.dat"));
}

TEST_F(NameMappingTest, ExactNameWinsOverOtherCases) {
  // The three names are separate files only on a case-sensitive file system. The smallest in byte
  // order is written last, so picking the first one created would give 'a' and fail.
  dir_.Write("prefix/drive_c/V/Report.dat", "a");
  dir_.Write("prefix/drive_c/V/report.dat", "b");
  dir_.Write("prefix/drive_c/V/REPORT.DAT", "c");
  char byte = 0;
  fs_->OpenReadShared("C:\\V\\report.dat")->ReadExact(&byte, 1);
  EXPECT_EQ(byte, 'b');
  fs_->OpenReadShared("C:\\V\\REPORT.DAT")->ReadExact(&byte, 1);
  EXPECT_EQ(byte, 'c');
  // No exact name: the smallest of the matches in byte order, whatever the folder's order.
  fs_->OpenReadShared("C:\\V\\RePoRt.DaT")->ReadExact(&byte, 1);
  // Capitals sort before small letters: "REPORT.DAT" < "Report.dat" < "report.dat", so the match
  // is the file holding 'c'.
  EXPECT_EQ(byte, 'c');
}

#endif  // _WIN32

}  // namespace
}  // namespace vavazav::platform
