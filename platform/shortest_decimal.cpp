#include "platform/shortest_decimal.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace vavazav::platform {

namespace {

char* Copy(char* out, const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

// Lays out significant digits d1 d2 ... dn meaning d1.d2...dn x 10^exponent as the exact style
// does: fixed within [1e-4, 1e15), else the mantissa, "E" and the exponent without a plus sign
// or leading zeros.
char* LayOut(char* out, const char* digits, int count, int exponent, char separator) {
  const size_t n = static_cast<size_t>(count);
  if (exponent >= -4 && exponent < 15) {
    if (exponent < 0) {
      *out++ = '0';
      *out++ = separator;
      for (int i = 0; i < -exponent - 1; ++i) *out++ = '0';
      std::memcpy(out, digits, n);
      return out + n;
    }
    const int integer = exponent + 1;
    if (count <= integer) {
      std::memcpy(out, digits, n);
      out += n;
      for (int i = count; i < integer; ++i) *out++ = '0';
      return out;
    }
    std::memcpy(out, digits, static_cast<size_t>(integer));
    out += integer;
    *out++ = separator;
    std::memcpy(out, digits + integer, static_cast<size_t>(count - integer));
    return out + (count - integer);
  }
  *out++ = digits[0];
  if (count > 1) {
    *out++ = separator;
    std::memcpy(out, digits + 1, n - 1);
    out += count - 1;
  }
  *out++ = 'E';
  const auto [end, ec] = std::to_chars(out, out + 8, exponent);
  (void)ec;
  return end;
}

template <class T>
char* WriteShortest(char* out, T value, char separator) {
  if (std::isnan(value)) return Copy(out, "NAN");
  if (std::isinf(value)) return Copy(out, value < 0 ? "-INF" : "INF");
  if (value == 0) return Copy(out, "0");  // and -0
  if (value < 0) {
    *out++ = '-';
    value = -value;
  }
  // The shortest digits that read back as the same T: "d[.ddd]e(+|-)xx".
  char text[32];
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  (void)ec;  // cannot fail: the buffer holds any of them
  char digits[20];
  int count = 0;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  ++p;
  const bool negative_exponent = *p == '-';
  int exponent = 0;
  for (++p; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  if (negative_exponent) exponent = -exponent;
  return LayOut(out, digits, count, exponent, separator);
}

}  // namespace

char* WriteShortestDecimal(char* out, float value, char separator) {
  return WriteShortest(out, value, separator);
}

char* WriteShortestDecimal(char* out, double value, char separator) {
  return WriteShortest(out, value, separator);
}

}  // namespace vavazav::platform
