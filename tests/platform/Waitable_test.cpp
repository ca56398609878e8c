/*
 * Checks events, waits, threads and the tick clock against real time and real threads. Events are
 * set and then waited on, often with a zero timeout that merely asks for the current state. The
 * thread tests pass a struct or a number to a thread procedure, which fills it in, and read it
 * after the thread's handle or an atomic flag says it is done. Where a thread must not run ahead
 * of the test, it starts suspended or waits at a gate event.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Thread.h"
#include "platform/Waitable.h"

namespace {

struct EventCase {
  const char* name;
  bool manual;
  uint32_t secondWait;  // result of a second zero-time wait after a successful one
};

// GoogleTest finds this overload by argument type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class EventKinds : public ::testing::TestWithParam<EventCase> {};

// A successful wait uses up the signal of an automatic event but leaves a manual one set. The
// second zero-time wait is where the two kinds part.
TEST_P(EventKinds, SignalSurvivesWaitOnlyForManualReset) {
  PlatformHandle event = PlatformCreateEvent(GetParam().manual, false);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(PlatformWaitForHandle(event, 0), kPlatformWaitTimeout);
  // Setting twice leaves one signal, not two.
  EXPECT_TRUE(PlatformSetEvent(event));
  EXPECT_TRUE(PlatformSetEvent(event));
  EXPECT_EQ(PlatformWaitForHandle(event, 0), kPlatformWaitObject0);
  EXPECT_EQ(PlatformWaitForHandle(event, 0), GetParam().secondWait);
  // For the automatic event the signal is already gone, so this also shows that resetting an unset
  // event succeeds.
  EXPECT_TRUE(PlatformResetEvent(event));
  EXPECT_EQ(PlatformWaitForHandle(event, 0), kPlatformWaitTimeout);
  EXPECT_FALSE(PlatformIsEventSet(event));
  PlatformCloseHandle(event);
}

// The names become part of the test names, so they must be unique and free of spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Platform, EventKinds,
                         ::testing::Values(EventCase{"manual", true, kPlatformWaitObject0},
                                           EventCase{"automatic", false, kPlatformWaitTimeout}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlatformWait, ReportsLowestSignalledIndexOfAllSixtyFour) {
  PlatformHandle events[kPlatformMaxWaitHandles];
  // Manual reset, so a wait takes nothing away: event 63 is still set when event 5 joins it, and
  // the second result really is a choice between two.
  for (auto& e : events) e = PlatformCreateEvent(true, false);
  PlatformSetEvent(events[63]);
  EXPECT_EQ(PlatformWaitForHandles(events, 64, 0), kPlatformWaitObject0 + 63);
  PlatformSetEvent(events[5]);
  EXPECT_EQ(PlatformWaitForHandles(events, 64, 0), kPlatformWaitObject0 + 5);
  for (auto& e : events) PlatformCloseHandle(e);
}

TEST(PlatformWait, RefusesBadArguments) {
  PlatformHandle events[kPlatformMaxWaitHandles + 1];
  // One handle more than the limit, all of them signalled, so a failure cannot be mistaken for a
  // timeout.
  for (auto& e : events) e = PlatformCreateEvent(true, true);
  EXPECT_EQ(PlatformWaitForHandles(events, 0, 0), kPlatformWaitFailed);
  EXPECT_EQ(PlatformWaitForHandles(events, 65, 0), kPlatformWaitFailed);
  EXPECT_EQ(PlatformWaitForHandle(nullptr, 0), kPlatformWaitFailed);
  EXPECT_FALSE(PlatformSetEvent(nullptr));
  for (auto& e : events) PlatformCloseHandle(e);
}

TEST(PlatformWait, TimesOutAfterTheGivenTime) {
  PlatformHandle event = PlatformCreateEvent(true, false);
  uint64_t start = PlatformTickCount64();
  EXPECT_EQ(PlatformWaitForHandle(event, 30), kPlatformWaitTimeout);
  uint64_t elapsed = PlatformTickCount64() - start;
  // The lower bound catches a wait that returns early. The upper one is loose, to allow for a busy
  // machine.
  EXPECT_GE(elapsed, 30u);
  EXPECT_LT(elapsed, 2000u);
  PlatformCloseHandle(event);
}

TEST(PlatformWait, OneSetOfAnAutoResetEventReleasesOneWaiter) {
  PlatformHandle event = PlatformCreateEvent(false, false);
  std::atomic<int> released{0};
  // Runs on two threads at once, hence the atomic counter. The loser gives up after 100 ms, so
  // both joins return.
  auto waiter = [&] {
    if (PlatformWaitForHandle(event, 100) == kPlatformWaitObject0) released.fetch_add(1);
  };
  std::thread a(waiter), b(waiter);
  // Gives both threads time to start waiting. Should one be late, the count is still 1, because
  // the single signal goes to whichever takes it first.
  PlatformSleep(20);
  PlatformSetEvent(event);
  a.join();
  b.join();
  EXPECT_EQ(released.load(), 1);
  PlatformCloseHandle(event);
}

// Thread procedure that leaves its own id in the caller's variable and ends with exit code 7. The
// caller must keep that variable alive until the thread has ended.
uint32_t RecordOwnId(void* argument) {
  *static_cast<uint32_t*>(argument) = PlatformCurrentThreadId();
  return 7;
}

TEST(PlatformThread, HandleIsSignalledWithExitCodeWhenProcReturns) {
  uint32_t seen = 0, id = 0;
  PlatformHandle thread = PlatformCreateThread(RecordOwnId, &seen, false, &id);
  ASSERT_NE(thread, nullptr);
  // The wait has to succeed before `seen` is read, as it is what shows that the thread has
  // finished writing.
  ASSERT_EQ(PlatformWaitForHandle(thread, 5000), kPlatformWaitObject0);
  EXPECT_EQ(seen, id);
  EXPECT_NE(id, PlatformCurrentThreadId());
  EXPECT_EQ(PlatformGetThreadId(thread), id);
  uint32_t code = 0;
  EXPECT_TRUE(PlatformGetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // An ended thread stays signalled.
  EXPECT_EQ(PlatformWaitForHandle(thread, 0), kPlatformWaitObject0);
  PlatformCloseHandle(thread);
}

TEST(PlatformThread, SuspendedThreadRunsOnlyWhenResumed) {
  uint32_t seen = 0;
  PlatformHandle thread = PlatformCreateThread(RecordOwnId, &seen, true, nullptr);
  ASSERT_NE(thread, nullptr);
  // The timeout shows that the thread has not ended, and the exit code is refused for the same
  // reason.
  EXPECT_EQ(PlatformWaitForHandle(thread, 20), kPlatformWaitTimeout);
  EXPECT_FALSE(PlatformGetExitCodeThread(thread, nullptr));
  EXPECT_TRUE(PlatformResumeThread(thread));
  // Resuming works once; a thread that is already running reports false.
  EXPECT_FALSE(PlatformResumeThread(thread));
  EXPECT_EQ(PlatformWaitForHandle(thread, 5000), kPlatformWaitObject0);
  EXPECT_EQ(seen, PlatformGetThreadId(thread));
  PlatformCloseHandle(thread);
}

// Filled in by ReportFacts on the new thread and read by the test after that thread ends.
// `priority` starts at an unlikely value, so a missing report cannot pass for a real one.
struct ThreadFacts {
  char name[32] = {};
  int priority = 99;
  bool altStack = false;
  PlatformHandle gate = nullptr;
};

uint32_t ReportFacts(void* argument) {
  auto* facts = static_cast<ThreadFacts*>(argument);
  PlatformSetCurrentThreadName("ThreadVideoSinkWithALongName");
  // The buffer is larger than the name can be, so any cut comes from setting the name, not from
  // reading it.
  pthread_getname_np(pthread_self(), facts->name, sizeof facts->name);
  facts->altStack = PlatformSetThreadStackGuarantee(0x8000);
  stack_t current = {};
  // With a null first argument this only queries. The guarantee is confirmed by the system's own
  // answer: an alternate signal stack is enabled and has at least 0x8000 bytes.
  sigaltstack(nullptr, &current);
  facts->altStack = facts->altStack && !(current.ss_flags & SS_DISABLE) && current.ss_size >= 0x8000;
  // Holds the thread here while the test changes its priority from outside. Read before the gate,
  // the priority could be one of the earlier values.
  PlatformWaitForHandle(facts->gate, kPlatformInfinite);
  facts->priority = PlatformGetCurrentThreadPriority();
  return 0;
}

TEST(PlatformThread, NameIsCutToFifteenBytesAndPriorityIsRemembered) {
  ThreadFacts facts;
  facts.gate = PlatformCreateEvent(true, false);
  PlatformHandle thread = PlatformCreateThread(ReportFacts, &facts, true, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(PlatformGetThreadPriority(thread), kThreadPriorityNormal);
  // Set while the thread is still suspended, so a priority can be given before the thread first
  // runs.
  EXPECT_TRUE(PlatformSetThreadPriority(thread, kThreadPriorityBelowNormal));
  PlatformResumeThread(thread);
  // Raising may be refused by the system; the priority asked for is still reported.
  EXPECT_TRUE(PlatformSetThreadPriority(thread, kThreadPriorityHighest));
  EXPECT_TRUE(PlatformSetThreadPriority(thread, 40));  // clamped
  // The out-of-range 40 was accepted and brought down to the highest level.
  EXPECT_EQ(PlatformGetThreadPriority(thread), kThreadPriorityTimeCritical);
  // The last change before the gate opens, and therefore the value the thread must report.
  PlatformSetThreadPriority(thread, kThreadPriorityLowest);
  PlatformSetEvent(facts.gate);
  // An assertion, as `facts` is on this stack and must not be read until the thread has finished
  // with it.
  ASSERT_EQ(PlatformWaitForHandle(thread, 5000), kPlatformWaitObject0);
  EXPECT_STREQ(facts.name, "ThreadVideoSink");
  EXPECT_EQ(facts.priority, kThreadPriorityLowest);
  EXPECT_TRUE(facts.altStack);
  PlatformCloseHandle(thread);
  PlatformCloseHandle(facts.gate);
}

// `done` is atomic because the test polls it: with the thread's handle closed, there is nothing
// left to wait on.
struct DetachedRun {
  PlatformHandle gate = nullptr;
  std::atomic<bool> done{false};
};

uint32_t WaitForGate(void* argument) {
  auto* run = static_cast<DetachedRun*>(argument);
  PlatformWaitForHandle(run->gate, kPlatformInfinite);
  // The thread's last use of `run`. Once the test sees the flag, it may close the gate and let the
  // struct go out of scope.
  run->done.store(true);
  return 0;
}

TEST(PlatformThread, HandleMayBeClosedWhileTheThreadRuns) {
  DetachedRun run;
  run.gate = PlatformCreateEvent(true, false);
  PlatformHandle thread = PlatformCreateThread(WaitForGate, &run, false, nullptr);
  ASSERT_NE(thread, nullptr);
  // Closed while the thread is still held at the gate, so the thread has to outlive its handle.
  PlatformCloseHandle(thread);
  PlatformSetEvent(run.gate);
  uint64_t start = PlatformTickCount64();
  while (!run.done.load() && PlatformTickCount64() - start < 5000) PlatformSleep(1);
  EXPECT_TRUE(run.done.load());
  PlatformCloseHandle(run.gate);
}

TEST(PlatformClock, TickCountIsMonotonicMilliseconds) {
  uint64_t a = PlatformTickCount64();
  PlatformSleep(15);
  uint64_t b = PlatformTickCount64();
  EXPECT_GE(b - a, 15u);
  EXPECT_LT(b - a, 2000u);
}

}  // namespace
