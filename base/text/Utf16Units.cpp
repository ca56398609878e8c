#include "base/text/Utf16Units.h"

int64_t CountUtf16Units(const char16_t* text, int64_t n) {
  if (!text) return 0;
  int64_t units = 0;
  for (int64_t c = 0; c < n && text[units] != 0; ++c) {
    char16_t u = text[units];
    // The unit after a high surrogate is read only when it is not the
    // terminator, and taken only when it is a low surrogate.
    bool pair = u >= 0xD800 && u <= 0xDBFF && text[units + 1] >= 0xDC00 && text[units + 1] <= 0xDFFF;
    units += pair ? 2 : 1;
  }
  return units;
}
