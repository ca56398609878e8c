/*
 * Weighs large requests against the system's memory figures before they reach the heap; the typed
 * helpers go through the same test.
 */
#include "base/containers/MemoryCheck.h"

#include <algorithm>

#include "platform/MemoryStatus.h"

bool IsMemoryAvailableFor(uint64_t bytes) {
  if (bytes <= kMemoryCheckThreshold) return true;
  // Preset to the largest value so that a failing query refuses nothing.
  LMemoryStatus status{UINT64_MAX, UINT64_MAX};
  QueryMemoryStatus(&status);
  // Half of any figure is at most 2^63 - 1, so a saturated size of UINT64_MAX is refused even when
  // the query fails.
  return std::min(status.availableVirtual, status.availablePageFile) / 2 >= bytes;
}

void* AllocIfMemoryAvailable(uint64_t bytes) {
  if (!IsMemoryAvailableFor(bytes)) return nullptr;
  return CheckedMalloc(bytes);
}

float* AllocFloatArray(uint64_t n) { return AllocArrayIfMemoryAvailable<float>(n); }
double* AllocDoubleArray(uint64_t n) { return AllocArrayIfMemoryAvailable<double>(n); }
int16_t* AllocInt16Array(uint64_t n) { return AllocArrayIfMemoryAvailable<int16_t>(n); }
