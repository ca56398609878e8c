/*
 * Wraps malloc and free so that a failure is counted, passed to a hook and returned as null. The
 * counter, hook and allocator are process-wide atomics shared by all threads.
 */
#include "base/containers/CheckedAlloc.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<int32_t> g_allocationFailures{0};
std::atomic<AllocationFailureHook> g_failureHook{nullptr};
std::atomic<RawAllocator> g_rawAllocator{nullptr};

}  // namespace

void* CheckedMalloc(uint64_t n) {
  RawAllocator allocator = g_rawAllocator.load(std::memory_order_acquire);
  // malloc(0) may return null on success; ask for one byte so null always means failure.
  size_t bytes = n == 0 ? 1 : static_cast<size_t>(n);
  void* p = nullptr;
  // Where size_t is narrower than 64 bits, a larger n would be cut short by the cast, so it counts
  // as a failure instead.
  if (n <= SIZE_MAX) p = allocator ? allocator(bytes) : std::malloc(bytes);
  if (!p) ReportAllocationFailure();
  return p;
}

// Blocks from a replacement allocator end here too, so it must return memory that free accepts.
void CheckedFree(void* p) { std::free(p); }

void ReportAllocationFailure() {
  g_allocationFailures.fetch_add(1, std::memory_order_relaxed);
  OnAllocationFailure();
}

void OnAllocationFailure() {
  // Loaded once, so that a hook removed meanwhile cannot become null between test and call.
  if (AllocationFailureHook hook = g_failureHook.load(std::memory_order_acquire)) hook();
}

int32_t AllocationFailureCount() { return g_allocationFailures.load(std::memory_order_relaxed); }

void SetAllocationFailureHook(AllocationFailureHook hook) {
  g_failureHook.store(hook, std::memory_order_release);
}

void SetRawAllocatorForTesting(RawAllocator allocator) {
  g_rawAllocator.store(allocator, std::memory_order_release);
}
