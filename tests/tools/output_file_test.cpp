#include "tools/export/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/installation.h"

namespace vavazav::tools {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Runs on every platform: a file replaced whole, a folder at the final name failing without a
// temporary file left behind.
TEST(OutputFileTest, ReplacesWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(dir.path(), "SZ000001.csv", "first", error)) << error;
  ASSERT_TRUE(WriteFileAtomically(dir.path(), "SZ000001.csv", "second", error)) << error;
  EXPECT_EQ(ReadFileBytes(dir.path() + "/SZ000001.csv"), "second");

  fs::create_directory(dir.path() + "/SZ000002.csv");
  EXPECT_FALSE(WriteFileAtomically(dir.path(), "SZ000002.csv", "x", error));
  EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(dir.path() + "/SZ000002.csv"));
  EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"SZ000001.csv", "SZ000002.csv"}));

  EXPECT_FALSE(WriteFileAtomically(dir.path() + "/missing", "SZ000003.csv", "x", error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

#ifndef _WIN32
// Symbolic links need privileges on Windows; there CREATE_NEW refuses any existing name.
TEST(OutputFileTest, NeverWritesThroughALink) {
  TempDir dir;
  const std::string out = dir.path() + "/out";
  fs::create_directory(out);
  const std::string notes = dir.path() + "/notes";
  WriteFileBytes(notes, "mine");
  fs::create_symlink(notes, out + "/.SZ000001.csv.tmp");
  fs::create_symlink(notes, out + "/SZ000001.csv");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(out, "SZ000001.csv", "data", error)) << error;
  EXPECT_EQ(ReadFileBytes(notes), "mine");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/SZ000001.csv")));
  EXPECT_EQ(ReadFileBytes(out + "/SZ000001.csv"), "data");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out + "/.SZ000001.csv.tmp")));
}
#endif

}  // namespace
}  // namespace vavazav::tools
