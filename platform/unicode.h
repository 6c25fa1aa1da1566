#pragma once

// UTF-8 and UTF-16 helpers of the platform layer. Nothing here fails: what cannot be decoded
// becomes U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

namespace vavazav::platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the well-formed UTF-8 sequence at text[i]: its length, or 0 when the byte starts none
// (then `code_point` is unspecified).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& code_point);
// Appends one code point; surrogates and values past U+10FFFF become U+FFFD.
void AppendUtf8(std::string& out, char32_t code_point);
// Appends one code point as UTF-16 (a surrogate pair past U+FFFF); surrogates and values past
// U+10FFFF become U+FFFD.
void AppendUtf16(std::u16string& out, char32_t code_point);
// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);
// The same from UTF-16LE bytes, as files hold them; an odd last byte is dropped.
std::string Utf16LeToUtf8(std::string_view bytes);
// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

}  // namespace vavazav::platform
