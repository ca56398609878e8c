/*
 * Orders records by the signed integer at their start, copied out with memcpy so that records need
 * no alignment.
 */
#include "base/containers/SortCompare.h"

#include <cstdint>
#include <cstring>

int CompareAscending32(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x > y ? 1 : -1;
}

int CompareAscending64(const void* a, const void* b) {
  int64_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x > y ? 1 : -1;
}
