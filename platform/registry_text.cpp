// Registry stores over the .reg text formats: a Wine prefix's system.reg and regedit exports.
#include <limits>
#include <map>
#include <utility>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/registry.h"
#include "platform/registry_view.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace vavazav::platform {

namespace {

// Value types as the registry numbers them.
constexpr uint32_t kRegSz = 1;
constexpr uint32_t kRegExpandSz = 2;
constexpr uint32_t kRegBinary = 3;
constexpr uint32_t kRegDword = 4;
constexpr uint32_t kRegMultiSz = 7;

// The registry's own limit on nesting; it also bounds the recursion of destroying the tree.
constexpr size_t kMaxKeyDepth = 512;
// A registry file is a few megabytes; anything far larger is not one.
constexpr int64_t kMaxFileSize = int64_t{1} << 30;

constexpr std::string_view kWineHeader = "WINE REGISTRY Version 2";
constexpr std::string_view kRegedit5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kMachineHive = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kWineRelativeTo = ";; All keys relative to ";
constexpr std::string_view kWineMachineKey = "Machine";

// Names compare with A-Z folded to a-z and every other byte as it is: the names this program
// looks up are ASCII, and a fold without tables cannot disagree with itself.
std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool EqualsFolded(std::string_view a, std::string_view b) { return FoldName(a) == FoldName(b); }

struct RegValue {
  std::string name;  // as first written
  uint32_t type = kRegSz;
  std::string text;   // string types, as UTF-8 (REG_MULTI_SZ keeps its NULs)
  std::string bytes;  // the raw data of other types
};

struct RegKey {
  std::string name;  // as first written
  // Keyed by the folded name, which is also the enumeration order: Wine lists subkeys sorted
  // case-insensitively with lower-case folding.
  std::map<std::string, std::unique_ptr<RegKey>> children;
  std::map<std::string, RegValue> values;

  const RegKey* Child(std::string_view name) const {
    auto it = children.find(FoldName(name));
    return it == children.end() ? nullptr : it->second.get();
  }
  RegKey* AddChild(std::string_view name) {
    std::unique_ptr<RegKey>& slot = children[FoldName(name)];
    if (!slot) {
      slot = std::make_unique<RegKey>();
      slot->name = std::string(name);
    }
    return slot.get();
  }
  const RegValue* Value(std::string_view name) const {
    auto it = values.find(FoldName(name));
    return it == values.end() ? nullptr : &it->second;
  }
};

// ---------------------------------------------------------------------------------------------
// Parsing.

enum class Format { kWine, kRegedit5, kRegedit4 };

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
  return s;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsFolded(text.substr(0, prefix.size()), prefix);
}

// The file's bytes as UTF-8: UTF-16LE when it starts with its byte order mark, otherwise UTF-8
// when the bytes are valid UTF-8, else the other application's code page.
std::string DecodeFileText(std::string_view bytes, bool& was_utf16) {
  was_utf16 = false;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    was_utf16 = true;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return Utf16ToUtf8(units);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp936ToUtf8(bytes);
}

class Parser {
 public:
  Parser(std::string_view bytes, const std::string& source_name) : source_(source_name) {
    bool utf16 = false;
    text_ = DecodeFileText(bytes, utf16);
    size_t start = 0;
    while (start < text_.size()) {
      size_t end = text_.find('\n', start);
      if (end == std::string::npos) end = text_.size();
      lines_.push_back(std::string_view(text_).substr(start, end - start));
      start = end + 1;
    }
  }

  std::unique_ptr<RegKey> Run() {
    root_ = std::make_unique<RegKey>();
    if (lines_.empty()) Fail(1, "empty file, not a registry file");
    const std::string_view header = TrimSpaces(lines_[0]);
    if (header == kWineHeader) {
      format_ = Format::kWine;
    } else if (header == kRegedit5Header) {
      format_ = Format::kRegedit5;
    } else if (header == kRegedit4Header) {
      format_ = Format::kRegedit4;
    } else {
      Fail(1, "not a registry file (unknown first line)");
    }
    for (index_ = 1; index_ < lines_.size(); ++index_) {
      line_number_ = index_ + 1;
      std::string_view line = TrimSpaces(lines_[index_]);
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == ';') {
        NoteComment(line);
        continue;
      }
      if (line[0] == '[') {
        ParseSection(line);
      } else if (line[0] == '"' || line[0] == '@') {
        ParseValue(line);
      } else {
        Fail("unexpected text, neither a key nor a value");
      }
    }
    return std::move(root_);
  }

 private:
  [[noreturn]] void Fail(size_t line, const std::string& what) const {
    throw RegistryError(source_ + ":" + std::to_string(line) + ": " + what);
  }
  [[noreturn]] void Fail(const std::string& what) const { Fail(line_number_, what); }

  // Wine's file says which part of the registry its keys are relative to: only the machine's
  // keys belong to this store (a user.reg given by mistake yields no keys).
  void NoteComment(std::string_view line) {
    if (format_ != Format::kWine || line.substr(0, kWineRelativeTo.size()) != kWineRelativeTo) {
      return;
    }
    // Wine 8 writes "REGISTRY\\Machine" here, and "REGISTRY\\User\\S-1-5-..." in a user's file.
    const std::string root = ParseWineText(TrimSpaces(line.substr(kWineRelativeTo.size())));
    const std::vector<std::string_view> parts = SplitKeyPath(root);
    wine_machine_ = !parts.empty() && EqualsFolded(parts.back(), kWineMachineKey);
  }

  // Undoes Wine's escapes in a name or string body (no quotes): \\ \" \a \b \e \f \n \r \t \v,
  // \ooo octal and \xHHHH UTF-16 code units; any other escaped character stands for itself.
  static std::string ParseWineText(std::string_view body) {
    std::u16string units;
    size_t i = 0;
    while (i < body.size()) {
      if (body[i] != '\\' || i + 1 == body.size()) {
        char32_t c;
        size_t length = DecodeUtf8(body, i, c);
        if (length == 0) {
          c = kReplacementCharacter;
          length = 1;
        }
        i += length;
        AppendUnits(units, c);
        continue;
      }
      const char e = body[i + 1];
      i += 2;
      switch (e) {
        case 'a':
          units += u'\a';
          break;
        case 'b':
          units += u'\b';
          break;
        case 'e':
          units += char16_t{27};
          break;
        case 'f':
          units += u'\f';
          break;
        case 'n':
          units += u'\n';
          break;
        case 'r':
          units += u'\r';
          break;
        case 't':
          units += u'\t';
          break;
        case 'v':
          units += u'\v';
          break;
        case 'x': {
          uint32_t unit = 0;
          size_t digits = 0;
          while (digits < 4 && i < body.size() && HexDigit(body[i]) >= 0) {
            unit = unit * 16 + static_cast<uint32_t>(HexDigit(body[i]));
            ++i;
            ++digits;
          }
          units += digits == 0 ? u'x' : static_cast<char16_t>(unit);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            uint32_t unit = static_cast<uint32_t>(e - '0');
            for (int k = 0; k < 2 && i < body.size() && body[i] >= '0' && body[i] <= '7'; ++k) {
              unit = unit * 8 + static_cast<uint32_t>(body[i] - '0');
              ++i;
            }
            units += static_cast<char16_t>(unit);
          } else {
            char32_t c;
            size_t length = DecodeUtf8(body, i - 1, c);
            if (length == 0) {
              c = kReplacementCharacter;
              length = 1;
            }
            AppendUnits(units, c);
            i += length - 1;
          }
          break;
      }
    }
    return Utf16ToUtf8(units);
  }

  static void AppendUnits(std::u16string& units, char32_t c) {
    if (c >= 0x10000) {
      units += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += static_cast<char16_t>(c);
    }
  }

  // regedit escapes only the backslash and the quote (and Wine's regedit writes \n and \r);
  // anything else after a backslash stays as it is.
  static std::string ParseRegeditText(std::string_view body) {
    std::string out;
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\\' && i + 1 < body.size()) {
        const char e = body[i + 1];
        if (e == '\\' || e == '"') {
          out += e;
          ++i;
          continue;
        }
        if (e == 'n' || e == 'r') {
          out += e == 'n' ? '\n' : '\r';
          ++i;
          continue;
        }
      }
      out += body[i];
    }
    return out;
  }

  std::string Unescape(std::string_view body) const {
    return format_ == Format::kWine ? ParseWineText(body) : ParseRegeditText(body);
  }

  // The body of the quoted text that starts at line[pos] (a '"'); `pos` ends past the quote.
  std::string_view QuotedBody(std::string_view line, size_t& pos) const {
    const size_t start = pos + 1;
    for (size_t i = start; i < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        pos = i + 1;
        return line.substr(start, i - start);
      }
    }
    Fail("unterminated string");
  }

  void ParseSection(std::string_view line) {
    std::string_view body;
    if (format_ == Format::kWine) {
      // Names escape '[' and ']' (\[ \]); the first unescaped ']' ends the name, and the
      // modification time that follows is of no use here.
      size_t end = std::string_view::npos;
      for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\') {
          ++i;
        } else if (line[i] == ']') {
          end = i;
          break;
        }
      }
      if (end == std::string_view::npos) Fail("key name without its closing ']'");
      body = line.substr(1, end - 1);
    } else {
      const size_t end = line.rfind(']');
      if (end == 0 || end == std::string_view::npos) Fail("key name without its closing ']'");
      body = line.substr(1, end - 1);
    }
    current_ = nullptr;
    section_seen_ = true;
    if (body.empty()) Fail("empty key name");
    if (format_ == Format::kWine) {
      if (!wine_machine_) return;
      OpenSectionKey(ParseWineText(body));
      return;
    }
    if (body[0] == '-') return;  // a deletion: nothing to delete in a read-only store
    // regedit sections are absolute; only the machine's hive belongs to this store.
    if (!StartsWithFolded(body, kMachineHive)) return;
    body.remove_prefix(kMachineHive.size());
    if (!body.empty() && body[0] != '\\') return;  // HKEY_LOCAL_MACHINEX...
    OpenSectionKey(std::string(body));
  }

  // Creates the key and every key above it: a key with only subkeys has no section of its own.
  void OpenSectionKey(const std::string& path) {
    const std::vector<std::string_view> parts = SplitKeyPath(path);
    if (parts.size() > kMaxKeyDepth) Fail("key nested too deeply");
    RegKey* key = root_.get();
    for (std::string_view part : parts) key = key->AddChild(part);
    current_ = key;
  }

  void ParseValue(std::string_view line) {
    size_t pos = 0;
    std::string name;
    if (line[0] == '@') {
      pos = 1;  // the default value has the empty name
    } else {
      name = Unescape(QuotedBody(line, pos));
    }
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    if (pos == line.size() || line[pos] != '=') Fail("value without '='");
    ++pos;
    while (pos < line.size() && IsSpace(line[pos])) ++pos;
    std::string_view data = line.substr(pos);

    RegValue value;
    value.name = name;
    if (!data.empty() && data[0] == '"') {
      value.type = kRegSz;
      value.text = ParseQuotedData(data, 0);
    } else if (data == "-") {
      if (!section_seen_) Fail("value outside of a key");
      return;  // a deletion
    } else if (StartsWithFolded(data, "str(")) {
      size_t p = 4;
      value.type = ParseTypeNumber(data, p);
      if (p >= data.size() || data[p] != ':') Fail("bad str() value");
      value.text = ParseQuotedData(data, p + 1);
    } else if (StartsWithFolded(data, "dword:")) {
      value.type = kRegDword;
      value.bytes = ParseDword(TrimSpaces(data.substr(6)));
    } else if (StartsWithFolded(data, "hex:")) {
      value.type = kRegBinary;
      value.bytes = ParseHexData(data.substr(4));
    } else if (StartsWithFolded(data, "hex(")) {
      size_t p = 4;
      value.type = ParseTypeNumber(data, p);
      if (p >= data.size() || data[p] != ':') Fail("bad hex() value");
      value.bytes = ParseHexData(data.substr(p + 1));
      DecodeHexString(value);
    } else {
      Fail("unknown value type");
    }
    if (!section_seen_) Fail("value outside of a key");
    // Values of skipped sections (other hives, deletions) are checked and dropped.
    if (current_ == nullptr) return;
    current_->values.insert_or_assign(FoldName(name), std::move(value));
  }

  // "N)" after "str(" or "hex(": the type in hex digits.
  uint32_t ParseTypeNumber(std::string_view data, size_t& p) const {
    uint64_t type = 0;
    size_t digits = 0;
    while (p < data.size() && HexDigit(data[p]) >= 0) {
      type = type * 16 + static_cast<uint64_t>(HexDigit(data[p]));
      if (++digits > 8) Fail("bad value type");
      ++p;
    }
    if (digits == 0 || p >= data.size() || data[p] != ')') Fail("bad value type");
    ++p;
    return static_cast<uint32_t>(type);
  }

  std::string ParseQuotedData(std::string_view data, size_t pos) const {
    if (pos >= data.size() || data[pos] != '"') Fail("string value without its quote");
    std::string_view body = QuotedBody(data, pos);
    if (!TrimSpaces(data.substr(pos)).empty()) Fail("unexpected text after the value");
    return Unescape(body);
  }

  std::string ParseDword(std::string_view digits) const {
    if (digits.empty() || digits.size() > 8) Fail("bad dword value");
    uint32_t v = 0;
    for (char c : digits) {
      const int d = HexDigit(c);
      if (d < 0) Fail("bad dword value");
      v = v * 16 + static_cast<uint32_t>(d);
    }
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    return bytes;
  }

  // Comma-separated bytes; a line ending in '\' continues on the next.
  std::string ParseHexData(std::string_view first) {
    std::string bytes;
    std::string_view part = TrimSpaces(first);
    for (;;) {
      const bool more = !part.empty() && part.back() == '\\';
      if (more) part.remove_suffix(1);
      size_t i = 0;
      while (i < part.size()) {
        while (i < part.size() && (IsSpace(part[i]) || part[i] == ',')) ++i;
        if (i == part.size()) break;
        const int hi = HexDigit(part[i]);
        if (hi < 0) Fail("bad hex byte");
        int byte = hi;
        ++i;
        if (i < part.size() && HexDigit(part[i]) >= 0) {
          byte = byte * 16 + HexDigit(part[i]);
          ++i;
        }
        if (i < part.size() && !IsSpace(part[i]) && part[i] != ',') Fail("bad hex byte");
        bytes += static_cast<char>(byte);
      }
      if (!more || index_ + 1 >= lines_.size()) break;
      ++index_;
      line_number_ = index_ + 1;
      part = TrimSpaces(lines_[index_]);
    }
    return bytes;
  }

  // hex(1) and hex(2) are strings: UTF-16LE, or 8-bit text in a REGEDIT4 file; hex(7) likewise.
  void DecodeHexString(RegValue& value) const {
    if (value.type != kRegSz && value.type != kRegExpandSz && value.type != kRegMultiSz) return;
    std::string text;
    if (format_ == Format::kRegedit4) {
      text = IsValidUtf8(value.bytes) ? value.bytes : Cp936ToUtf8(value.bytes);
    } else {
      std::u16string units;
      for (size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(value.bytes[i]) |
                                       (static_cast<unsigned char>(value.bytes[i + 1]) << 8));
      }
      text = Utf16ToUtf8(units);
    }
    // The data ends with the string's terminator, which is not part of the text.
    if (value.type != kRegMultiSz) {
      while (!text.empty() && text.back() == '\0') text.pop_back();
    }
    value.text = std::move(text);
  }

  std::string source_;
  std::string text_;
  std::vector<std::string_view> lines_;
  size_t index_ = 0;
  size_t line_number_ = 1;
  Format format_ = Format::kWine;
  bool wine_machine_ = true;
  std::unique_ptr<RegKey> root_;
  RegKey* current_ = nullptr;  // null in a skipped section
  bool section_seen_ = false;
};

// ---------------------------------------------------------------------------------------------
// The store and its sessions.

class TextSession : public RegistrySession {
 public:
  explicit TextSession(std::shared_ptr<const RegKey> root) : root_(std::move(root)) {}

  bool OpenKey(std::string_view path) override {
    const bool absolute = current_ == nullptr || (!path.empty() && path[0] == '\\');
    const std::vector<std::string_view> parts = SplitKeyPath(path);
    const RegKey* key = nullptr;
    if (!absolute) {
      key = Find(current_, parts);
    } else if (!HasTwoViews(parts)) {
      key = Find(root_.get(), parts);
    } else {
      switch (view_) {
        case RegistryView::kUndecided:
          if ((key = Find(root_.get(), In32BitView(parts))) != nullptr) {
            view_ = RegistryView::k32Bit;
          } else if ((key = Find(root_.get(), parts)) != nullptr) {
            view_ = RegistryView::kNative;
          }
          break;
        case RegistryView::k32Bit:
          key = Find(root_.get(), In32BitView(parts));
          break;
        case RegistryView::kNative:
          key = Find(root_.get(), parts);
          break;
      }
    }
    if (key == nullptr) return false;
    current_ = key;
    return true;
  }

  void CloseKey() override { current_ = nullptr; }

  std::string ReadString(std::string_view name) override {
    const RegValue* value = Current()->Value(name);
    if (value == nullptr) return "";
    if (value->type != kRegSz && value->type != kRegExpandSz) {
      throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    }
    return value->text;
  }

  std::vector<std::string> GetKeyNames() override {
    std::vector<std::string> names;
    for (const auto& [folded, child] : Current()->children) names.push_back(child->name);
    return names;
  }

  bool ValueExists(std::string_view name) override { return Current()->Value(name) != nullptr; }

  int32_t ReadInteger(std::string_view name) override {
    const RegValue* value = Current()->Value(name);
    if (value == nullptr) throw RegistryError("Failed to get data for '" + std::string(name) + "'");
    if (value->type != kRegDword || value->bytes.size() != 4) {
      throw RegistryError("Invalid data type for '" + std::string(name) + "'");
    }
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(value->bytes[static_cast<size_t>(i)]);
    }
    return static_cast<int32_t>(v);
  }

 private:
  // With no key open, values and subkeys are those of HKEY_LOCAL_MACHINE itself.
  const RegKey* Current() const { return current_ != nullptr ? current_ : root_.get(); }

  static const RegKey* Find(const RegKey* from, const std::vector<std::string_view>& parts) {
    const RegKey* key = from;
    for (std::string_view part : parts) {
      key = key->Child(part);
      if (key == nullptr) return nullptr;
    }
    return key;
  }

  // The 32-bit view of a path that has two: "Software\Wow6432Node\...".
  static std::vector<std::string_view> In32BitView(std::vector<std::string_view> parts) {
    parts.insert(parts.begin() + 1, "Wow6432Node");
    return parts;
  }

  std::shared_ptr<const RegKey> root_;
  const RegKey* current_ = nullptr;
  RegistryView view_ = RegistryView::kUndecided;
};

class TextRegistryStore : public RegistryStore {
 public:
  explicit TextRegistryStore(std::shared_ptr<const RegKey> root) : root_(std::move(root)) {}
  std::unique_ptr<RegistrySession> OpenSession() override {
    return std::make_unique<TextSession>(root_);
  }

 private:
  std::shared_ptr<const RegKey> root_;
};

}  // namespace

std::shared_ptr<RegistryStore> ParseRegistryText(std::string_view bytes,
                                                 const std::string& source_name) {
  Parser parser(bytes, source_name);
  return std::make_shared<TextRegistryStore>(parser.Run());
}

std::shared_ptr<RegistryStore> LoadRegistryFile(const std::string& path) {
  std::unique_ptr<FileStream> stream = MakeNativeFileSystem()->OpenReadShared(path);
  const int64_t size = stream->Size();
  if (size > kMaxFileSize) throw RegistryError(path + ": too large for a registry file");
  std::string bytes(static_cast<size_t>(size), '\0');
  stream->Seek(0);
  if (!bytes.empty()) stream->ReadExact(bytes.data(), bytes.size());
  return ParseRegistryText(bytes, path);
}

std::shared_ptr<RegistryStore> MakeEmptyRegistry() {
  return std::make_shared<TextRegistryStore>(std::make_shared<RegKey>());
}

}  // namespace vavazav::platform
