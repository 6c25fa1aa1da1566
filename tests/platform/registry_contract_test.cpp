// The contract both registry stores keep, proven on each: the store over a .reg text file and,
// where it runs (the Windows build, under Wine too), the Win32 registry. Each case writes its
// keys below Software\vavazav-test-<process> in the 32-bit view (where the other application, a
// 32-bit program, has its keys) or in the native one, then reads them through a session.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/registry.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include <unistd.h>
#endif

namespace vavazav::platform {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
using ::testing::UnorderedElementsAre;

// The numbers the registry itself gives its value types (REG_SZ is 1, REG_QWORD is 11), spelled
// out because the raw-value cases also build where the Windows headers are not included.
constexpr uint32_t kSz = 1;
constexpr uint32_t kExpandSz = 2;
constexpr uint32_t kBinary = 3;
constexpr uint32_t kDword = 4;
constexpr uint32_t kMultiSz = 7;
constexpr uint32_t kQword = 11;

// The view a key is written to. The text store turns k32Bit into a Wow6432Node path component, the
// Win32 one into the KEY_WOW64_32KEY access flag.
enum class View { k32Bit, kNative };

// Goes into the name of the test's root key, so that test processes running side by side do not
// write to or delete each other's keys in the real registry.
int ProcessId() {
#ifdef _WIN32
  return static_cast<int>(::GetCurrentProcessId());
#else
  return static_cast<int>(::getpid());
#endif
}

// The bytes of a registry string, low byte first: 'V' (0x56) gives 56 00. Each wchar_t gives
// exactly two bytes, so the text has to stay within U+FFFF where wchar_t is wider. No terminator
// is added; a caller that wants one passes it in `text`.
std::string Utf16Le(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

// Where a case writes its keys, and the store that reads them.
class Backend {
 public:
  // The fixture deletes its backend through this base, and the Win32 backend removes its registry
  // keys in its destructor.
  virtual ~Backend() = default;
  // False when the keys cannot be written here (the case is skipped).
  virtual bool Prepare(const std::string& root) = 0;
  // A value of `type` with these raw bytes in key `relative` (below the test's key); an empty
  // name is the key's default value. A null `bytes` only makes the key.
  virtual void Set(View view, const std::string& relative, const std::string& name, uint32_t type,
                   const std::string* bytes) = 0;
  // A REG_SZ with its terminator, as installers write strings.
  virtual void SetString(View view, const std::string& relative, const std::string& name,
                         const std::string& utf8) = 0;
  // Called after the keys are written: the text backend renders its sections at this call, so a
  // key set later is not in the store it returned.
  virtual std::shared_ptr<RegistryStore> Store() = 0;
};

// A system.reg as Wine writes it: one section per key that has values, every other key made
// by its descendants.
class TextBackend : public Backend {
 public:
  bool Prepare(const std::string& root) override {
    root_ = root;
    // Section builds its paths from root_, so root_ is set first. The null `bytes` makes the bare
    // root key in both views, as the Win32 backend does.
    for (View view : {View::k32Bit, View::kNative}) Set(view, "", "", 0, nullptr);
    return true;
  }
  void Set(View view, const std::string& relative, const std::string& name, uint32_t type,
           const std::string* bytes) override {
    // Comes before the null check because looking the section up is what creates the key; a null
    // `bytes` then leaves it without a new value.
    std::string& lines = Section(view, relative);
    if (bytes == nullptr) return;
    // Writing the type as a number allows data that the plain forms cannot express, such as a
    // dword of two bytes: type 4 with 2a 00 gives hex(4):2a,00, and type 11 gives the prefix
    // hex(b):.
    std::string data = "hex(" + Hex(type) + "):";
    for (size_t i = 0; i < bytes->size(); ++i) {
      char byte[4];
      // The cast to unsigned char keeps a byte such as 0xD6 from being sign-extended and printed
      // as ffffffd6, which would not fit the two digits and terminator that the buffer is for.
      std::snprintf(byte, sizeof byte, "%02x", static_cast<unsigned char>((*bytes)[i]));
      if (i > 0) data += ',';
      data += byte;
    }
    lines += ValueName(name) + "=" + data + "\n";
  }
  void SetString(View view, const std::string& relative, const std::string& name,
                 const std::string& utf8) override {
    // Non-ASCII text stays raw UTF-8 in the quoted string; only backslashes and quotes are
    // escaped.
    Section(view, relative) += ValueName(name) + "=\"" + Escape(utf8) + "\"\n";
  }
  std::shared_ptr<RegistryStore> Store() override {
    // The second line says that the keys belong to the machine's hive; without a machine root
    // there, a session would find none of them.
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n";
    // Walks order_ rather than the map, so the sections appear in the order in which they were
    // first used. The 0 stands where Wine writes a key's modification time.
    for (const std::string& path : order_) text += "\n[" + Escape(path) + "] 0\n" + sections_[path];
    return ParseRegistryText(text, "system.reg");
  }

 private:
  std::string& Section(View view, const std::string& relative) {
    // For the 32-bit view and `relative` VELTRANO this gives Software\Wow6432Node\<root>\VELTRANO;
    // the native view leaves the middle part out. The path is kept unescaped here, and Store
    // escapes it.
    std::string path = std::string("Software\\") + (view == View::k32Bit ? "Wow6432Node\\" : "") +
                       root_ + (relative.empty() ? "" : "\\" + relative);
    // The check has to come before operator[], which inserts the path: the other way round no path
    // would count as new, order_ would stay empty and Store would write no sections.
    if (sections_.find(path) == sections_.end()) order_.push_back(path);
    return sections_[path];
  }
  static std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(v));
    return text;
  }
  // Puts a backslash before each backslash and quote: C:\V becomes C:\\V. Serves key paths, value
  // names and string data alike.
  static std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    return out;
  }
  static std::string ValueName(const std::string& name) {
    // The file format writes the default value as a bare @, without quotes.
    if (name.empty()) return "@";
    std::string quoted = "\"";
    quoted.append(Escape(name)).append("\"");
    return quoted;
  }

  std::string root_;
  std::vector<std::string> order_;
  std::map<std::string, std::string> sections_;
};

#ifdef _WIN32
// The keys under HKEY_LOCAL_MACHINE itself, deleted at the end. Writing there needs an
// administrator on Windows (Wine grants it).
class Win32Backend : public Backend {
 public:
  ~Win32Backend() override {
    // Without a root nothing was created. An empty name must not reach the delete calls below,
    // which work on the Software key itself.
    if (root_.empty()) return;
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY software = nullptr;
      if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &software) ==
          ERROR_SUCCESS) {
        ::RegDeleteTreeW(software, Wide(root_).c_str());
        ::RegDeleteKeyExW(software, Wide(root_).c_str(), view, 0);
        ::RegCloseKey(software);
      }
    }
  }
  bool Prepare(const std::string& root) override {
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
      HKEY key = nullptr;
      const LSTATUS rc = ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide("Software\\" + root).c_str(), 0,
                                           nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr);
      if (rc != ERROR_SUCCESS) return false;
      ::RegCloseKey(key);
      // Set as soon as the first view has its key, so that when the second creation fails the
      // destructor still deletes the first.
      root_ = root;
    }
    return true;
  }
  void Set(View view, const std::string& relative, const std::string& name, uint32_t type,
           const std::string* bytes) override {
    HKEY key = nullptr;
    const std::string path = "Software\\" + root_ + (relative.empty() ? "" : "\\" + relative);
    // Creates missing parent keys and opens a key that exists already. A failed assertion here
    // returns from Set only; the calling test is marked as failed but goes on.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, nullptr, 0,
                                KEY_WRITE | Flag(view), nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (bytes != nullptr) {
      EXPECT_EQ(::RegSetValueExW(key, Wide(name).c_str(), 0, type,
                                 reinterpret_cast<const BYTE*>(bytes->data()),
                                 static_cast<DWORD>(bytes->size())),
                ERROR_SUCCESS);
    }
    ::RegCloseKey(key);
  }
  void SetString(View view, const std::string& relative, const std::string& name,
                 const std::string& utf8) override {
    // The terminator is part of the string before conversion and so part of the stored size: "V"
    // is stored as the four bytes 56 00 00 00.
    const std::string bytes = Utf16Le(Wide(utf8) + L'\0');
    Set(view, relative, name, REG_SZ, &bytes);
  }
  std::shared_ptr<RegistryStore> Store() override { return MakeNativeRegistry(); }

 private:
  static REGSAM Flag(View view) { return view == View::k32Bit ? KEY_WOW64_32KEY : KEY_WOW64_64KEY; }

  std::string root_;
};
#endif

// The parameter of the suites. Both names exist on every platform, but kWin32 is only instantiated
// in the Windows build.
enum class StoreKind { kText, kWin32 };

// Gives each case a backend of its own. A case writes keys through the helpers and then asks for a
// Session; the store is made at the first request and kept, so with the text backend later writes
// would not be seen.
class RegistryContractTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    root_ = "vavazav-test-" + std::to_string(ProcessId());
#ifdef _WIN32
    if (GetParam() == StoreKind::kWin32) backend_ = std::make_unique<Win32Backend>();
#endif
    // Also the fallback for any parameter when the Win32 backend is not compiled in.
    if (!backend_) backend_ = std::make_unique<TextBackend>();
    // GTEST_SKIP returns from this SetUp and keeps the test body from running, but a derived SetUp
    // that called this one carries on unless it checks.
    if (!backend_->Prepare(root_)) GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable";
  }

  // The path of `relative` below the test's key, as discovery would name it.
  std::string Path(const std::string& relative) const {
    // Never names Wow6432Node, whichever view the key was written to: choosing the view is the
    // session's part of the contract.
    std::string path = "Software\\" + root_;
    if (!relative.empty()) path.append("\\").append(relative);
    return path;
  }
  // The same from the top, whatever key is open.
  std::string AbsolutePath(const std::string& relative) const {
    return std::string("\\").append(Path(relative));
  }

  void SetString(View view, const std::string& relative, const std::string& name,
                 const std::string& utf8) {
    backend_->SetString(view, relative, name, utf8);
  }
  void SetDword(View view, const std::string& relative, const std::string& name, uint32_t value) {
    std::string bytes;
    // Lowest byte first, as a REG_DWORD is stored: 1130 is 0x46A and becomes 6A 04 00 00.
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    backend_->Set(view, relative, name, kDword, &bytes);
  }
  void SetRaw(View view, const std::string& relative, const std::string& name, uint32_t type,
              const std::string& bytes) {
    backend_->Set(view, relative, name, type, &bytes);
  }
  void MakeKey(View view, const std::string& relative) {
    backend_->Set(view, relative, "", 0, nullptr);
  }
  // A new session over the same store at each call; the choice of view belongs to the session, so
  // it starts undecided again.
  std::unique_ptr<RegistrySession> Session() { return Store()->OpenSession(); }
  std::shared_ptr<RegistryStore> Store() {
    if (!store_) store_ = backend_->Store();
    return store_;
  }

  std::string root_;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<RegistryStore> store_;
};

constexpr View k32 = View::k32Bit;
constexpr View k64 = View::kNative;

// The reads of an installation discovery, in its order.
TEST_P(RegistryContractTest, ReadsTheProductAndMarketKeysAsDiscoveryDoes) {
  SetString(k32, "VELTRANO", "InstPath", "C:\\证券\\VELTRANO");
  SetDword(k32, "VELTRANO", "Version", 1130);
  for (const char* market : {"SH", "SZ"}) {
    const std::string key = std::string("VELTRANO\\Market\\") + market;
    SetDword(k32, key, "opentime1", 930);
    SetDword(k32, key, "Closetime1", 1130);
    SetDword(k32, key, "opentime2", 1300);
    SetDword(k32, key, "closetime2", 1500);
  }
  auto s = Session();
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO")));
  EXPECT_EQ(s->ReadString("INSTPATH"), "C:\\证券\\VELTRANO");
  // InstPath and Version are values and do not appear; SH and SZ are a level further down and do
  // not appear either.
  EXPECT_THAT(s->GetKeyNames(), ElementsAre("Market"));
  ASSERT_TRUE(s->OpenKey("Market"));  // relative, in the same view; exists only through subkeys
  EXPECT_THAT(s->GetKeyNames(), UnorderedElementsAre("SH", "SZ"));
  ASSERT_TRUE(s->OpenKey("sz"));
  EXPECT_EQ(s->ReadInteger("Opentime2"), 1300);
  EXPECT_TRUE(s->ValueExists("Closetime2"));  // written as closetime2
  EXPECT_FALSE(s->ValueExists("closetime3"));
  EXPECT_FALSE(s->OpenKey("Nothing"));  // fails and keeps the current key
  EXPECT_EQ(s->ReadInteger("closetime1"), 1130);
  s->CloseKey();
  EXPECT_FALSE(s->ValueExists("closetime1"));  // no key open: HKEY_LOCAL_MACHINE itself
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO\\Market\\SH")));
  EXPECT_EQ(s->ReadInteger("CLOSETIME1"), 1130);
  EXPECT_EQ(s->ReadInteger("closetime2"), 1500);
  EXPECT_EQ(s->ReadInteger("opentime1"), 930);
  s->CloseKey();
  EXPECT_FALSE(s->OpenKey(Path("VELTRANO\\Market\\HK")));
}

TEST_P(RegistryContractTest, KeysThatOnlyExistThroughDescendants) {
  SetDword(k32, "VELTRANO\\Market\\SH", "closetime1", 1130);
  auto s = Session();
  // Only the key SH was given a value, so VELTRANO and Market have no section of their own in the
  // text file and must still open.
  for (const std::string& path :
       {std::string("Software"), std::string("Software\\Wow6432Node"),
        "Software\\Wow6432Node\\" + root_, Path(""), Path("VELTRANO"), Path("VELTRANO\\Market")}) {
    SCOPED_TRACE(path);
    // With a key open, the next path would be looked up below it instead of from the top.
    s->CloseKey();
    EXPECT_TRUE(s->OpenKey(path));
    EXPECT_FALSE(s->ValueExists("InstPath"));
  }
}

TEST_P(RegistryContractTest, NamesMatchWithoutRegardToCaseAndKeepTheirSpelling) {
  SetDword(k32, "VELTRANO\\Market\\SH", "Closetime1", 1130);
  MakeKey(k32, "VELTRANO\\Market\\SZ");
  SetString(k32, "Classes\\.txt", "", "txtfile");
  SetString(k32, "Classes\\.txt", "Content Type", "text/plain");
  auto s = Session();
  std::string upper_root;
  // Upper-cases ASCII letters only; the hyphens and digits of the root's name stay as they are.
  for (char c : root_) upper_root += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  ASSERT_TRUE(s->OpenKey("SOFTWARE\\" + upper_root + "\\veltrano\\mARKET"));
  // The key was opened in mixed case, but the names come back as they were written.
  EXPECT_THAT(s->GetKeyNames(), UnorderedElementsAre("SH", "SZ"));
  ASSERT_TRUE(s->OpenKey("sh"));
  EXPECT_EQ(s->ReadInteger("CLOSETIME1"), 1130);
  ASSERT_TRUE(s->OpenKey("\\software\\" + root_ + "\\classes\\.TXT"));
  EXPECT_EQ(s->ReadString(""), "txtfile");  // the empty name is the default value
  EXPECT_EQ(s->ReadString("content type"), "text/plain");
}

TEST_P(RegistryContractTest, StringsOfEveryLengthAndWithoutTheirTerminator) {
  // As UTF-16 with its terminator this is 10002 bytes in the Win32 registry.
  const std::string long_text(5000, 'x');
  SetString(k32, "K", "long", long_text);
  SetString(k32, "K", "empty", "");
  // Four characters in eight bytes and nothing after them: the reader has to keep the V and must
  // not look for a terminator beyond the data.
  SetRaw(k32, "K", "bare", kSz, Utf16Le(L"C:\\V"));
  SetRaw(k32, "K", "expand", kExpandSz, Utf16Le(std::wstring(L"%SystemDrive%\\V") + L'\0'));
  auto s = Session();
  ASSERT_TRUE(s->OpenKey(Path("K")));
  EXPECT_EQ(s->ReadString("long"), long_text);
  EXPECT_EQ(s->ReadString("empty"), "");
  EXPECT_TRUE(s->ValueExists("empty"));
  EXPECT_EQ(s->ReadString("bare"), "C:\\V");
  EXPECT_EQ(s->ReadString("expand"), "%SystemDrive%\\V");  // as stored, not expanded
  EXPECT_EQ(s->ReadString("absent"), "");
}

TEST_P(RegistryContractTest, WrongTypesAndAbsentIntegersNameTheValue) {
  SetDword(k32, "K", "InstPath", 1);
  // The length is given because the text holds null characters; from the literal alone the string
  // would end after the a.
  SetRaw(k32, "K", "multi", kMultiSz, Utf16Le(std::wstring(L"a\0b\0\0", 5)));
  SetString(k32, "K", "closetime1", "1130");
  // Four bytes, the right size for an integer, so only the type can be the reason for the refusal.
  SetRaw(k32, "K", "bin", kBinary, std::string("\x01\x02\x03\x04", 4));
  SetRaw(k32, "K", "short", kDword, std::string("\x2a\x00", 2));
  SetRaw(k32, "K", "qword", kQword, std::string("\x07\0\0\0\0\0\0\0", 8));
  auto s = Session();
  ASSERT_TRUE(s->OpenKey(Path("K")));
  // `integer` picks ReadInteger or ReadString. A value that is there with an unusable type or size
  // gives one message, an absent integer another; an absent string is no error and reads as empty.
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
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.integer) {
      EXPECT_THAT([&] { s->ReadInteger(c.name); }, ThrowsMessage<RegistryError>(StrEq(c.message)));
    } else {
      EXPECT_THAT([&] { s->ReadString(c.name); }, ThrowsMessage<RegistryError>(StrEq(c.message)));
    }
  }
  // ValueExists asks for the name only, so values that cannot be read as a string or an integer
  // are still reported.
  for (const char* name : {"multi", "bin", "qword", "short", "InstPath"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(s->ValueExists(name));
  }
  EXPECT_EQ(s->ReadString("absent"), "");
}

TEST_P(RegistryContractTest, OpensRelativeToTheCurrentKeyOrAbsolute) {
  // There are two keys named B with different surroundings, so an open that starts from the wrong
  // place either fails or reads the wrong text.
  SetString(k32, "A\\B\\C", "v", "abc");
  SetString(k32, "B", "v", "b");
  auto s = Session();
  EXPECT_TRUE(s->OpenKey(Path("B")));  // no key open: from the top
  EXPECT_EQ(s->ReadString("v"), "b");
  EXPECT_TRUE(s->OpenKey(AbsolutePath("A\\B")));  // leading '\': from the top
  EXPECT_TRUE(s->OpenKey("C"));                   // relative
  EXPECT_EQ(s->ReadString("v"), "abc");
  EXPECT_FALSE(s->OpenKey("B"));  // not under A\B\C: fails and keeps the current key
  EXPECT_EQ(s->ReadString("v"), "abc");
  EXPECT_TRUE(s->OpenKey(""));  // the current key again
  EXPECT_EQ(s->ReadString("v"), "abc");
  s->CloseKey();
  // Contains rather than an exact list, because the real HKEY_LOCAL_MACHINE has other subkeys.
  EXPECT_THAT(s->GetKeyNames(), Contains("Software"));             // no key open: the top's subkeys
  EXPECT_TRUE(s->OpenKey("Software\\\\" + root_ + "\\A\\\\B\\"));  // doubled and trailing '\'
  EXPECT_THAT(s->GetKeyNames(), ElementsAre("C"));
}

// Both views hold the product key with different values; other keys exist in one view only.
class RegistryViewContractTest : public RegistryContractTest {
 protected:
  void SetUp() override {
    RegistryContractTest::SetUp();
    // The base SetUp may have skipped the case after failing to create the keys; going on would
    // write to a registry that refused them.
    if (IsSkipped()) return;
    SetString(k32, "VELTRANO", "InstPath", "32");
    SetString(k64, "VELTRANO", "InstPath", "64");
    MakeKey(k32, "Only32");
    MakeKey(k64, "Only64");
  }
};

TEST_P(RegistryViewContractTest, FirstAbsoluteOpenPrefersThe32BitViewAndTheSessionKeepsIt) {
  auto s = Session();
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO")));
  EXPECT_EQ(s->ReadString("InstPath"), "32");
  EXPECT_TRUE(s->OpenKey(AbsolutePath("Only32")));
  s->CloseKey();
  // The key exists in the native view, so it is the view chosen by the first open that makes this
  // fail.
  EXPECT_FALSE(s->OpenKey(Path("Only64")));  // the session stays in the 32-bit view
  EXPECT_TRUE(s->OpenKey("\\Software\\Wow6432Node\\" + root_ + "\\Only32"));  // named explicitly
}

TEST_P(RegistryViewContractTest, NativeViewWhenThe32BitOneLacksTheKey) {
  auto s = Session();
  // Only the native view has this key, so opening it settles the session there. VELTRANO then
  // reads "64" although the 32-bit view holds it too.
  ASSERT_TRUE(s->OpenKey(Path("Only64")));
  s->CloseKey();
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO")));
  EXPECT_EQ(s->ReadString("InstPath"), "64");
  s->CloseKey();
  EXPECT_FALSE(s->OpenKey(Path("Only32")));
}

TEST_P(RegistryViewContractTest, AFailedFirstOpenDecidesNothingAndEachSessionStartsAfresh) {
  auto s = Store()->OpenSession();
  // Missing in both views. Had this settled the session in the 32-bit view, the next open would
  // fail.
  EXPECT_FALSE(s->OpenKey(Path("Nowhere")));
  EXPECT_TRUE(s->OpenKey(Path("Only64")));
  // Same store, new session: the native view that `s` settled in does not carry over to `t`.
  auto t = Store()->OpenSession();
  EXPECT_TRUE(t->OpenKey(Path("Only32")));
  EXPECT_FALSE(t->OpenKey(AbsolutePath("Only64")));
}

TEST_P(RegistryContractTest, ASixtyFourBitOnlyInstallationIsFound) {
  SetDword(k64, "VELTRANO\\Market\\SH", "Closetime1", 1130);
  SetString(k64, "VELTRANO", "InstPath", "/srv/v");
  auto s = Session();
  // Prepare made the root key in the 32-bit view as well, so the native view has to be chosen by
  // the whole path, not by the part of it that exists.
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO")));
  EXPECT_EQ(s->ReadString("InstPath"), "/srv/v");
  ASSERT_TRUE(s->OpenKey("Market"));
  s->CloseKey();
  ASSERT_TRUE(s->OpenKey(Path("VELTRANO\\Market\\SH")));
  EXPECT_EQ(s->ReadInteger("closetime1"), 1130);
}

// Ends the test names in /Text or /Win32 instead of an index, so a failure shows which store broke
// the contract.
std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::kText ? "Text" : "Win32";
}

#ifdef _WIN32
#define VAVAZAV_STORES ::testing::Values(StoreKind::kText, StoreKind::kWin32)
#else
#define VAVAZAV_STORES ::testing::Values(StoreKind::kText)
#endif

INSTANTIATE_TEST_SUITE_P(Stores, RegistryContractTest, VAVAZAV_STORES, StoreName);
// The derived suite needs its own instantiation: this runs the cases declared for it and does not
// repeat those of the base suite.
INSTANTIATE_TEST_SUITE_P(Stores, RegistryViewContractTest, VAVAZAV_STORES, StoreName);

#ifdef _WIN32
// Runs a command line and returns its exit status (-1 when it does not start).
int RunCommand(const std::string& command_line) {
  // A writable copy, because CreateProcessW may modify the command line it is given.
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
  return static_cast<int>(status);
}

// The keys as an installer or an administrator writes them with the system's reg tool.
TEST(WinRegistryTest, ReadsWhatTheRegToolWritesInThe32BitView) {
  const std::string root = "vavazav-test-" + std::to_string(ProcessId());
  // A local object, so its destructor also removes what the reg tool writes below the root, even
  // when an assertion ends the test early.
  Win32Backend backend;
  if (!backend.Prepare(root)) GTEST_SKIP() << "HKEY_LOCAL_MACHINE is not writable";
  const std::string path = "Software\\" + root + "\\VELTRANO";
  const std::string key = "HKLM\\" + path;
  // /f lets the tool overwrite without asking; a question would leave RunCommand waiting without
  // limit.
  ASSERT_EQ(RunCommand("reg.exe add \"" + key +
                       "\" /v InstPath /t REG_SZ /d \"C:\\VELTRANO\" /reg:32 /f"),
            0);
  ASSERT_EQ(RunCommand("reg.exe add \"" + key +
                       "\\Market\\SH\" /v closetime2 /t REG_DWORD /d 1500 /reg:32 /f"),
            0);
  auto s = MakeNativeRegistry()->OpenSession();
  ASSERT_TRUE(s->OpenKey(path));
  EXPECT_EQ(s->ReadString("InstPath"), "C:\\VELTRANO");
  ASSERT_TRUE(s->OpenKey("Market\\SH"));
  EXPECT_EQ(s->ReadInteger("closetime2"), 1500);
  // The tool wrote the 32-bit view only: the native one has no product key.
  HKEY native = nullptr;
  EXPECT_NE(::RegOpenKeyExW(HKEY_LOCAL_MACHINE, Wide(path).c_str(), 0, KEY_READ | KEY_WOW64_64KEY,
                            &native),
            ERROR_SUCCESS);
  // The expectation above does not end the test when it fails, so a key that did open is closed
  // here.
  if (native != nullptr) ::RegCloseKey(native);
}
#endif  // _WIN32

}  // namespace
}  // namespace vavazav::platform
