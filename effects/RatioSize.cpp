#include "effects/RatioSize.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

bool RatioSide(int64_t side, int64_t multiplier, int64_t divisor, int32_t* out) {
  if (divisor == 0) return false;
  int64_t result = side * multiplier / divisor;  // sides and terms are 32-bit: no overflow
  if (result < 1 || result > kMaxRatioSide) return false;
  *out = static_cast<int32_t>(result);
  return true;
}

int32_t ParseInt32Or(const char* text, int32_t defaultValue) {
  if (!text || !*text) return defaultValue;
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text, &end, 10);
  if (end == text || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return defaultValue;
  return static_cast<int32_t>(v);
}
