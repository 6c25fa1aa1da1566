#include "platform/registry_parser.h"

#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/registry_view.h"
#include "platform/text.h"
#include "platform/unicode.h"

namespace vavazav::platform {

namespace {

constexpr std::string_view kWineHeader = "WINE REGISTRY Version 2";
constexpr std::string_view kRegedit5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4Header = "REGEDIT4";
constexpr std::string_view kMachineHive = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kWineRelativeTo = ";; All keys relative to ";
constexpr std::string_view kWineMachineKey = "Machine";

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
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool IsAsciiText(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The file's lines as UTF-8, one at a time and in one pass: UTF-16LE when the file starts with
// its byte order mark, otherwise UTF-8 when the bytes are valid UTF-8, else the other
// application's code page. A UTF-8 line is a view into the file's bytes; others are converted
// into one buffer that the next line reuses, so no line outlives the next call.
class LineSource {
 public:
  explicit LineSource(std::string_view bytes) : bytes_(bytes) {
    if (bytes_.size() >= 2 && static_cast<unsigned char>(bytes_[0]) == 0xFF &&
        static_cast<unsigned char>(bytes_[1]) == 0xFE) {
      encoding_ = Encoding::kUtf16Le;
      bytes_.remove_prefix(2);
      bytes_ = bytes_.substr(0, bytes_.size() / 2 * 2);  // an odd last byte is no unit
      return;
    }
    if (bytes_.substr(0, 3) == "\xEF\xBB\xBF") bytes_.remove_prefix(3);
    encoding_ = IsValidUtf8(bytes_) ? Encoding::kUtf8 : Encoding::kCodePage;
  }

  // The next line without its '\n'; false after the last one (text after the last '\n' is a
  // line, an empty remainder is none).
  bool Next(std::string_view& line) {
    if (pos_ >= bytes_.size()) return false;
    ++line_number_;
    if (encoding_ == Encoding::kUtf16Le) {
      size_t end = pos_;
      while (end < bytes_.size() && !(bytes_[end] == '\n' && bytes_[end + 1] == '\0')) end += 2;
      buffer_ = Utf16LeToUtf8(bytes_.substr(pos_, end - pos_));
      pos_ = end + 2;
      line = buffer_;
      return true;
    }
    size_t end = bytes_.find('\n', pos_);
    if (end == std::string_view::npos) end = bytes_.size();
    line = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (encoding_ == Encoding::kCodePage && !IsAsciiText(line)) {
      buffer_ = Cp936ToUtf8(line);
      line = buffer_;
    }
    return true;
  }

  // The number of the line Next gave last (1-based); 0 before the first.
  size_t line_number() const { return line_number_; }

 private:
  enum class Encoding { kUtf8, kUtf16Le, kCodePage };

  std::string_view bytes_;
  Encoding encoding_ = Encoding::kUtf8;
  size_t pos_ = 0;
  size_t line_number_ = 0;
  std::string buffer_;
};

class Parser {
 public:
  Parser(std::string_view bytes, const std::string& source_name, RegistryLimits limits)
      : source_(source_name), lines_(bytes), limits_(limits) {}

  std::unique_ptr<RegKey> Run() {
    root_ = std::make_unique<RegKey>();
    std::string_view line;
    if (!lines_.Next(line)) Fail(1, "empty file, not a registry file");
    const std::string_view header = TrimSpaces(line);
    if (header == kWineHeader) {
      format_ = Format::kWine;
    } else if (header == kRegedit5Header) {
      format_ = Format::kRegedit5;
    } else if (header == kRegedit4Header) {
      format_ = Format::kRegedit4;
    } else {
      Fail(1, "not a registry file (unknown first line)");
    }
    while (lines_.Next(line)) {
      line = TrimSpaces(line);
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
  [[noreturn]] void Fail(const std::string& what) const { Fail(lines_.line_number(), what); }

  // Wine's file says which part of the registry its keys are relative to: only the machine's
  // keys belong to this store (a user.reg given by mistake yields no keys).
  void NoteComment(std::string_view line) {
    if (format_ != Format::kWine || line.substr(0, kWineRelativeTo.size()) != kWineRelativeTo) {
      return;
    }
    // Wine 8 writes "REGISTRY\\Machine" here, and "REGISTRY\\User\\S-1-5-..." in a user's file.
    const std::string root = ParseWineText(TrimSpaces(line.substr(kWineRelativeTo.size())));
    const std::vector<std::string_view> parts = SplitKeyPath(root);
    wine_machine_ = !parts.empty() && EqualsIgnoringAsciiCase(parts.back(), kWineMachineKey);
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
        AppendUtf16(units, c);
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
            AppendUtf16(units, c);
            i += length - 1;
          }
          break;
      }
    }
    return Utf16ToUtf8(units);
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
    for (std::string_view part : parts) {
      RegKey* parent = key;
      const size_t before = parent->children.size();
      key = parent->AddChild(part);
      if (parent->children.size() != before && ++keys_ > limits_.keys) {
        Fail("more than " + std::to_string(limits_.keys) +
             " keys, more than a registry file holds");
      }
    }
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
    if (!data.empty() && data[0] == '"') {
      value.type = kRegSz;
      value.data = ParseQuotedData(data, 0);
    } else if (data == "-") {
      if (!section_seen_) Fail("value outside of a key");
      return;  // a deletion
    } else if (StartsWithFolded(data, "str(")) {
      size_t p = 4;
      value.type = ParseTypeNumber(data, p);
      if (p >= data.size() || data[p] != ':') Fail("bad str() value");
      std::string text = ParseQuotedData(data, p + 1);
      // Text given for a type that holds none leaves the value without data.
      if (IsStringType(value.type)) value.data = std::move(text);
    } else if (StartsWithFolded(data, "dword:")) {
      value.type = kRegDword;
      value.data = ParseDword(TrimSpaces(data.substr(6)));
    } else if (StartsWithFolded(data, "hex:")) {
      value.type = kRegBinary;
      value.data = ParseHexData(data.substr(4));
    } else if (StartsWithFolded(data, "hex(")) {
      size_t p = 4;
      value.type = ParseTypeNumber(data, p);
      if (p >= data.size() || data[p] != ':') Fail("bad hex() value");
      value.data = ParseHexData(data.substr(p + 1));
      DecodeHexString(value);
    } else {
      Fail("unknown value type");
    }
    if (!section_seen_) Fail("value outside of a key");
    // Values of skipped sections (other hives, deletions) are checked and dropped.
    if (current_ == nullptr) return;
    if (++values_ > limits_.values) {
      Fail("more than " + std::to_string(limits_.values) +
           " values, more than a registry file holds");
    }
    current_->SetValue(name, std::move(value));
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
      // The line `part` is in is done with: the next one may reuse its storage.
      std::string_view next;
      if (!more || !lines_.Next(next)) break;
      part = TrimSpaces(next);
    }
    return bytes;
  }

  // hex(1) and hex(2) are strings: UTF-16LE, or 8-bit text in a REGEDIT4 file; hex(7) likewise.
  void DecodeHexString(RegValue& value) const {
    if (!IsStringType(value.type)) return;
    std::string text;
    if (format_ == Format::kRegedit4) {
      text = IsValidUtf8(value.data) ? value.data : Cp936ToUtf8(value.data);
    } else {
      text = Utf16LeToUtf8(value.data);
    }
    // The data ends with the string's terminator, which is not part of the text.
    if (value.type != kRegMultiSz) {
      while (!text.empty() && text.back() == '\0') text.pop_back();
    }
    value.data = std::move(text);
  }

  std::string source_;
  LineSource lines_;
  RegistryLimits limits_;
  size_t keys_ = 0;
  size_t values_ = 0;  // set, replaced ones included
  Format format_ = Format::kWine;
  bool wine_machine_ = true;
  std::unique_ptr<RegKey> root_;
  RegKey* current_ = nullptr;  // null in a skipped section
  bool section_seen_ = false;
};

}  // namespace

void CheckRegistryFileSize(int64_t size, const std::string& source_name) {
  if (size > kMaxRegistryFileSize) {
    throw RegistryError(source_name + ": too large for a registry file (" + std::to_string(size) +
                        " bytes, at most " + std::to_string(kMaxRegistryFileSize) + ")");
  }
}

std::unique_ptr<RegKey> ParseRegistryTree(std::string_view bytes, const std::string& source_name,
                                          RegistryLimits limits) {
  CheckRegistryFileSize(static_cast<int64_t>(bytes.size()), source_name);
  return Parser(bytes, source_name, limits).Run();
}

}  // namespace vavazav::platform
