/*
 * Measures the part before the separator, then copies what fits; a result above 259 tells the
 * caller the copy was cut.
 */
#include "base/text/CopyUntilChar.h"

int64_t CopyUntilCharW(const char16_t* text, char16_t stop, char16_t* output) {
  int64_t length = 0;
  while (text[length] && text[length] != stop) ++length;
  int64_t copied = length < 259 ? length : 259;
  for (int64_t i = 0; i < copied; ++i) output[i] = text[i];
  output[copied] = 0;
  return length;
}
