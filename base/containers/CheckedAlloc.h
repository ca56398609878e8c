// Checked allocation: every heap allocation that fails is counted and
// reported, and the caller carries on with a null pointer. Nothing here throws
// or ends the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

// Allocates n bytes (uninitialised). On failure increments the process-wide
// failure counter, calls OnAllocationFailure and returns null.
void* CheckedMalloc(uint64_t n);

// Releases a block from CheckedMalloc; null is ignored.
void CheckedFree(void* p);

// The two steps every allocation site takes after a failed allocation made by
// other means (array new, typed allocators): count, then report.
void ReportAllocationFailure();

// Called right after a failed allocation, once the counter has been raised.
// Records the failure for diagnostics through the registered hook and returns.
void OnAllocationFailure();

// Number of allocation failures since start; only ever increases.
int32_t AllocationFailureCount();

// The application's diagnostics register what a failure records (usage
// statistics, a call-stack record). Callable from any thread; null removes it.
using AllocationFailureHook = void (*)();
void SetAllocationFailureHook(AllocationFailureHook hook);

// Test seam: replaces the allocator behind CheckedMalloc (null restores
// malloc), so tests can make allocations fail on purpose.
using RawAllocator = void* (*)(size_t n);
void SetRawAllocatorForTesting(RawAllocator allocator);

// Makes an object with new (std::nothrow); a failure is counted and reported
// and the caller gets null, as with CheckedMalloc.
template <typename T, typename... Args>
T* CheckedNew(Args&&... args) {
  T* object = new (std::nothrow) T(std::forward<Args>(args)...);
  if (!object) ReportAllocationFailure();
  return object;
}
