/*
 * Hands out zeroed work arrays and one uninitialised table, each only after the system's memory
 * figures have been weighed. Null therefore means either a refusal or a failed allocation, and
 * callers cannot tell which.
 */
#include "base/containers/GuardedArrays.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/CountedArray.h"
#include "base/containers/MemoryCheck.h"
#include "platform/MemoryStatus.h"

namespace {
// The check weighs the elements asked for; the count's header rides along.
template <typename T>
T* GuardedCountedArray(uint64_t n) {
  if (!IsMemoryAvailableFor(SaturatingArrayBytes(n, sizeof(T)))) return nullptr;
  return NewCountedArray<T>(n);
}
}  // namespace

LGuardedRecord32* AllocGuardedRecords32(uint64_t n) { return GuardedCountedArray<LGuardedRecord32>(n); }

LNalUnitEntry* AllocNalUnitArray(uint64_t n) { return GuardedCountedArray<LNalUnitEntry>(n); }

uint8_t* AllocGuardedBlocks1K(uint64_t n) {
  uint64_t bytes = SaturatingArrayBytes(n, 1024);
  auto* blocks = static_cast<uint8_t*>(AllocIfMemoryAvailable(bytes));
  if (blocks) std::memset(blocks, 0, bytes);
  return blocks;
}

uint8_t* AllocPaletteCacheTable() {
  LMemoryStatus status{UINT64_MAX, UINT64_MAX};
  QueryMemoryStatus(&status);
  // Half must reach the full 2 MiB, so 4 MiB has to be available: 4194304 / 2 = 2097152 passes,
  // 4194303 / 2 = 2097151 is refused.
  if (std::min(status.availableVirtual, status.availablePageFile) / 2 <= kPaletteCacheTableBytes - 1) return nullptr;
  return static_cast<uint8_t*>(CheckedMalloc(kPaletteCacheTableBytes));
}
