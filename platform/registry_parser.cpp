#include "platform/registry_parser.h"

#include <algorithm>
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

// The bytes of a registry file, read from its start in pieces.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `count` bytes; 0 at the end.
  virtual size_t Read(char* out, size_t count) = 0;
  virtual void Rewind() = 0;
};

class ViewSource : public ByteSource {
 public:
  explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
  size_t Read(char* out, size_t count) override {
    const size_t n = std::min(count, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, n, out);
    pos_ += n;
    return n;
  }
  void Rewind() override { pos_ = 0; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// The first `size` bytes of a stream (the size checked before: a file that grows meanwhile is
// read as it was).
class StreamSource : public ByteSource {
 public:
  StreamSource(FileStream& stream, int64_t size) : stream_(stream), size_(size) {}
  size_t Read(char* out, size_t count) override {
    const auto n =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - pos_));
    if (n == 0) return 0;
    stream_.Seek(pos_);
    const size_t got = stream_.Read(out, n);
    pos_ += static_cast<int64_t>(got);
    return got;
  }
  void Rewind() override { pos_ = 0; }

 private:
  FileStream& stream_;
  int64_t size_;
  int64_t pos_ = 0;
};

// No line of a registry file is this long (regedit wraps binary data at 80 columns; a string
// value of a few megabytes is already far beyond what a program keeps in the registry).
constexpr size_t kMaxLineBytes = size_t{16} << 20;
struct LineTooLong {
  size_t line;
};

// A file taken for UTF-8 met a line that is none after it had given non-ASCII lines as UTF-8:
// the whole file is read again in the code page.
struct ReadAgainInCodePage {};

// The file's lines as UTF-8, one at a time and in one pass, read in pieces (the file is never
// held whole): UTF-16LE when the file starts with its byte order mark, otherwise UTF-8 when the
// bytes are valid UTF-8, else the other application's code page. A '\n' is never part of a
// UTF-8 sequence, so the file is valid UTF-8 exactly when each line is: lines are taken as UTF-8
// until one is not, and from then on in the code page; had a non-ASCII line been given as UTF-8
// before, ReadAgainInCodePage starts over. A line is a view into the piece read, or converted
// into one buffer; no line outlives the next call.
class LineSource {
 public:
  static constexpr size_t kPiece = size_t{1} << 20;  // even: UTF-16 units stay whole

  LineSource(ByteSource& source, bool code_page) : source_(source) {
    Fill();
    if (data_.size() >= 2 && static_cast<unsigned char>(data_[0]) == 0xFF &&
        static_cast<unsigned char>(data_[1]) == 0xFE) {
      encoding_ = Encoding::kUtf16Le;
      begin_ = 2;
      return;
    }
    if (data_.compare(0, 3, "\xEF\xBB\xBF") == 0) begin_ = 3;
    encoding_ = code_page ? Encoding::kCodePage : Encoding::kUtf8;
  }

  // The next line without its '\n'; false after the last one (text after the last '\n' is a
  // line, an empty remainder is none).
  bool Next(std::string_view& line) {
    const size_t unit = encoding_ == Encoding::kUtf16Le ? 2 : 1;
    scanned_ = begin_;
    size_t end = Find(unit);
    while (end == std::string::npos && !ended_) {
      if (data_.size() - begin_ > kMaxLineBytes) {
        throw LineTooLong{line_number_ + 1};
      }
      Fill();
      end = Find(unit);
    }
    if (encoding_ == Encoding::kUtf16Le && ended_ && (data_.size() - begin_) % 2 != 0) {
      data_.pop_back();  // an odd last byte is no unit
    }
    if (begin_ >= data_.size()) return false;
    ++line_number_;
    const size_t stop = end == std::string::npos ? data_.size() : end;
    if (stop - begin_ > kMaxLineBytes) throw LineTooLong{line_number_};
    const std::string_view raw(data_.data() + begin_, stop - begin_);
    begin_ = end == std::string::npos ? data_.size() : end + unit;
    if (encoding_ == Encoding::kUtf16Le) {
      buffer_ = Utf16LeToUtf8(raw);
      line = buffer_;
      return true;
    }
    line = raw;
    if (IsAsciiText(line)) return true;
    if (encoding_ == Encoding::kUtf8) {
      if (IsValidUtf8(line)) {
        gave_utf8_ = true;
        return true;
      }
      if (gave_utf8_) throw ReadAgainInCodePage{};
      encoding_ = Encoding::kCodePage;
    }
    buffer_ = Cp936ToUtf8(line);
    line = buffer_;
    return true;
  }

  // The number of the line Next gave last (1-based); 0 before the first.
  size_t line_number() const { return line_number_; }

 private:
  enum class Encoding { kUtf8, kUtf16Le, kCodePage };

  // Where the line from begin_ ends (its '\n', or "\n\0" at a unit boundary), or npos. The
  // bytes looked at before (scanned_) are not looked at again once a piece is added.
  size_t Find(size_t unit) {
    if (unit == 1) {
      const size_t at = data_.find('\n', scanned_);
      scanned_ = data_.size();
      return at;
    }
    for (size_t at = scanned_; at + 1 < data_.size(); at += 2) {
      if (data_[at] == '\n' && data_[at + 1] == '\0') return at;
    }
    scanned_ = begin_ + (data_.size() - begin_) / 2 * 2;
    return std::string::npos;
  }

  // One more piece after what is unread (the lines given before are dropped).
  void Fill() {
    data_.erase(0, begin_);
    scanned_ -= begin_;
    begin_ = 0;
    const size_t kept = data_.size();
    data_.resize(kept + kPiece);
    const size_t got = source_.Read(data_.data() + kept, kPiece);
    data_.resize(kept + got);
    if (got == 0) ended_ = true;
  }

  ByteSource& source_;
  std::string data_;  // the unread rest of the pieces read, from begin_
  size_t begin_ = 0;
  size_t scanned_ = 0;  // the line's end is not before this
  bool ended_ = false;
  Encoding encoding_ = Encoding::kUtf8;
  bool gave_utf8_ = false;  // a non-ASCII line was given as UTF-8
  size_t line_number_ = 0;
  std::string buffer_;
};

class Parser {
 public:
  Parser(ByteSource& bytes, bool code_page, const std::string& source_name, RegistryLimits limits)
      : source_(source_name), lines_(bytes, code_page), limits_(limits) {}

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

namespace {

std::unique_ptr<RegKey> Parse(ByteSource& bytes, const std::string& source_name,
                              RegistryLimits limits) {
  try {
    try {
      return Parser(bytes, false, source_name, limits).Run();
    } catch (const ReadAgainInCodePage&) {
      bytes.Rewind();
      return Parser(bytes, true, source_name, limits).Run();
    }
  } catch (const LineTooLong& e) {
    throw RegistryError(source_name + ":" + std::to_string(e.line) + ": a line of more than " +
                        std::to_string(kMaxLineBytes) +
                        " bytes, longer than a registry file holds");
  }
}

}  // namespace

std::unique_ptr<RegKey> ParseRegistryTree(std::string_view bytes, const std::string& source_name,
                                          RegistryLimits limits) {
  CheckRegistryFileSize(static_cast<int64_t>(bytes.size()), source_name);
  ViewSource source(bytes);
  return Parse(source, source_name, limits);
}

std::unique_ptr<RegKey> ReadRegistryTree(FileStream& stream, const std::string& source_name,
                                         RegistryLimits limits) {
  const int64_t size = stream.Size();
  CheckRegistryFileSize(size, source_name);
  StreamSource source(stream, size);
  return Parse(source, source_name, limits);
}

}  // namespace vavazav::platform
