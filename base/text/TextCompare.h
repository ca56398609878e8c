// Length and equality of NUL-terminated text, with ASCII-only case folding
// where named: the extensions, keys and names that file formats and the
// system define compare this way, never by the locale's or Unicode's rules.
#pragma once

#include <cstdint>

constexpr char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// The characters before the NUL; 0 for null.
template <typename Ch>
constexpr uint64_t TextLength(const Ch* text) {
  uint64_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

// Both texts (neither null) hold the same characters.
constexpr bool TextEquals(const char16_t* a, const char16_t* b) {
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b;
}

// The same but for the case of ASCII letters; b's bytes are characters
// 0 to 255.
constexpr bool TextEqualsNoCase(const char16_t* a, const char16_t* b) {
  for (; *a && LowerAscii(*a) == LowerAscii(*b); ++a, ++b) {
  }
  return LowerAscii(*a) == LowerAscii(*b);
}
constexpr bool TextEqualsNoCase(const char16_t* a, const char* b) {
  for (; *a && LowerAscii(*a) == static_cast<unsigned char>(LowerAscii(*b)); ++a, ++b) {
  }
  return LowerAscii(*a) == static_cast<unsigned char>(LowerAscii(*b));
}
