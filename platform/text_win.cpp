// The parts of the text helpers that depend on Windows: the user's locale and code page 936.
#include "platform/text.h"

#include "platform/unicode.h"
#include "platform/win32.h"
#include "platform/windows_patterns.h"

namespace vavazav::platform {

namespace {

constexpr UINT kCodePage936 = 936;

bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// The locale's text for `type`, as UTF-8; empty when the call fails.
std::string LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, 128);
  if (length <= 1) return {};
  std::u16string units(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(length - 1));
  return Utf16ToUtf8(units);
}

// One character of code page 936 (one or two bytes) to UTF-16, or false when it is none.
bool DecodeOne(const char* bytes, int count, std::u16string& out) {
  wchar_t wide[2];
  const int n = ::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes, count, wide, 2);
  if (n <= 0) return false;
  for (int k = 0; k < n; ++k) out += static_cast<char16_t>(wide[k]);
  return true;
}

// The bytes one '?' stands for when a UTF-8 sequence is broken: the lead byte and the
// continuation bytes that follow it, up to the length the lead byte announces.
size_t BrokenSequenceLength(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  for (size_t k = 1; k < length; ++k) {
    if (k >= rest.size() || (static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) return k;
  }
  return length;
}

}  // namespace

TextFormats SystemFormats() {
  TextFormats formats = IsoFormats();
  const std::string date = LocaleText(LOCALE_SSHORTDATE);
  const std::string time = LocaleText(LOCALE_STIMEFORMAT);
  const std::string decimal = LocaleText(LOCALE_SDECIMAL);
  if (!date.empty()) formats.short_date = PatternFromWindowsPicture(date);
  if (!time.empty()) formats.long_time = PatternFromWindowsPicture(time);
  // A separator of more than one byte cannot stand in our one-character setting.
  if (decimal.size() == 1 && static_cast<unsigned char>(decimal[0]) < 0x80) {
    formats.decimal_separator = decimal[0];
  }
  return formats;
}

std::string Cp936ToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  if (bytes.size() > 0x7FFFFFFF) bytes = bytes.substr(0, 0x7FFFFFFF);
  const int count = static_cast<int>(bytes.size());
  // The whole text at once when it is valid; character by character otherwise, so that each
  // byte that starts no character becomes one U+FFFD and the rest still decodes.
  const int length =
      ::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes.data(), count, nullptr, 0);
  if (length > 0) {
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(kCodePage936, MB_ERR_INVALID_CHARS, bytes.data(), count, wide.data(),
                          length);
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
  }
  std::u16string units;
  for (size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      units += static_cast<char16_t>(byte);
      ++i;
    } else if (i + 1 < bytes.size() && DecodeOne(bytes.data() + i, 2, units)) {
      i += 2;
    } else if (DecodeOne(bytes.data() + i, 1, units)) {
      ++i;
    } else {
      units += static_cast<char16_t>(kReplacementCharacter);
      ++i;
    }
  }
  return Utf16ToUtf8(units);
}

std::string Utf8ToCp936(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  // Character by character, so that each character the code page lacks, and each broken UTF-8
  // sequence, becomes one '?' (a whole-text conversion would give one per UTF-16 unit or byte).
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out += text[i++];
      continue;
    }
    char32_t code_point = 0;
    const size_t length = DecodeUtf8(text, i, code_point);
    if (length == 0) {
      out += '?';
      i += BrokenSequenceLength(text.substr(i));
      continue;
    }
    i += length;
    wchar_t wide[2];
    int units = 1;
    if (code_point >= 0x10000) {
      wide[0] = static_cast<wchar_t>(0xD800 + ((code_point - 0x10000) >> 10));
      wide[1] = static_cast<wchar_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF));
      units = 2;
    } else {
      wide[0] = static_cast<wchar_t>(code_point);
    }
    char bytes[4];
    BOOL used_default = FALSE;
    const int n = ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                        sizeof bytes, nullptr, &used_default);
    if (n <= 0 || used_default) {
      out += '?';
    } else {
      out.append(bytes, static_cast<size_t>(n));
    }
  }
  return out;
}

}  // namespace vavazav::platform
