/*
 * Checks that deleting a counted array of thread pointers first stops the threads still running in
 * it and passes over null slots.
 */
#include "base/threads/ThreadArray.h"

#include <gtest/gtest.h>

#include "TestThreads.h"

namespace {

TEST(DeleteThreadPtrArray, StopsRunningThreadsBeforeDeletingThemAndSkipsNullSlots) {
  std::atomic<int> stopped{0};
  FnThread** pool = NewCountedArray<FnThread*>(3);
  ASSERT_NE(pool, nullptr);
  // Slot 1 is never assigned, so it relies on NewCountedArray handing out null slots.
  for (int i : {0, 2}) {
    pool[i] = new FnThread([&](FnThread& self) {
      (void)self.WaitMs(kWaitInfinite);  // until the stop event
      stopped.fetch_add(1);
    });
    ASSERT_TRUE(pool[i]->StartBelowNormal());
  }
  ASSERT_TRUE(Eventually([&] { return pool[0]->runs.load() == 1 && pool[2]->runs.load() == 1; }));
  DeleteThreadPtrArray(pool);
  EXPECT_EQ(stopped.load(), 2);
}

}  // namespace
