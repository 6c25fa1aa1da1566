// The Windows registry store over keys the test writes under HKEY_LOCAL_MACHINE\Software, in the
// 32-bit view (where the other application, a 32-bit program, has its keys) and the native one.

#ifdef _WIN32

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/win32.h"

#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/registry.h"
#include "platform/unicode.h"

namespace vavazav::platform {
namespace {

using ::testing::StrEq;
using ::testing::ThrowsMessage;
using ::testing::UnorderedElementsAre;

// Puts real keys and values into the registry with the Win32 calls, then reads them through
// sessions of MakeNativeRegistry and compares. The fixture creates one key per process in both
// views before a test and deletes it afterwards, so root_ ties setup, writing, reading and cleanup
// together. The Set helpers take the view as an argument, while a session is given none and
// settles on one at its first successful open. One test writes through reg.exe instead, so that
// the store is also checked against data the helpers did not produce.
constexpr REGSAM k32Bit = KEY_WOW64_32KEY;
constexpr REGSAM kNative = KEY_WOW64_64KEY;

// A fresh key Software\vavazav-test-<process> in both views, deleted at the end. Writing under
// HKEY_LOCAL_MACHINE needs an administrator on Windows (Wine grants it): skipped otherwise.
class WinRegistryTest : public ::testing::Test {
 protected:
  // The name is set before the first call that can fail, because TearDown runs even after a skip
  // or a failed assertion here and deletes by that name. The process id keeps two test programs
  // running at once out of each other's keys.
  void SetUp() override {
    root_ = "vavazav-test-" + std::to_string(::GetCurrentProcessId());
    for (REGSAM view : {k32Bit, kNative}) {
      HKEY key = nullptr;
      const LSTATUS rc = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide("Software\\" + root_).c_str(),
                                           0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr);
      // GTEST_SKIP returns from SetUp, and GoogleTest then does not run the test body.
      if (rc == ERROR_ACCESS_DENIED) GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable";
      ASSERT_EQ(rc, ERROR_SUCCESS);
      ::RegCloseKey(key);
    }
  }
  // Results of the deletes are ignored, since after a skipped SetUp there may be nothing to
  // delete. The tree is emptied first because RegDeleteKeyExW refuses a key that still has
  // subkeys. root_ must not be empty here, or the deletion would not be confined to the test's own
  // key.
  void TearDown() override {
    for (REGSAM view : {k32Bit, kNative}) {
      HKEY software = nullptr;
      if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &software) ==
          ERROR_SUCCESS) {
        ::RegDeleteTreeW(software, Wide(root_).c_str());
        ::RegDeleteKeyExW(software, Wide(root_).c_str(), view, 0);
        ::RegCloseKey(software);
      }
    }
  }

  // The path of `relative` below the test's key, as discovery would name it.
  std::string Path(const std::string& relative) const {
    // Without a leading backslash the path counts from the top only while the session has no key
    // open; with one open it would be relative to that key.
    std::string path = "Software\\" + root_;
    if (!relative.empty()) path.append("\\").append(relative);
    return path;
  }
  // The same from the top, whatever key is open.
  std::string AbsolutePath(const std::string& relative) const {
    return std::string("\\").append(Path(relative));
  }

  // Writes raw bytes with whatever type and size the caller names, unchecked, which lets tests
  // store values whose size does not fit their type. Missing parent keys are created on the way.
  // The ASSERT leaves this helper but not the test that called it.
  void Set(REGSAM view, const std::string& relative, const std::string& name, DWORD type,
           const void* data, size_t size) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(Path(relative)).c_str(), 0, nullptr, 0,
                                KEY_WRITE | view, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // An empty name together with null data means that just the key is wanted, as MakeKey uses it.
    // SetString with an empty text still writes, since its data pointer is not null.
    if (!name.empty() || data != nullptr) {
      EXPECT_EQ(::RegSetValueExW(key, Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data),
                                 static_cast<DWORD>(size)),
                ERROR_SUCCESS);
    }
    ::RegCloseKey(key);
  }
  void SetString(REGSAM view, const std::string& relative, const std::string& name,
                 const std::string& utf8) {
    const std::wstring text = Wide(utf8);
    // The size is in bytes and counts the terminator: "32" takes (2 + 1) * 2 = 6 bytes, an empty
    // text 2.
    Set(view, relative, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  }
  void SetDword(REGSAM view, const std::string& relative, const std::string& name, DWORD value) {
    Set(view, relative, name, REG_DWORD, &value, sizeof value);
  }
  void MakeKey(REGSAM view, const std::string& relative) {
    Set(view, relative, "", REG_NONE, nullptr, 0);
  }

  std::string root_;
};

TEST_F(WinRegistryTest, ReadsTheProductAndMarketKeysOfThe32BitView) {
  SetString(k32Bit, "VELTRANO", "InstPath", "C:\\证券\\VELTRANO");
  for (const char* market : {"SH", "SZ"}) {
    const std::string key = std::string("VELTRANO\\Market\\") + market;
    SetDword(k32Bit, key, "opentime1", 930);
    SetDword(k32Bit, key, "closetime1", 1130);
    SetDword(k32Bit, key, "opentime2", 1300);
    SetDword(k32Bit, key, "closetime2", 1500);
  }
  auto s = MakeNativeRegistry()->OpenSession();
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO")));
  // Written as InstPath: lookups ignore case, here for a value and below for the key "sz".
  EXPECT_EQ(s->ReadString("INSTPATH"), "C:\\证券\\VELTRANO");
  EXPECT_THAT(s->GetKeyNames(), UnorderedElementsAre("Market"));
  ASSERT_TRUE(s->OpenKey("Market"));  // relative, in the same view
  EXPECT_THAT(s->GetKeyNames(), UnorderedElementsAre("SH", "SZ"));
  ASSERT_TRUE(s->OpenKey("sz"));
  EXPECT_EQ(s->ReadInteger("Opentime2"), 1300);
  EXPECT_TRUE(s->ValueExists("closetime2"));
  EXPECT_FALSE(s->ValueExists("closetime3"));
  EXPECT_FALSE(s->OpenKey("Nothing"));  // fails and keeps the current key
  EXPECT_EQ(s->ReadInteger("closetime1"), 1130);
  s->CloseKey();
  EXPECT_FALSE(s->ValueExists("closetime1"));
}

TEST_F(WinRegistryTest, StringsOfEveryLengthAndWithoutTheirTerminator) {
  // 5000 characters take 10002 bytes with the terminator, so a reader with a small fixed buffer
  // would fail here.
  const std::string long_text(5000, 'x');
  SetString(k32Bit, "K", "long", long_text);
  SetString(k32Bit, "K", "empty", "");
  const std::wstring bare = L"C:\\V";
  // The size covers 4 characters, 8 bytes, and leaves out the terminator that SetString counts.
  Set(k32Bit, "K", "bare", REG_SZ, bare.data(), bare.size() * sizeof(wchar_t));
  const std::wstring expand = L"%SystemDrive%\\V";
  Set(k32Bit, "K", "expand", REG_EXPAND_SZ, expand.c_str(), (expand.size() + 1) * sizeof(wchar_t));
  auto s = MakeNativeRegistry()->OpenSession();
  ASSERT_TRUE(s->OpenKey(Path("K")));
  EXPECT_EQ(s->ReadString("long"), long_text);
  EXPECT_EQ(s->ReadString("empty"), "");
  EXPECT_TRUE(s->ValueExists("empty"));
  EXPECT_EQ(s->ReadString("bare"), "C:\\V");
  EXPECT_EQ(s->ReadString("expand"), "%SystemDrive%\\V");  // as stored, not expanded
  // A missing string reads as empty, the same as a stored empty one; ValueExists is what tells
  // them apart. A missing integer throws instead, as the next test shows.
  EXPECT_EQ(s->ReadString("absent"), "");
}

TEST_F(WinRegistryTest, WrongTypesAndAbsentIntegersNameTheValue) {
  SetDword(k32Bit, "K", "InstPath", 1);
  // The literal adds its own terminator, so the array is a, 0, b, 0, 0: five characters, 10 bytes,
  // with the double zero that ends a REG_MULTI_SZ.
  const wchar_t multi[] = L"a\0b\0";
  Set(k32Bit, "K", "multi", REG_MULTI_SZ, multi, sizeof multi);
  SetString(k32Bit, "K", "closetime1", "1130");
  const unsigned char bin[] = {1, 2, 3, 4};
  // Four bytes, the size of a DWORD, so the type alone must cause the rejection.
  Set(k32Bit, "K", "bin", REG_BINARY, bin, sizeof bin);
  // The reverse case: the type is right, but two bytes are too few for a DWORD.
  Set(k32Bit, "K", "short", REG_DWORD, bin, 2);
  const unsigned long long qword = 7;
  Set(k32Bit, "K", "qword", REG_QWORD, &qword, sizeof qword);
  auto s = MakeNativeRegistry()->OpenSession();
  ASSERT_TRUE(s->OpenKey(Path("K")));
  const struct {
    bool integer;
    const char* name;
    const char* message;
  } cases[] = {
      {false, "InstPath", "Invalid data type for 'InstPath'"},
      {false, "multi", "Invalid data type for 'multi'"},
      {true, "closetime1", "Invalid data type for 'closetime1'"},
      {true, "bin", "Invalid data type for 'bin'"},
      {true, "short", "Invalid data type for 'short'"},
      {true, "qword", "Invalid data type for 'qword'"},
      {true, "opentime1", "Failed to get data for 'opentime1'"},
  };
  // StrEq compares the whole message, so the wording and the spelling of the value's name are both
  // fixed by the table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.integer) {
      EXPECT_THAT([&] { s->ReadInteger(c.name); }, ThrowsMessage<RegistryError>(StrEq(c.message)));
    } else {
      EXPECT_THAT([&] { s->ReadString(c.name); }, ThrowsMessage<RegistryError>(StrEq(c.message)));
    }
  }
}

// Both views hold the product key with different values; other keys exist in one view only.
TEST_F(WinRegistryTest, TheFirstAbsoluteOpenDecidesTheViewOfTheSession) {
  SetString(k32Bit, "VELTRANO", "InstPath", "32");
  SetString(kNative, "VELTRANO", "InstPath", "64");
  MakeKey(k32Bit, "Only32");
  MakeKey(kNative, "Only64");
  auto store = MakeNativeRegistry();

  auto s = store->OpenSession();
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO")));
  // With the key present in both views, the 32-bit one wins.
  EXPECT_EQ(s->ReadString("InstPath"), "32");
  // VELTRANO is still open, so the leading backslash is needed to start from the top again.
  EXPECT_TRUE(s->OpenKey(AbsolutePath("Only32")));
  EXPECT_FALSE(s->OpenKey(AbsolutePath("Only64")));  // the session stays in the 32-bit view
  EXPECT_TRUE(s->OpenKey("\\Software\\Wow6432Node\\" + root_ + "\\Only32"));  // named explicitly

  auto t = store->OpenSession();
  EXPECT_FALSE(t->OpenKey(Path("Nowhere")));  // a failed open decides nothing
  // Found in the native view alone, so this open binds the session to that view. CloseKey does not
  // undo the choice: the next open of VELTRANO reads "64", although a new session would read "32".
  ASSERT_TRUE(t->OpenKey(Path("Only64")));
  t->CloseKey();
  ASSERT_TRUE(t->OpenKey(Path("VELTRANO")));
  EXPECT_EQ(t->ReadString("InstPath"), "64");
  t->CloseKey();
  EXPECT_FALSE(t->OpenKey(Path("Only32")));
}

// Runs a command line and returns its exit status (-1 when it does not start).
int RunCommand(const std::string& command_line) {
  // CreateProcessW may write into the command line it is given, so it needs a modifiable copy.
  std::wstring line = Wide(command_line);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
    return -1;
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  ::GetExitCodeProcess(process.hProcess, &status);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // An exit status of 0xFFFFFFFF also becomes -1, so that result does not prove that the program
  // failed to start. Callers compare with 0, which excludes both.
  return static_cast<int>(status);
}

// The keys as an installer or an administrator writes them with the system's reg tool.
TEST_F(WinRegistryTest, ReadsWhatTheRegToolWritesInThe32BitView) {
  // The quotes are added around this text at each use, so the second command can append \Market\SH
  // before closing them.
  const std::string key = "HKLM\\" + Path("VELTRANO");
  // /f overwrites without asking; a prompt could otherwise leave RunCommand waiting, as it has no
  // time limit. /reg:32 picks the view whatever the bitness of reg.exe.
  ASSERT_EQ(RunCommand("reg.exe add \"" + key +
                       "\" /v InstPath /t REG_SZ /d \"C:\\VELTRANO\" /reg:32 /f"),
            0);
  ASSERT_EQ(RunCommand("reg.exe add \"" + key +
                       "\\Market\\SH\" /v closetime2 /t REG_DWORD /d 1500 /reg:32 /f"),
            0);
  auto s = MakeNativeRegistry()->OpenSession();
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO")));
  EXPECT_EQ(s->ReadString("InstPath"), "C:\\VELTRANO");
  ASSERT_TRUE(s->OpenKey("Market\\SH"));
  EXPECT_EQ(s->ReadInteger("closetime2"), 1500);
  // The tool wrote the 32-bit view only: the native one has no product key.
  HKEY native = nullptr;
  EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(Path("VELTRANO")).c_str(), 0,
                            KEY_READ | kNative, &native),
            ERROR_SUCCESS);
  // Reached with an open key just when the expectation above has failed.
  if (native != nullptr) ::RegCloseKey(native);
}

}  // namespace
}  // namespace vavazav::platform

#endif  // _WIN32
