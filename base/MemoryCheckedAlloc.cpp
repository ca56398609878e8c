/*
 * Puts a memory check, whose probe tests can replace, in front of large allocations.
 */
#include "base/MemoryCheckedAlloc.h"

#include <atomic>

#include "base/CheckedAlloc.h"
#include "platform/MemoryStatus.h"

namespace {

constexpr uint64_t kUncheckedLimit = 1000000;

std::atomic<MemoryStatusProbe> g_probe{nullptr};

}  // namespace

void* AllocIfMemoryAvailable(uint64_t n) {
  // Exactly 1,000,000 bytes still goes through unchecked.
  if (n > kUncheckedLimit) {
    // Both figures start at the largest value so that a failing probe refuses nothing.
    LMemoryStatus status{UINT64_MAX, UINT64_MAX};
    MemoryStatusProbe probe = g_probe.load(std::memory_order_acquire);
    (probe ? probe : &GetMemoryStatus)(&status);
    uint64_t smaller = status.availableVirtual < status.availablePageFile ? status.availableVirtual
                                                                          : status.availablePageFile;
    // Halving the figure, unlike doubling n, cannot overflow. With 6,000,000 bytes available, a
    // request for 3,000,000 passes and one for 3,000,001 is refused.
    if (smaller / 2 < n) return nullptr;
  }
  return CheckedMalloc(n);
}

void FreeMemoryChecked(void* p) { CheckedFree(p); }

void SetMemoryStatusProbeForTesting(MemoryStatusProbe probe) {
  g_probe.store(probe, std::memory_order_release);
}
