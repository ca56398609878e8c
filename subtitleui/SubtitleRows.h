// Small texts the editor's list and fields show.
#pragma once

#include <cstdint>
#include <string>

// A number as decimal digits ("%d").
inline std::u16string DecimalText(int64_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}
