// The parts of the text helpers that depend on the C library: the user's locale and iconv.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/text.h"
#include "platform/unicode.h"

namespace vavazav::platform {

namespace {

// One converter per thread and direction, opened at first use and kept: iconv_open is costly
// next to converting a 20-byte name.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`; at a sequence it cannot convert it appends `replacement`, skips
  // `skip(remaining input)` bytes and goes on.
  template <typename Skip>
  std::string Convert(std::string_view in, std::string_view replacement, Skip skip) {
    std::string out;
    char buffer[256];
    ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    while (src_left > 0) {
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      const size_t rc = ::iconv(cd_, &src, &src_left, &dst, &dst_left);
      const int error = errno;
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (rc != static_cast<size_t>(-1)) break;
      if (error == E2BIG) continue;
      // EILSEQ, EINVAL (a sequence cut at the end) or anything else: replace and go on.
      out += replacement;
      const size_t n =
          std::min(src_left, std::max<size_t>(1, skip(std::string_view(src, src_left))));
      src += n;
      src_left -= n;
      ::iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    // Flush any shift state (none for these encodings, but cheap).
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    ::iconv(cd_, nullptr, nullptr, &dst, &dst_left);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    return out;
  }

 private:
  iconv_t cd_;
};

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

size_t Utf8SequenceLength(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (size_t k = 1; k < length; ++k) {
    if (k >= rest.size() || (static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) return k;
  }
  return length;
}

}  // namespace

TextFormats SystemFormats() {
  // A private locale object: the process's global locale stays "C".
  locale_t locale = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) return IsoFormats();
  TextFormats formats;
  formats.short_date = ::nl_langinfo_l(D_FMT, locale);
  formats.long_time = ::nl_langinfo_l(T_FMT, locale);
  const char* radix = ::nl_langinfo_l(RADIXCHAR, locale);
  // A separator of more than one byte cannot stand in our one-character setting.
  formats.decimal_separator = (radix != nullptr && radix[0] != '\0' && radix[1] == '\0' &&
                               static_cast<unsigned char>(radix[0]) < 0x80)
                                  ? radix[0]
                                  : '.';
  ::freelocale(locale);
  if (formats.short_date.empty()) formats.short_date = IsoFormats().short_date;
  if (formats.long_time.empty()) formats.long_time = IsoFormats().long_time;
  return formats;
}

std::string Cp936ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  thread_local Converter converter("UTF-8", "CP936");
  std::string replacement;
  AppendUtf8(replacement, kReplacementCharacter);
  if (!converter.valid()) {
    std::string out;
    for (char c : bytes) {
      if (static_cast<unsigned char>(c) < 0x80) {
        out += c;
      } else {
        out += replacement;
      }
    }
    return out;
  }
  return converter.Convert(bytes, replacement, [](std::string_view) { return size_t{1}; });
}

std::string Utf8ToCp936(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  thread_local Converter converter("CP936", "UTF-8");
  if (!converter.valid()) {
    std::string out;
    for (size_t i = 0; i < text.size(); i += Utf8SequenceLength(text.substr(i))) {
      out += static_cast<unsigned char>(text[i]) < 0x80 ? text[i] : '?';
    }
    return out;
  }
  return converter.Convert(text, "?", Utf8SequenceLength);
}

}  // namespace vavazav::platform
