// Test helper: while alive, CheckedMalloc succeeds for the first `successes`
// allocations and fails every one after.
#pragma once

#include <atomic>
#include <cstdlib>

#include "base/containers/CheckedAlloc.h"

class FailingAllocator {
 public:
  explicit FailingAllocator(int successes) {
    Remaining().store(successes);
    SetRawAllocatorForTesting(&Allocate);
  }
  ~FailingAllocator() { SetRawAllocatorForTesting(nullptr); }
  FailingAllocator(const FailingAllocator&) = delete;
  FailingAllocator& operator=(const FailingAllocator&) = delete;

 private:
  static std::atomic<int>& Remaining() {
    static std::atomic<int> remaining{0};
    return remaining;
  }
  static void* Allocate(size_t n) {
    if (Remaining().fetch_sub(1) <= 0) return nullptr;
    return std::malloc(n);
  }
};
