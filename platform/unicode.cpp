/*
 * Converts text between UTF-8 and UTF-16, one code point at a time and with no state kept between
 * calls. Each whole-text conversion reads a code point from its input and hands it to the appender
 * of the other encoding, which replaces values that cannot be encoded. Both UTF-16 readers share
 * one template and differ only in how they fetch a code unit.
 */
#include "platform/unicode.h"

namespace vavazav::platform {

size_t DecodeUtf8(std::string_view text, size_t i, char32_t& code_point) {
  if (i >= text.size()) return 0;
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  size_t length;
  char32_t min;
  // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so neither
  // range is accepted as a lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    min = 0x80;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    min = 0x800;
    code_point = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    min = 0x10000;
    code_point = lead & 0x07;
  } else {
    return 0;
  }
  // The subtraction cannot wrap, because i is already known to be below the size.
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(i + k) & 0x3F);
  }
  // The lead alone does not rule out overlong forms: E0 80 80 decodes to 0, below the minimum
  // 0x800.
  if (code_point < min || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacementCharacter;
  if (c >= 0x10000) {
    // U+1F600 leaves 0xF600 after the subtraction, giving D83D and DE00.
    out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

namespace {

// `count` UTF-16 code units, the k-th given by `unit(k)`, to UTF-8.
template <typename Unit>
std::string UnitsToUtf8(size_t count, Unit unit) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    char32_t c = unit(i);
    // An unpaired surrogate stays in c for AppendUtf8 to replace; the unit after it is not
    // consumed.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
      const char32_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
        ++i;
      }
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view units) {
  return UnitsToUtf8(units.size(), [&](size_t k) { return char32_t{units[k]}; });
}

std::string Utf16LeToUtf8(std::string_view bytes) {
  return UnitsToUtf8(bytes.size() / 2, [&](size_t k) {
    // Without the unsigned casts, a byte from 0x80 up could sign-extend and spoil the other half.
    return static_cast<char32_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                 (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
  });
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    size_t length = DecodeUtf8(text, i, c);
    if (length == 0) {
      c = kReplacementCharacter;
      // Skipping a single byte resynchronises at the next one: E2 82 41 gives two U+FFFD, then
      // "A".
      length = 1;
    }
    i += length;
    AppendUtf16(out, c);
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    size_t length = DecodeUtf8(text, i, c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace vavazav::platform
