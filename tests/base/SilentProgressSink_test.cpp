#include "base/threads/SilentProgressSink.h"

#include <gtest/gtest.h>

#include "platform/Event.h"

namespace {

TEST(SilentProgressSink, NeverCancelsAndWaitsForHandlesOrTheTime) {
  LSilentProgressSink sink;
  EXPECT_FALSE(sink.IsCancelled());
  EXPECT_EQ(sink.WaitMs(1), 0);

  PlatformHandle set = PlatformCreateEvent(true, true);
  PlatformHandle unset = PlatformCreateEvent(true, false);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(unset, nullptr);
  EXPECT_EQ(sink.WaitForHandle(set, 0), 0);
  EXPECT_EQ(sink.WaitForHandle(unset, 5), 2);
  EXPECT_EQ(sink.WaitForHandleNoTimeout(set), 0);

  LHandleSet handles;
  handles.Add(unset);
  EXPECT_EQ(sink.WaitForHandles(&handles, 5), 2);
  handles.Add(set);
  EXPECT_EQ(sink.WaitForHandles(&handles, 5), 0);
  LHandleSet empty;
  EXPECT_EQ(sink.WaitForHandles(&empty, 1), 2);

  PlatformCloseHandle(set);
  PlatformCloseHandle(unset);
}

}  // namespace
