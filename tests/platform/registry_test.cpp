/*
 * Feeds registry text to the parser and checks the result at two levels: through a session on the
 * parsed store, and on the key tree itself where limits and reading in pieces matter. The samples
 * are in Wine's format and in regedit's, as UTF-8, UTF-16 or code page text. Malformed text has to
 * end in a RegistryError that names the file and the line. The closing cases, built only outside
 * Windows, point WINEPREFIX at a scratch folder and check that the native store reads system.reg
 * at its first session and keeps what it read.
 */
#include "platform/registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/registry_parser.h"
#include "platform/text.h"
#include "platform/unicode.h"
#include "tests/platform/temp_files.h"

namespace vavazav::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// A system.reg as Wine 8 writes it after `wine reg add ... /reg:32`: the product's keys under
// Wow6432Node, and no section for the Market key, which only has subkeys.
constexpr const char kWineSystemReg[] =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to REGISTRY\\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Classes\\\\.txt] 1797945360\n"
    "#time=1db5e0c4f1a2b3c\n"
    "@=\"txtfile\"\n"
    "\"Content Type\"=\"text/plain\"\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\vek\\\\VELTRANO] 1797945362\n"
    "#time=1db5e0c4f1a2b3d\n"
    "\"InstPath\"=\"C:\\\\VELTRANO\"\n"
    "\"Version\"=dword:0000046a\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\vek\\\\VELTRANO\\\\Market\\\\SH] 1797945362\n"
    "#time=1db5e0c4f1a2b3e\n"
    "\"Closetime1\"=dword:0000046a\n"
    "\"closetime2\"=dword:000005dc\n"
    "\"opentime1\"=dword:000003a2\n"
    "\"opentime2\"=dword:00000514\n"
    "\n"
    "[Software\\\\Wow6432Node\\\\vek\\\\VELTRANO\\\\Market\\\\SZ] 1797945362\n"
    "#time=1db5e0c4f1a2b3f\n"
    "\"Closetime1\"=dword:0000046a\n";

std::unique_ptr<RegistrySession> SessionOver(const std::string& text,
                                             const std::string& name = "system.reg") {
  // The test keeps no pointer to the store, which it drops at the end of this statement; the
  // session has to stay usable without it.
  return ParseRegistryText(text, name)->OpenSession();
}

// Starts with the byte order mark FF FE and writes each unit low byte first: 中 (U+4E2D) becomes 2D
// 4E. A character beyond U+FFFF becomes two units.
std::string Utf16File(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : Utf8ToUtf16(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The reads of an installation discovery, in its order.
TEST(WineRegistryTest, ReadsTheProductKeysAsDiscoveryDoes) {
  auto s = SessionOver(kWineSystemReg);
  // The path leaves out Wow6432Node although the file has the key only there: the session finds it
  // through the 32-bit view.
  ASSERT_TRUE(s->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(s->ReadString("InstPath"), "C:\\VELTRANO");
  ASSERT_TRUE(s->OpenKey("Market"));  // exists only through its subkeys
  EXPECT_THAT(s->GetKeyNames(), ElementsAre("SH", "SZ"));
  s->CloseKey();
  ASSERT_TRUE(s->OpenKey("Software\\vek\\VELTRANO\\Market\\SH"));
  EXPECT_TRUE(s->ValueExists("Closetime1"));
  EXPECT_TRUE(s->ValueExists("Closetime2"));  // written as closetime2
  EXPECT_FALSE(s->ValueExists("Closetime3"));
  // The file writes dwords in hexadecimal: 0000046a is 4*256 + 6*16 + 10 = 1130. In the same way
  // 5dc is 1500, 3a2 is 930 and 514 is 1300.
  EXPECT_EQ(s->ReadInteger("closetime1"), 1130);
  EXPECT_EQ(s->ReadInteger("closetime2"), 1500);
  EXPECT_EQ(s->ReadInteger("opentime1"), 930);
  EXPECT_EQ(s->ReadInteger("OPENTIME2"), 1300);
  s->CloseKey();
  EXPECT_FALSE(s->OpenKey("Software\\vek\\VELTRANO\\Market\\HK"));
}

TEST(WineRegistryTest, SubkeysEnumerateSortedByLowerCaseFolding) {
  // Sections in file order sz2, SZ, _x, AA, SH, and SZ again in other case (the same key).
  auto s = SessionOver(
      "WINE REGISTRY Version 2\n"
      "[M\\\\sz2]\n\"a\"=\"1\"\n"
      "[M\\\\SZ]\n\"a\"=\"2\"\n"
      "[M\\\\_x]\n"
      "[M\\\\AA]\n"
      "[M\\\\SH]\n"
      "[m\\\\sz]\n\"b\"=\"3\"\n");
  // The two sections for SZ and sz are one key, listed once in the spelling that came first. With
  // upper-case folding _x would come last, because '_' is above 'Z' (0x5A).
  ASSERT_TRUE(s->OpenKey("M"));
  // '_' (0x5F) sorts before the lower-case letters, as with Wine's folding.
  EXPECT_THAT(s->GetKeyNames(), ElementsAre("_x", "AA", "SH", "SZ", "sz2"));
  ASSERT_TRUE(s->OpenKey("sz"));
  // Both sections contributed: a comes from the first and b from the later one, which adds to the
  // key and does not replace it.
  EXPECT_EQ(s->ReadString("a"), "2");
  EXPECT_EQ(s->ReadString("b"), "3");
}

TEST(WineRegistryTest, StringEscapes) {
  // The numeric escapes stop at a digit limit: \0061 is octal 006 followed by the character 1, and
  // \x4e2d5 is U+4E2D followed by 5. The pair d83d, de00 joins to 0x10000 + 0x3D*0x400 + 0x200 =
  // U+1F600, while a lone half becomes U+FFFD. An unknown escape such as \q keeps the character
  // and drops the backslash.
  const struct {
    const char* line;  // the value as written in the file
    // Some literals are split in two because a C++ hex escape takes every hex digit that follows:
    // "\x1b" and "e" written together would be one escape.
    std::string text;  // what ReadString gives
  } cases[] = {
      {"\"C:\\\\VELTRANO\\\\\"", "C:\\VELTRANO\\"},
      {"\"say \\\"hi\\\"\"", "say \"hi\""},
      {"\"a\\tb\\nc\\rd\\ee\"",
       "a\tb\nc\rd\x1b"
       "e"},
      {"\"\\a\\b\\f\\v\"", "\a\b\f\v"},
      {"\"\\101\\60\\0061\"",
       "A0\x06"
       "1"},                                               // octal: at most three digits
      {"\"\\x4e2d\\x6587\"", "\xE4\xB8\xAD\xE6\x96\x87"},  // 中文 as UTF-16 units
      {"\"\\x41g\\x4e2d5\"",
       "Ag\xE4\xB8\xAD"
       "5"},                                                         // one to four hex digits
      {"\"\\xd83d\\xde00\"", "\xF0\x9F\x98\x80"},                    // a surrogate pair
      {"\"\\xd83d\"", "\xEF\xBF\xBD"},                               // an unpaired surrogate
      {"\"\xE4\xB8\xAD\xE6\x96\x87\"", "\xE4\xB8\xAD\xE6\x96\x87"},  // raw UTF-8
      {"\"\\[x\\]\\q\"", "[x]q"},
      {"str(2):\"%SystemRoot%\\\\x\"", "%SystemRoot%\\x"},
      {"hex(2):43,00,3a,00,5c,00,00,00", "C:\\"},
      {"hex(1):2d,4e,87,65,00,00", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"\"\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Puts each line into a small file of its own, as the value v of key K, so an earlier case
    // cannot affect a later one.
    auto s = SessionOver(std::string("WINE REGISTRY Version 2\n[K]\n\"v\"=") + c.line + "\n");
    ASSERT_TRUE(s->OpenKey("K"));
    EXPECT_EQ(s->ReadString("v"), c.text);
  }
}

TEST(WineRegistryTest, KeyNamesUnescape) {
  auto s = SessionOver(
      "WINE REGISTRY Version 2\n"
      "[Software\\\\a\\[1\\]\\\\\\x4e2d] 1797945362\n"
      "\"v\"=\"x\"\n");
  ASSERT_TRUE(s->OpenKey("Software\\a[1]"));
  EXPECT_THAT(s->GetKeyNames(), ElementsAre("\xE4\xB8\xAD"));
  ASSERT_TRUE(s->OpenKey("\xE4\xB8\xAD"));
  EXPECT_EQ(s->ReadString("v"), "x");
}

TEST(WineRegistryTest, ValueTypes) {
  auto s = SessionOver(
      "WINE REGISTRY Version 2\n"
      "[K]\n"
      "\"sz\"=\"text\"\n"
      "\"expand\"=str(2):\"%TEMP%\"\n"
      "\"multi\"=str(7):\"a\\0b\\0\"\n"
      "\"dword\"=dword:ffffffff\n"
      "\"short\"=dword:1\n"
      "\"hex4\"=hex(4):2a,00,00,00\n"
      "\"hex4short\"=hex(4):2a,00\n"
      "\"bin\"=hex:01,02,\\\n"
      "  03,04\n"
      "\"qword\"=hex(b):01,00,00,00,00,00,00,00\n"
      "\"long\"=hex(2):43,00,3a,00,5c,00,56,00,\\\n"
      "  45,00,4c,00,\\\n"
      "  00,00\n"
      "\"after\"=dword:00000007\n");
  ASSERT_TRUE(s->OpenKey("K"));
  EXPECT_EQ(s->ReadString("sz"), "text");
  EXPECT_EQ(s->ReadString("expand"), "%TEMP%");
  // A dword is read as a signed 32-bit integer, so ffffffff comes back as -1.
  EXPECT_EQ(s->ReadInteger("dword"), -1);
  EXPECT_EQ(s->ReadInteger("short"), 1);
  // The bytes 2a 00 00 00, lowest first, are 42: the hex(4) form with four bytes is as good as
  // dword:.
  EXPECT_EQ(s->ReadInteger("hex4"), 42);
  // The data runs over three lines, joined where a line ends in a backslash. The terminator 00,00
  // at its end is not part of the text.
  EXPECT_EQ(s->ReadString("long"), "C:\\VEL");
  EXPECT_EQ(s->ReadInteger("after"), 7);  // continuation lines were taken by "long"
  // hex4short holds two bytes, too few for an integer, but it is stored and its name is found.
  for (const char* name : {"multi", "bin", "qword", "hex4short", "dword"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(s->ValueExists(name));
  }
}

// Both views hold the product key with different values; other keys exist in one view only.
// (The view rule itself is proven on both stores in registry_contract_test.cpp.)
constexpr const char kTwoViews[] =
    "WINE REGISTRY Version 2\n"
    "[Software\\\\Wow6432Node\\\\vek\\\\VELTRANO]\n\"InstPath\"=\"32\"\n"
    "[Software\\\\Wow6432Node\\\\Only32]\n"
    "[Software\\\\vek\\\\VELTRANO]\n\"InstPath\"=\"64\"\n"
    "[Software\\\\Only64]\n"
    "[System\\\\Setup]\n";

// Keys outside Software are the same in either view: they open whatever the session decided,
// and decide nothing themselves.
TEST(RegistryViewTest, PathsOutsideSoftwareOpenInEitherView) {
  auto s = SessionOver(kTwoViews);
  ASSERT_TRUE(s->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(s->ReadString("InstPath"), "32");
  // The session has settled in the 32-bit view by now; a key outside Software has no 32-bit
  // counterpart and opens all the same.
  EXPECT_TRUE(s->OpenKey("\\System\\Setup"));
  auto t = SessionOver(kTwoViews);
  // Opens without settling the view. If it chose the 32-bit one, Only64 could not be opened next.
  EXPECT_TRUE(t->OpenKey("System\\Setup"));
  EXPECT_TRUE(t->OpenKey("\\Software\\Only64"));  // still undecided: the native view serves
  // Opening Only64 has settled this session in the native view, so a key of the 32-bit view is out
  // of reach.
  EXPECT_FALSE(t->OpenKey("\\Software\\Only32"));
}

TEST(WineRegistryTest, AUsersFileHasNoMachineKeys) {
  // The second line makes the keys relative to a user's hive, so they are not machine keys and the
  // path is not found. The file is still valid: parsing it raises no error.
  auto s = SessionOver(
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n"
      "[Software\\\\vek\\\\VELTRANO]\n\"InstPath\"=\"C:\\\\V\"\n");
  EXPECT_FALSE(s->OpenKey("Software\\vek\\VELTRANO"));
  // The same key under a root that is written without REGISTRY but still names Machine is
  // accepted.
  auto other = SessionOver(
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\Machine\n"
      "[Software\\\\vek\\\\VELTRANO]\n\"InstPath\"=\"C:\\\\V\"\n");
  EXPECT_TRUE(other->OpenKey("Software\\vek\\VELTRANO"));
}

// 中文 in the installation path.
constexpr const char kChinese[] = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(RegeditRegistryTest, Utf16ExportWithOtherHivesAndDeletions) {
  const std::string text =
      std::string(
          "Windows Registry Editor Version 5.00\r\n"
          "\r\n"
          "[HKEY_CURRENT_USER\\Software\\vek\\VELTRANO]\r\n"
          "\"InstPath\"=\"C:\\\\user\"\r\n"
          "\r\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\vek\\VELTRANO]\r\n"
          "\"InstPath\"=\"C:\\\\") +
      kChinese +
      "\\\\VELTRANO\"\r\n"
      "\"Note\"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n"
      "\"Gone\"=-\r\n"
      "\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\vek\\Old]\r\n"
      "\r\n"
      "[hkey_local_machine\\SOFTWARE\\WOW6432Node\\vek\\VELTRANO\\Market\\SZ]\r\n"
      "\"Closetime1\"=dword:0000046a\r\n"
      "@=\"default\"\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINEX\\Software\\X]\r\n"
      "[HKEY_CLASSES_ROOT\\.dat]\r\n"
      "@=\"datfile\"\r\n";
  auto s = SessionOver(Utf16File(text), "export.reg");
  ASSERT_TRUE(s->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(s->ReadString("InstPath"), std::string("C:\\") + kChinese + "\\VELTRANO");
  EXPECT_EQ(s->ReadString("Note"), "%TEMP%");
  // A minus sign instead of data means deletion in a .reg file, and leaves no value behind.
  EXPECT_FALSE(s->ValueExists("Gone"));
  // A section that starts with a minus deletes a key, so it must not create one.
  EXPECT_FALSE(s->OpenKey("\\Software\\vek\\Old"));
  ASSERT_TRUE(s->OpenKey("Market"));
  EXPECT_THAT(s->GetKeyNames(), ElementsAre("SZ"));
  ASSERT_TRUE(s->OpenKey("SZ"));
  // Its section spells the hive in lower case: hive names match without regard to case.
  EXPECT_EQ(s->ReadInteger("closetime1"), 1130);
  EXPECT_EQ(s->ReadString(""), "default");
  s->CloseKey();
  // HKEY_LOCAL_MACHINEX only begins like the machine's hive and has to be left out, as are the
  // classes and current user sections.
  EXPECT_THAT(s->GetKeyNames(), ElementsAre("SOFTWARE"));  // nothing from the other hives
}

TEST(RegeditRegistryTest, Regedit4InTheCodePageAndInUtf8) {
  // 中文 in CP936 is D6 D0 CE C4.
  const std::string gbk =
      "REGEDIT4\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\vek\\VELTRANO]\n"
      "\"InstPath\"=\"D:\\\\\xD6\xD0\xCE\xC4\"\n"
      "\"Expand\"=hex(2):44,3a,5c,d6,d0,ce,c4,00\n";
  auto s = SessionOver(gbk, "gbk.reg");
  ASSERT_TRUE(s->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(s->ReadString("InstPath"), std::string("D:\\") + kChinese);
  EXPECT_EQ(s->ReadString("Expand"), std::string("D:\\") + kChinese);

  // The bytes EF BB BF are a UTF-8 byte order mark; the first line has to be recognized behind it.
  const std::string utf8 = std::string(
                               "\xEF\xBB\xBFREGEDIT4\n"
                               "[HKEY_LOCAL_MACHINE\\Software\\vek\\VELTRANO]\n"
                               "\"InstPath\"=\"D:\\\\") +
                           kChinese + "\"\n";
  auto t = SessionOver(utf8, "utf8.reg");
  ASSERT_TRUE(t->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(t->ReadString("InstPath"), std::string("D:\\") + kChinese);
}

TEST(MalformedRegistryTest, ErrorsNameTheFileAndLine) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "bad.reg:1: empty file, not a registry file"},
      {"REGEDIT5\n[K]\n", "bad.reg:1: not a registry file (unknown first line)"},
      {"WINE REGISTRY Version 2\n\"v\"=\"x\"\n", "bad.reg:2: value outside of a key"},
      {"WINE REGISTRY Version 2\n[K]\n\n\"v\"=\"x\n", "bad.reg:4: unterminated string"},
      {"WINE REGISTRY Version 2\n[K]\n\"v=\"x\"\n", "bad.reg:3: value without '='"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=\"x\" y\n",
       "bad.reg:3: unexpected text after the value"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=dword:12345678a\n", "bad.reg:3: bad dword value"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=dword:\n", "bad.reg:3: bad dword value"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=dword:-1\n", "bad.reg:3: bad dword value"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=hex:01,\\\n  02,zz\n", "bad.reg:4: bad hex byte"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=hex:123\n", "bad.reg:3: bad hex byte"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=hex(x):01\n", "bad.reg:3: bad value type"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=hex(2)01\n", "bad.reg:3: bad hex() value"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=str(2)\"x\"\n", "bad.reg:3: bad str() value"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=qword:1\n", "bad.reg:3: unknown value type"},
      {"WINE REGISTRY Version 2\n[K]\n\"v\"=\n", "bad.reg:3: unknown value type"},
      {"WINE REGISTRY Version 2\n[K\n", "bad.reg:2: key name without its closing ']'"},
      {"WINE REGISTRY Version 2\n[K\\]\n", "bad.reg:2: key name without its closing ']'"},
      {"WINE REGISTRY Version 2\n[] 0\n", "bad.reg:2: empty key name"},
      {"WINE REGISTRY Version 2\n[K]\nInstPath=x\n",
       "bad.reg:3: unexpected text, neither a key nor a value"},
      {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\K\r\n", "bad.reg:2: key name without its closing ']'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Parsing alone has to throw; no session is opened.
    EXPECT_THAT([&] { ParseRegistryText(c.text, "bad.reg"); },
                ThrowsMessage<RegistryError>(StrEq(c.message)));
  }
  EXPECT_THAT([] { ParseRegistryText(Utf16File("REGEDIT4\r\n\r\n\"v\"=\"x\"\r\n"), "u.reg"); },
              ThrowsMessage<RegistryError>(StrEq("u.reg:3: value outside of a key")));
}

// This parser reads files that other programs write: every cut and every damaged byte must end
// in a store or a RegistryError, never in a crash (the sanitizer build checks the memory side).
TEST(MalformedRegistryTest, CutOrDamagedFilesNeverCrash) {
  // The third sample packs escapes into a key name, a value name and a string, and ends on a
  // continuation that has no line after it.
  std::vector<std::string> samples = {
      kWineSystemReg, kTwoViews,
      "WINE REGISTRY Version 2\n[K\\\\\\[x\\]]\n\"a\\x4e2d\\101\"=str(7):\"a\\0\\\"b\\\\\"\n"
      "\"h\"=hex(2):41,00,\\\n 42,00,\\\n",
      Utf16File("Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
                "\"v\"=hex:01,02,\\\r\n  03\r\n@=dword:00000001\r\n[-HKEY_LOCAL_MACHINE\\B]\r\n")};
  // A fixed seed gives the same damaged files in every run, so a failure can be repeated.
  std::mt19937 random(20261222);
  size_t parsed = 0;
  for (const std::string& sample : samples) {
    std::vector<std::string> variants;
    // Both ends are included: n = 0 gives the empty file and n = size the whole sample.
    for (size_t n = 0; n <= sample.size(); ++n) variants.push_back(sample.substr(0, n));
    for (int k = 0; k < 300; ++k) {
      std::string damaged = sample;
      for (int flips = 0; flips < 3; ++flips) {
        damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
      }
      variants.push_back(damaged);
    }
    for (const std::string& v : variants) {
      // Only RegistryError is an accepted failure; an exception of another type leaves the loop
      // and fails the test.
      try {
        auto s = ParseRegistryText(v, "x.reg")->OpenSession();
        ++parsed;
        for (const std::string& name : s->GetKeyNames()) {
          if (s->OpenKey(name)) s->GetKeyNames();
          // Back to the top, because the next name was listed there and would otherwise be looked
          // up below the key just opened.
          s->CloseKey();
        }
      } catch (const RegistryError&) {
      }
    }
  }
  // Shows that some variants got as far as a session; if all were refused at parsing, the walk
  // over the keys would have tested nothing.
  EXPECT_GT(parsed, 0u);
}

TEST(RegistryFileTest, LoadsAFileAndReportsAMissingOne) {
  vavazav::test::ScratchDir dir;
  const std::string path = dir.Write("system.reg", kWineSystemReg);
  auto s = LoadRegistryFile(path)->OpenSession();
  ASSERT_TRUE(s->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(s->ReadString("InstPath"), "C:\\VELTRANO");
  // A file that cannot be opened is a different error from one with bad content, which gives a
  // RegistryError with the path and line below.
  EXPECT_THROW(LoadRegistryFile(dir.path() + "/none.reg"), FileOpenError);
  dir.Write("bad.reg", "WINE REGISTRY Version 2\n[K]\n\"v\"\n");
  EXPECT_THAT([&] { LoadRegistryFile(dir.path() + "/bad.reg"); },
              ThrowsMessage<RegistryError>(StrEq(dir.path() + "/bad.reg:3: value without '='")));
}

// A file over the limit is refused from its size, before anything is read (the file is sparse).
TEST(RegistryFileTest, AFileOverTheSizeLimitIsRefusedBeforeItIsRead) {
  vavazav::test::ScratchDir dir;
  const std::string path = dir.Write("huge.reg", "WINE REGISTRY Version 2\n");
  // One byte over the limit of 256 * 1024 * 1024 = 268435456. The file still begins with a good
  // first line, so only its size can be the reason for the refusal.
  std::filesystem::resize_file(vavazav::test::PathFromUtf8(path), kMaxRegistryFileSize + 1);
  EXPECT_THAT([&] { LoadRegistryFile(path); },
              ThrowsMessage<RegistryError>(StrEq(
                  path + ": too large for a registry file (268435457 bytes, at most 268435456)")));
}

// A file under the size limit can still hold millions of one-line keys, each a node of the
// tree: the keys and values a real registry holds bound them, and the error says the limit.
TEST(RegistryFileTest, MoreKeysOrValuesThanARegistryHoldsAreRefused) {
  // Checks the default limits themselves; the cases below pass small ones so that a few lines are
  // enough to go over.
  EXPECT_EQ(RegistryLimits{}.keys, 200000u);
  EXPECT_EQ(RegistryLimits{}.values, 400000u);
  const RegistryLimits limits{3, 4};
  const std::string two_keys = "WINE REGISTRY Version 2\n[a\\\\b]\n[a]\n\"v\"=\"\"\n";
  EXPECT_NO_THROW(ParseRegistryTree(two_keys, "ok.reg", limits));
  EXPECT_THAT([&] { ParseRegistryTree(two_keys + "[c\\\\d]\n", "keys.reg", limits); },
              ThrowsMessage<RegistryError>(
                  StrEq("keys.reg:5: more than 3 keys, more than a registry file holds")));
  EXPECT_THAT(
      [&] {
        ParseRegistryTree(two_keys + "\"w\"=\"\"\n\"v\"=\"\"\n\"x\"=dword:1\n\"y\"=\"\"\n",
                          "values.reg", limits);
      },
      ThrowsMessage<RegistryError>(
          StrEq("values.reg:8: more than 4 values, more than a registry file holds")));
}

// A file in memory that counts the bytes read from it.
class CountingStream : public FileStream {
 public:
  explicit CountingStream(std::string bytes)
      : FileStream("counted.reg"), bytes_(std::move(bytes)) {}
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  size_t read() const { return read_; }

 protected:
  size_t ReadAt(int64_t offset, void* buffer, size_t count) override {
    // Clamps the position to the end, so a read beyond it returns 0 bytes: with 10 bytes, offset 8
    // and count 5 give 2, and offset 12 gives none. The offset must not be negative.
    const auto at = static_cast<size_t>(std::min<int64_t>(offset, Size()));
    const size_t n = std::min(count, bytes_.size() - at);
    std::copy_n(bytes_.data() + at, n, static_cast<char*>(buffer));
    read_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t read_ = 0;
};

// The file is read in pieces of a megabyte and parsed as they come: lines across the pieces'
// borders are whole, in every encoding; an 8-bit file whose first non-ASCII line was valid UTF-8
// is read again in the code page, as a file read whole is decided; a file past the limits is
// not read past the piece where it passes them; a line longer than any registry's is refused.
TEST(RegistryFileTest, ReadInPiecesAsIfReadWhole) {
  // One and a half megabytes, so this value's line has to be put together from at least two
  // pieces.
  const std::string long_text(1536 * 1024, 'L');  // longer than a piece
  const std::string filler = [] {
    std::string lines;
    // Fills 2.5 megabytes (5 * 2^19 bytes) with lines whose lengths change from one to the next,
    // so the borders between pieces do not fall at a regular place in a line.
    for (int i = 0; lines.size() < (size_t{5} << 19); ++i) {
      lines += "\"f" + std::to_string(i) + "\"=\"" + std::string(static_cast<size_t>(i % 97), 'x') +
               "\"\n";
    }
    return lines;
  }();
  // 中 in UTF-8 is E4 B8 AD, which CP936 reads as two other characters.
  const std::string early_utf8 = "\xE4\xB8\xAD";
  // In the second case only the last line holds bytes that are not valid UTF-8. By then the early
  // value has been read as UTF-8, and it has to come out as CP936 after all, hence the different
  // expectation.
  const struct {
    const char* what;
    std::string bytes;
    std::string early;  // the value "early" as read
  } cases[] = {
      {"UTF-8",
       "WINE REGISTRY Version 2\n[Software\\\\vek\\\\VELTRANO]\n\"early\"=\"" + early_utf8 +
           "\"\n" + filler + "\"long\"=\"" + long_text + "\"\n" + filler +
           "\"InstPath\"=\"C:\\\\VELTRANO\"\n",
       early_utf8},
      {"code page, its first non-ASCII line valid UTF-8",
       "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\vek\\VELTRANO]\n\"early\"=\"" + early_utf8 +
           "\"\n" + filler + "\"long\"=\"" + long_text + "\"\n" + filler +
           "\"InstPath\"=\"C:\\\\VELTRANO\"\n\"late\"=\"\xD6\xD0\xCE\xC4\"\n",
       Cp936ToUtf8(early_utf8)},
      {"UTF-16LE",
       Utf16File("Windows Registry Editor Version 5.00\r\n[HKEY_LOCAL_MACHINE\\Software"
                 "\\vek\\VELTRANO]\r\n\"early\"=\"" +
                 early_utf8 + "\"\r\n" + filler + "\"long\"=\"" + long_text + "\"\r\n" + filler +
                 "\"InstPath\"=\"C:\\\\VELTRANO\"\r\n"),
       early_utf8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CountingStream stream(c.bytes);
    std::shared_ptr<const RegKey> tree = ReadRegistryTree(stream, "pieces.reg");
    const RegKey* key = FindKey(tree.get(), {"Software", "vek", "VELTRANO"});
    ASSERT_NE(key, nullptr);
    ASSERT_NE(key->Value("long"), nullptr);
    EXPECT_EQ(key->Value("long")->data, long_text);
    EXPECT_EQ(key->Value("early")->data, c.early);
    EXPECT_EQ(key->Value("InstPath")->data, "C:\\VELTRANO");
    // The count has to match a parse of the same bytes in one go, so no line was lost or cut in
    // two at a border.
    EXPECT_EQ(key->values.size(), ParseRegistryTree(c.bytes, "whole.reg")
                                      ->Child("Software")
                                      ->Child("vek")
                                      ->Child("VELTRANO")
                                      ->values.size());
  }

  std::string many_keys = "WINE REGISTRY Version 2\n";
  for (int i = 0; many_keys.size() < (size_t{8} << 20); ++i) {
    many_keys += "[k" + std::to_string(i) + "]\n";
  }
  CountingStream stream(many_keys);
  EXPECT_THAT(
      [&] {
        ReadRegistryTree(stream, "keys.reg", RegistryLimits{1000, 1000});
      },
      ThrowsMessage<RegistryError>(
          StrEq("keys.reg:1002: more than 1000 keys, more than a registry file holds")));
  // Those 1002 lines take only some kilobytes of the 8 megabytes, so the reader must stop within
  // the first piece.
  EXPECT_LE(stream.read(), size_t{1} << 20);

  // The text alone is one byte over 16 megabytes (16777216), and the value's name and quotes come
  // on top.
  CountingStream one_line("WINE REGISTRY Version 2\n[k]\n\"v\"=\"" +
                          std::string((size_t{16} << 20) + 1, 'x') + "\"\n");
  EXPECT_THAT([&] { ReadRegistryTree(one_line, "line.reg"); },
              ThrowsMessage<RegistryError>(StrEq(
                  "line.reg:3: a line of more than 16777216 bytes, longer than a registry file "
                  "holds")));
}

TEST(RegistryFileTest, EmptyStoreOpensNothing) {
  // No key can be opened here, so the reads below run with none open and give empty results
  // instead of errors.
  auto s = MakeEmptyRegistry()->OpenSession();
  EXPECT_FALSE(s->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_THAT(s->GetKeyNames(), IsEmpty());
  EXPECT_EQ(s->ReadString("InstPath"), "");
}

#ifndef _WIN32
// The POSIX store reads a Wine prefix's system.reg; on Windows the registry itself serves.

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    // Tells a variable that was unset from one that was empty, so the destructor removes the first
    // and restores the second.
    had_ = old != nullptr;
    // Copied before the variable is changed, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    if (had_) old_ = old;
    // A null value means that the variable is to be absent during the object's life, not empty.
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

TEST(NativeRegistryTest, ReadsThePrefixsSystemRegAtTheFirstSession) {
  vavazav::test::ScratchDir dir;
  ScopedEnv prefix("WINEPREFIX", dir.path().c_str());
  EXPECT_EQ(DefaultWinePrefix(), dir.path());
  // Made while the folder has no system.reg; a store that read the file here would find no keys
  // later.
  auto store = MakeNativeRegistry();  // nothing read yet
  dir.Write("system.reg", kWineSystemReg);
  auto s = store->OpenSession();
  ASSERT_TRUE(s->OpenKey("Software\\vek\\VELTRANO"));
  EXPECT_EQ(s->ReadString("InstPath"), "C:\\VELTRANO");
  // Read once: a later change of the file is not seen by this store.
  dir.Write("system.reg", "WINE REGISTRY Version 2\n");
  // The file now has only its header, so the key can only come from what the store read for its
  // first session.
  EXPECT_TRUE(store->OpenSession()->OpenKey("Software\\vek\\VELTRANO"));
}

TEST(NativeRegistryTest, NothingIsReadBeforeTheFirstSession) {
  vavazav::test::ScratchDir dir;
  ScopedEnv prefix("WINEPREFIX", dir.path().c_str());
  // Content the parser refuses, so reading it too early would show as an exception from one of the
  // two calls below.
  dir.Write("system.reg", "not a registry\n");
  std::shared_ptr<RegistryStore> store;
  ASSERT_NO_THROW(store = MakeNativeRegistry());
  ASSERT_NO_THROW(NativeEnvironment());
  EXPECT_THAT([&] { store->OpenSession(); },
              ThrowsMessage<RegistryError>(
                  StrEq(dir.path() + "/system.reg:1: not a registry file (unknown first line)")));
}

TEST(NativeRegistryTest, NoPrefixMeansNoInstallation) {
  vavazav::test::ScratchDir dir;
  ScopedEnv prefix("WINEPREFIX", (dir.path() + "/missing").c_str());
  // A prefix folder that does not exist gives an empty registry, whereas LoadRegistryFile throws
  // for a missing file.
  auto s = MakeNativeRegistry()->OpenSession();
  EXPECT_FALSE(s->OpenKey("Software\\vek\\VELTRANO"));
}

TEST(NativeRegistryTest, DefaultPrefixIsInTheHomeFolder) {
  ScopedEnv prefix("WINEPREFIX", nullptr);
  ScopedEnv home("HOME", "/home/someone");
  EXPECT_EQ(DefaultWinePrefix(), "/home/someone/.wine");
  // An empty WINEPREFIX counts as unset; taken literally it would give an empty folder name.
  ScopedEnv empty("WINEPREFIX", "");
  EXPECT_EQ(DefaultWinePrefix(), "/home/someone/.wine");
}

#endif  // _WIN32

}  // namespace
}  // namespace vavazav::platform
