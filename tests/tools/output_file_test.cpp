#include "tools/export/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

std::unique_ptr<OutputFolder> OpenFolder(const std::string& path, bool durable = true) {
  std::string error;
  std::unique_ptr<OutputFolder> folder = OutputFolder::Open(path, durable, error);
  EXPECT_TRUE(folder) << error;
  return folder;
}

bool Write(const OutputFolder& folder, const std::string& name, const std::string& bytes,
           std::string& error) {
  OutputFolder::Staged file = folder.Stage(name, bytes, error);
  return file && folder.Name(file, name, error);
}

// Runs on every platform, durable or not: a file replaced whole, a folder at the final name
// failing without a temporary file left behind, a staged file never named leaving nothing.
TEST(OutputFileTest, ReplacesWholeAndLeavesNoTemporaryFile) {
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable);
    TempDir dir;
    const std::string out = dir.path() + "/new/out";
    std::unique_ptr<OutputFolder> folder = OpenFolder(out, durable);  // made with its parent
    ASSERT_TRUE(folder);
    std::string error;
    ASSERT_TRUE(Write(*folder, "SZ000001.csv", "first", error)) << error;
    ASSERT_TRUE(Write(*folder, "SZ000001.csv", "second", error)) << error;
    EXPECT_EQ(ReadFileBytes(out + "/SZ000001.csv"), "second");

    fs::create_directory(out + "/SZ000002.csv");
    EXPECT_FALSE(Write(*folder, "SZ000002.csv", "x", error));
    EXPECT_NE(error.find("cannot rename"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(out + "/SZ000002.csv"));
    {
      OutputFolder::Staged dropped = folder->Stage("SZ000003.csv", "never named", error);
      EXPECT_TRUE(dropped) << error;
    }
    EXPECT_EQ(NamesIn(out), (std::set<std::string>{"SZ000001.csv", "SZ000002.csv"}));
    EXPECT_TRUE(folder->Finish(error)) << error;
  }
  TempDir dir;
  WriteFileBytes(dir.path() + "/file", "x");
  std::string error;
  EXPECT_FALSE(OutputFolder::Open(dir.path() + "/file", true, error));
  EXPECT_NE(error.find("cannot create folder"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(dir.path() + "/file"), "x");
}

// A batch: every file named after all of them are settled; one that cannot take its name fails
// alone, an empty place (a failed staging) is passed over.
TEST(OutputFileTest, NamesABatchAndFailsOnlyTheFileThatCannotBeNamed) {
  for (const bool durable : {true, false}) {
    SCOPED_TRACE(durable);
    TempDir dir;
    std::unique_ptr<OutputFolder> folder = OpenFolder(dir.path(), durable);
    ASSERT_TRUE(folder);
    fs::create_directory(dir.path() + "/B.csv");
    const std::vector<std::string> names = {"A.csv", "B.csv", "C.csv", "D.csv"};
    std::vector<OutputFolder::Staged> files;
    std::string error;
    for (const std::string& name : names) files.push_back(folder->Stage(name, name, error));
    files[3] = OutputFolder::Staged();
    std::vector<OutputFolder::Naming> batch(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      batch[i].file = &files[i];
      batch[i].name = &names[i];
    }
    folder->NameAll(batch);
    EXPECT_TRUE(batch[0].named) << batch[0].error;
    EXPECT_FALSE(batch[1].named);
    EXPECT_NE(batch[1].error.find("cannot rename"), std::string::npos) << batch[1].error;
    EXPECT_TRUE(batch[2].named) << batch[2].error;
    EXPECT_FALSE(batch[3].named);
    EXPECT_EQ(NamesIn(dir.path()), (std::set<std::string>{"A.csv", "B.csv", "C.csv"}));
    EXPECT_EQ(ReadFileBytes(dir.path() + "/C.csv"), "C.csv");
  }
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
  std::unique_ptr<OutputFolder> folder = OpenFolder(out);
  ASSERT_TRUE(folder);
  std::string error;
  ASSERT_TRUE(Write(*folder, "SZ000001.csv", "data", error)) << error;
  EXPECT_EQ(ReadFileBytes(notes), "mine");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/SZ000001.csv")));
  EXPECT_EQ(ReadFileBytes(out + "/SZ000001.csv"), "data");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out + "/.SZ000001.csv.tmp")));
}

// The temporary names are the ones links are planted at: the first two names the file would be
// staged under lead to a file of someone else's (and, once staged in a file of its own, the
// name it is renamed over does too). The file gets the third name; nothing is written through
// a link, whether files are staged without a name or under temporary names.
TEST(OutputFileTest, NeverWritesThroughALinkAtTheTemporaryName) {
  for (const bool named_temporaries : {false, true}) {
    SCOPED_TRACE(named_temporaries ? "temporary names" : "files without a name where possible");
    TempDir dir;
    const std::string out = dir.path() + "/out";
    fs::create_directory(out);
    const std::string notes = dir.path() + "/notes";
    WriteFileBytes(notes, "mine");
    const std::vector<std::string> names = {".planted1", ".planted2", ".free"};
    for (size_t k = 0; k + 1 < names.size(); ++k) fs::create_symlink(notes, out + "/" + names[k]);
    fs::create_symlink(notes, out + "/SZ000001.csv");
    std::unique_ptr<OutputFolder> folder = OpenFolder(out);
    ASSERT_TRUE(folder);
    if (named_temporaries) folder->StageUnderTempNames();
    size_t next = 0;
    std::vector<std::string> asked;
    folder->SetTempNames([&](const std::string& name) {
      asked.push_back(name);
      return names[std::min(next++, names.size() - 1)];
    });
    std::string error;
    ASSERT_TRUE(Write(*folder, "SZ000001.csv", "data", error)) << error;
    EXPECT_EQ(ReadFileBytes(notes), "mine");
    EXPECT_EQ(ReadFileBytes(out + "/SZ000001.csv"), "data");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/SZ000001.csv")));
    // The source was asked, the planted names passed over and left as they were.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "SZ000001.csv");
    EXPECT_EQ(next, names.size());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out + "/.planted1")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(out + "/.planted2")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(out + "/.free")));
  }
}

// A link at the folder's own path is refused unless named as LINK/. (a trailing '/' alone does
// not count: shells add it when completing a name).
TEST(OutputFileTest, ALinkAsTheFolderIsFollowedOnlyWhenNamedSo) {
  TempDir dir;
  const std::string target = dir.path() + "/target";
  fs::create_directory(target);
  const std::string link = dir.path() + "/out";
  fs::create_directory_symlink(target, link);
  for (const std::string& refused : {link, link + "/", link + "//"}) {
    SCOPED_TRACE(refused);
    std::string error;
    EXPECT_FALSE(OutputFolder::Open(refused, true, error));
    EXPECT_NE(error.find("is a symbolic link"), std::string::npos) << error;
    EXPECT_NE(error.find(link + "/."), std::string::npos) << error;
  }
  std::unique_ptr<OutputFolder> folder = OpenFolder(link + "/.");
  ASSERT_TRUE(folder);
  std::string error;
  ASSERT_TRUE(Write(*folder, "SZ000001.csv", "data", error)) << error;
  EXPECT_EQ(ReadFileBytes(target + "/SZ000001.csv"), "data");
}

// The folder is the one opened: swapped for a link in the middle of the run, the files still go
// into it (where it was moved), none into the link's target.
TEST(OutputFileTest, AFolderSwappedForALinkChangesNothing) {
  TempDir dir;
  const std::string out = dir.path() + "/out";
  const std::string elsewhere = dir.path() + "/elsewhere";
  fs::create_directory(elsewhere);
  std::unique_ptr<OutputFolder> folder = OpenFolder(out);
  ASSERT_TRUE(folder);
  std::string error;
  OutputFolder::Staged staged = folder->Stage("SZ000001.csv", "one", error);
  ASSERT_TRUE(staged) << error;
  fs::rename(out, dir.path() + "/moved");
  fs::create_directory_symlink(elsewhere, out);
  ASSERT_TRUE(folder->Name(staged, "SZ000001.csv", error)) << error;
  ASSERT_TRUE(Write(*folder, "SZ000002.csv", "two", error)) << error;
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(NamesIn(dir.path() + "/moved"),
            (std::set<std::string>{"SZ000001.csv", "SZ000002.csv"}));
  EXPECT_EQ(ReadFileBytes(dir.path() + "/moved/SZ000002.csv"), "two");
}
#endif

}  // namespace
}  // namespace vavazav::tools
