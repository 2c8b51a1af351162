#include "platform/core/windows_1252.h"

namespace platform {

namespace {

constexpr char kUnmappable = '?';

// What 0x80 to 0x9F stand for in Windows-1252 (0: unused); every other
// byte is the Unicode code point of the same value.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char windows1252Of(char32_t code) {
  if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == code) return static_cast<char>(0x80 + i);
  return kUnmappable;
}

// Decodes the UTF-8 sequence at text; false for a byte that does not begin
// a well-formed one (a stray continuation, an overlong form, a surrogate,
// a sequence cut short), which is then skipped alone.
bool decode(const unsigned char* text, char32_t* code, int* length) {
  const unsigned char lead = text[0];
  if (lead < 0x80) {
    *code = lead;
    *length = 1;
    return true;
  }
  // The lead byte tells the number of continuation bytes and the lead's
  // own bits; each count has a least code point it may stand for.
  int count = 0;
  if ((lead & 0xE0) == 0xC0) count = 1;
  else if ((lead & 0xF0) == 0xE0) count = 2;
  else if ((lead & 0xF8) == 0xF0) count = 3;
  else return false;
  constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};
  *code = lead & (0x7F >> (count + 1));
  for (int i = 1; i <= count; ++i) {
    if ((text[i] & 0xC0) != 0x80) return false;  // the terminator included
    *code = *code << 6 | (text[i] & 0x3F);
  }
  if (*code < kLeast[count] || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return false;
  *length = count + 1;
  return true;
}

}  // namespace

std::string windows1252FromUtf8(const char* text) {
  std::string out;
  const auto* at = reinterpret_cast<const unsigned char*>(text);
  while (*at) {
    char32_t code = 0;
    int length = 1;
    out += decode(at, &code, &length) ? windows1252Of(code) : kUnmappable;
    at += length;
  }
  return out;
}

}  // namespace platform
