// The parts of the text helpers that depend on Windows: the user's locale and code page 936.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "platform/text.h"
#include "platform/unicode.h"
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
  const std::u16string units = Utf8ToUtf16(text);
  if (units.size() > 0x7FFFFFFF) return {};
  const std::wstring wide(units.begin(), units.end());
  const int count = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(), count,
                                           nullptr, 0, "?", nullptr);
  if (length <= 0) return std::string(units.size(), '?');
  std::string out(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(), count, out.data(), length,
                        "?", nullptr);
  return out;
}

}  // namespace vavazav::platform
