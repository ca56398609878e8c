/*
 * Checks that the silent sink reports no cancel and that its waits answer from the handles or from
 * the elapsed time, using one signalled and one unsignalled event.
 */
#include "base/threads/SilentProgressSink.h"

#include <gtest/gtest.h>

#include "platform/Event.h"

namespace {

TEST(SilentProgressSink, NeverCancelsAndWaitsForHandlesOrTheTime) {
  LSilentProgressSink sink;
  EXPECT_FALSE(sink.IsCancelled());
  EXPECT_EQ(sink.WaitMs(1), LWaitResult::kSignalled);

  PlatformHandle set = PlatformCreateEvent(true, true);
  PlatformHandle unset = PlatformCreateEvent(true, false);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(unset, nullptr);
  EXPECT_EQ(sink.WaitForHandle(set, 0), LWaitResult::kSignalled);
  EXPECT_EQ(sink.WaitForHandle(unset, 5), LWaitResult::kTimedOut);
  EXPECT_EQ(sink.WaitForHandleNoTimeout(set), LWaitResult::kSignalled);

  LHandleSet handles;
  handles.Add(unset);
  EXPECT_EQ(sink.WaitForHandles(&handles, 5), LWaitResult::kTimedOut);
  // Adding the signalled event to the same set flips the answer, so one signalled handle out of
  // two is enough.
  handles.Add(set);
  EXPECT_EQ(sink.WaitForHandles(&handles, 5), LWaitResult::kSignalled);
  LHandleSet empty;
  EXPECT_EQ(sink.WaitForHandles(&empty, 1), LWaitResult::kTimedOut);

  PlatformCloseHandle(set);
  PlatformCloseHandle(unset);
}

}  // namespace
