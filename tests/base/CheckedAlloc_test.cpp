/*
 * Tests that a failed allocation returns null, raises a failure counter by one and calls an
 * optional hook, while a successful one touches neither. The counter carries over between tests,
 * so the checks compare it with a value read beforehand.
 */
#include "base/containers/CheckedAlloc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "FailingAllocator.h"

namespace {

std::atomic<int> g_hookCalls{0};
void CountingHook() { g_hookCalls.fetch_add(1); }

TEST(CheckedAlloc, SuccessLeavesCounterAndHookAlone) {
  SetAllocationFailureHook(CountingHook);
  int32_t before = AllocationFailureCount();
  int calls = g_hookCalls.load();
  void* p = CheckedMalloc(64);
  ASSERT_NE(p, nullptr);
  CheckedFree(p);
  EXPECT_EQ(AllocationFailureCount(), before);
  EXPECT_EQ(g_hookCalls.load(), calls);
  SetAllocationFailureHook(nullptr);
}

TEST(CheckedAlloc, FailureCountsOnceAndCallsHook) {
  SetAllocationFailureHook(CountingHook);
  FailingAllocator failing(0);
  int32_t before = AllocationFailureCount();
  int calls = g_hookCalls.load();
  EXPECT_EQ(CheckedMalloc(16), nullptr);
  EXPECT_EQ(AllocationFailureCount(), before + 1);
  EXPECT_EQ(g_hookCalls.load(), calls + 1);
  SetAllocationFailureHook(nullptr);
}

TEST(CheckedAlloc, HugeRequestFailsWithoutThrowing) {
  int32_t before = AllocationFailureCount();
  // No allocator can satisfy this size, so the failure path runs with the normal allocator in
  // place.
  EXPECT_EQ(CheckedMalloc(UINT64_MAX), nullptr);
  EXPECT_EQ(AllocationFailureCount(), before + 1);
}

TEST(CheckedAlloc, TwoThreadsFailingAtOnceRaiseCounterByTwo) {
  FailingAllocator failing(0);
  int32_t before = AllocationFailureCount();
  // The barrier releases both threads together to make their failures overlap. If the counter were
  // raised by a plain read and write, one of the two could be lost and the total would be one
  // short.
  std::barrier start(2);
  auto fail = [&] {
    start.arrive_and_wait();
    EXPECT_EQ(CheckedMalloc(8), nullptr);
  };
  std::thread a(fail), b(fail);
  a.join();
  b.join();
  EXPECT_EQ(AllocationFailureCount(), before + 2);
}

}  // namespace
