#include "effects/RatioSize.h"


bool RatioSide(int64_t side, int64_t multiplier, int64_t divisor, int32_t* out) {
  if (divisor == 0) return false;
  int64_t result = side * multiplier / divisor;  // sides and terms are 32-bit: no overflow
  if (result < 1 || result > kMaxRatioSide) return false;
  *out = static_cast<int32_t>(result);
  return true;
}
