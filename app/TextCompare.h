// Comparing names without regard to ASCII letter case, as key names and
// switch values are compared.
#pragma once

#include <cstdint>

// ASCII 'A'..'Z' as 'a'..'z', other characters as they are.
inline char16_t LowerAsciiW(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The whole texts are equal without regard to ASCII case.
inline bool EqualsNoCaseW(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    if (LowerAsciiW(*a) != LowerAsciiW(*b)) return false;
  }
  return *a == *b;
}
