/*
 * Tests running a conversion task on a detached thread while the caller waits for its result or
 * for a cancel. The task signals that it has started and then waits on its sink, so a test decides
 * when it ends by setting an event. After a cancel the caller returns first and the task winds
 * down in the background. The tests therefore wait until the thread list is empty and the task is
 * deleted before their local state goes away.
 */
#include "base/threads/ConversionThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "RecordingSink.h"
#include "TestThreads.h"
#include "base/threads/Thread.h"
#include "platform/Event.h"

namespace {

struct TaskState {
  PlatformHandle started = PlatformCreateEvent(true, false);
  PlatformHandle finish = PlatformCreateEvent(true, false);
  std::atomic<bool> sawStop{false};
  std::atomic<bool> deleted{false};
  ~TaskState() {
    PlatformCloseHandle(started);
    PlatformCloseHandle(finish);
  }
};

class TestTask : public LConversionTask {
 public:
  TestTask(TaskState* state, LJobResult result) : state(state), result(result) {}
  // This is the task's last use of the state. The state lives on the test's stack, so a test must
  // see `deleted` before it returns.
  ~TestTask() override { state->deleted = true; }
  LJobResult Run(LProgressSink* sink) override {
    PlatformSetEvent(state->started);
    if (sink->WaitForHandle(state->finish, kWaitInfinite) == LWaitResult::kCancelled) {
      state->sawStop = true;
      return LJobResult::kCancelled;
    }
    return result;
  }
  TaskState* state;
  LJobResult result;
};

// The caller's sink: waits for real, cancelled on request.
class CallerSink : public RecordingSink {
 public:
  std::atomic<bool> cancel{false};
  PlatformHandle cancelEvent = PlatformCreateEvent(true, false);
  ~CallerSink() { PlatformCloseHandle(cancelEvent); }
  bool IsCancelled() override { return PlatformIsEventSet(cancelEvent); }
  LWaitResult WaitForHandle(LWaitHandle handle, uint32_t ms) override {
    // The cancel event comes first in the array, so index 0 means cancelled and index 1 means that
    // the awaited handle was signalled. Any other result is reported as a timeout.
    PlatformHandle both[2] = {cancelEvent, handle.handle};
    uint32_t r = PlatformWaitForHandles(both, 2, ms);
    return r == kPlatformWaitObject0 ? LWaitResult::kCancelled
                                     : r == kPlatformWaitObject0 + 1 ? LWaitResult::kSignalled
                                                                     : LWaitResult::kTimedOut;
  }
};

TEST(ConversionThread, TheCallerGetsTheResultAndTheThreadCleansUp) {
  LThreadList list;
  TaskState state;
  // The event is set beforehand, so the task's wait ends at once and Run returns the result it was
  // given.
  PlatformSetEvent(state.finish);
  CallerSink sink;
  EXPECT_EQ(RunDetachedConversion(&sink, &list, new TestTask(&state, LJobResult::kFailed)), LJobResult::kFailed);
  // The thread leaves the list before it deletes its task: wait for both.
  EXPECT_TRUE(Eventually([&] { return list.IsEmpty() && state.deleted; }));
}

TEST(ConversionThread, ACancelReturnsAtOnceAndTheConversionStopsInTheBackground) {
  LThreadList list;
  TaskState state;
  CallerSink sink;
  // Cancel once the conversion runs; the caller must not wait for it to end.
  FnThread canceller([&](FnThread&) {
    // Waiting for `started` makes sure the cancel meets a running task. The `finish` event is
    // never set in this test, so Run can end only through the stop request, which is what
    // `sawStop` confirms.
    PlatformWaitForHandle(state.started, kPlatformInfinite);
    PlatformSetEvent(sink.cancelEvent);
  });
  canceller.Start(0);
  EXPECT_EQ(RunDetachedConversion(&sink, &list, new TestTask(&state, LJobResult::kDone)), LJobResult::kCancelled);
  EXPECT_TRUE(Eventually([&] { return list.IsEmpty() && state.deleted; }));
  EXPECT_TRUE(state.sawStop);
}

TEST(ConversionThread, BadArgumentsFailAndFreeTheTask) {
  TaskState state;
  CallerSink sink;
  // The call takes over the task even when it fails. Without a list no thread is involved, so the
  // task is already gone on return and can be checked without polling.
  EXPECT_EQ(RunDetachedConversion(&sink, nullptr, new TestTask(&state, LJobResult::kDone)), LJobResult::kFailed);
  EXPECT_TRUE(state.deleted);
  EXPECT_EQ(RunDetachedConversion(&sink, nullptr, nullptr), LJobResult::kFailed);
}

}  // namespace
