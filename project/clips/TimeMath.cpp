/*
 * Turns a double into a 64-bit integer with a defined result for any input.
 */
#include "project/clips/TimeMath.h"

#include <cmath>

int64_t TruncToInt64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is one past INT64_MAX, so equality saturates too; -2^63 is exactly INT64_MIN and
  // converts.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value < -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(value);
}
