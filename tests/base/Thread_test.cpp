/*
 * Checks a thread's life from start to stop: what its handle, id and stop event show, how a stop
 * ends each kind of wait, and how threads owned by a list are deleted. Bodies are lambdas run on
 * the thread under test, and they report through atomics that the test reads after a poll or after
 * the stop. Where the thread is a local, those atomics are declared before it, so its destructor
 * stops the thread while they still exist. Some tests also read the wait table to see a waiter's
 * record come and go.
 */
#include "base/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TestThreads.h"
#include "base/threads/SilentProgressSink.h"
#include "base/threads/ThreadTable.h"
#include "platform/Event.h"
#include "platform/MessageQueue.h"

namespace {

// IsCancelled, not the wait's result, decides when to leave.
void LoopUntilStopped(LThread& t) {
  while (!t.IsCancelled()) (void)t.WaitMs(kWaitInfinite);
}

TEST(Thread, StopWithoutStartReturnsAtOnceAndLeavesStopClear) {
  FnThread thread(LoopUntilStopped);
  thread.StopAndWait(kWaitInfinite);
  EXPECT_EQ(thread.Handle(), nullptr);
  // With no thread to stop, the event must stay clear, unlike a stop after a start, which leaves
  // it set until the next start.
  EXPECT_FALSE(PlatformIsEventSet(thread.StopEvent()));
  EXPECT_FALSE(thread.IsCancelled());
  EXPECT_TRUE(thread.WaitForExit(0));
}

TEST(Thread, SecondStartWhileRunningChangesNothing) {
  FnThread thread(LoopUntilStopped);
  ASSERT_TRUE(thread.StartBelowNormal());
  uint32_t id = thread.ThreadId();
  PlatformHandle handle = thread.Handle();
  EXPECT_TRUE(thread.Start(kThreadPriorityAboveNormal));
  EXPECT_EQ(thread.ThreadId(), id);
  EXPECT_EQ(thread.Handle(), handle);
  // The second call asked for above normal, yet the first thread's priority stays.
  EXPECT_EQ(PlatformGetThreadPriority(handle), kThreadPriorityBelowNormal);
  ASSERT_TRUE(Eventually([&] { return thread.runs.load() == 1; }));

  thread.StopAndWait(kWaitInfinite);
  EXPECT_EQ(thread.runs.load(), 1);
  EXPECT_EQ(thread.Handle(), nullptr);
  EXPECT_FALSE(thread.IsRunning());
  // The stop stays signalled until the next start.
  EXPECT_TRUE(thread.IsCancelled());
  ASSERT_TRUE(thread.Start(kThreadPriorityNormal));
  EXPECT_FALSE(thread.IsCancelled());
  ASSERT_TRUE(Eventually([&] { return thread.runs.load() == 2; }));
}

// Every kind of wait, run on the thread itself; each must end with 1 on stop.
enum class WaitKind { kMs, kHandle, kHandles63, kUntilCancelled, kHandleNoTimeout, kHandlesNoTimeout };

struct WaitCase {
  const char* name;
  WaitKind kind;
  bool messageThread;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class StopEndsWaits : public ::testing::TestWithParam<WaitCase> {};

// Blocks a thread in one kind of wait on an event that is never set, so only the stop can end it.
// The result starts at -1, so a final 1 proves that the wait came back as cancelled.
template <typename T>
void StopDuringWait(WaitKind kind) {
  PlatformHandle never = PlatformCreateEvent(true, false);
  std::atomic<bool> waiting{false};
  std::atomic<int32_t> result{-1};
  std::atomic<bool> stopInLastSlot{false};
  T thread([&](LThread& self) {
    LHandleSet set;
    // 63 handles leave exactly one place for the stop event in a set of 64.
    for (int i = 0; i < (kind == WaitKind::kHandles63 ? 63 : 1); ++i) set.Add(never);
    waiting = true;
    switch (kind) {
      case WaitKind::kMs: result = WaitResultCode(self.WaitMs(kWaitInfinite)); break;
      case WaitKind::kHandle: result = WaitResultCode(self.WaitForHandle(never, kWaitInfinite)); break;
      case WaitKind::kHandles63:
        result = WaitResultCode(self.WaitForHandles(&set, kWaitInfinite));
        // The wait itself puts the stop event into the caller's set, in the first place after the
        // 63 handles, which is index 63.
        stopInLastSlot = set.handles[63] == self.StopEvent();
        break;
      case WaitKind::kUntilCancelled:
        // This call's outcome is simply that it returns, so getting past it counts as cancelled.
        self.WaitUntilCancelled();
        result = 1;
        break;
      case WaitKind::kHandleNoTimeout: result = WaitResultCode(self.WaitForHandleNoTimeout(never)); break;
      case WaitKind::kHandlesNoTimeout: result = WaitResultCode(self.WaitForHandlesNoTimeout(&set)); break;
    }
  });
  ASSERT_TRUE(thread.Start(kThreadPriorityNormal));
  ASSERT_TRUE(Eventually([&] { return waiting.load(); }));
  PlatformSleep(5);  // most likely inside the wait by now; either way it must end
  thread.StopAndWait(kWaitInfinite);
  EXPECT_EQ(result.load(), 1);
  if (kind == WaitKind::kHandles63) {
    EXPECT_TRUE(stopInLastSlot.load());
  }
  PlatformCloseHandle(never);
}

TEST_P(StopEndsWaits, WaitReturnsCancelled) {
  if (GetParam().messageThread) {
    StopDuringWait<FnMessageThread>(GetParam().kind);
  } else {
    StopDuringWait<FnThread>(GetParam().kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Thread, StopEndsWaits,
    ::testing::Values(WaitCase{"Ms", WaitKind::kMs, false}, WaitCase{"Handle", WaitKind::kHandle, false},
                      WaitCase{"Handles63", WaitKind::kHandles63, false},
                      WaitCase{"UntilCancelled", WaitKind::kUntilCancelled, false},
                      WaitCase{"HandleNoTimeout", WaitKind::kHandleNoTimeout, false},
                      WaitCase{"HandlesNoTimeout", WaitKind::kHandlesNoTimeout, false},
                      WaitCase{"MessageMs", WaitKind::kMs, true},
                      WaitCase{"MessageHandle", WaitKind::kHandle, true},
                      WaitCase{"MessageHandles63", WaitKind::kHandles63, true},
                      WaitCase{"MessageUntilCancelled", WaitKind::kUntilCancelled, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Thread, WaitResultsWhenNothingIsCancelledOrWhenBothAreSignalled) {
  // A sink may be used from any one thread; these run on the test's thread.
  PlatformHandle set = PlatformCreateEvent(true, true);
  PlatformHandle never = PlatformCreateEvent(true, false);
  FnThread plain(LoopUntilStopped);
  FnMessageThread pumping([](LThread&) {});
  LHandleSet handles;
  handles.Add(never);
  // Both passes share the same handle set. On the second pass plain's stop event is already
  // signalled, so the time-out from WaitForHandles shows that the first pass left no stop event
  // counted in the set.
  for (LThread* sink : {static_cast<LThread*>(&plain), static_cast<LThread*>(&pumping)}) {
    // Sleeping for the full time counts as kSignalled; kTimedOut is what the waits on handles
    // return.
    EXPECT_EQ(sink->WaitMs(1), LWaitResult::kSignalled);
    EXPECT_EQ(sink->WaitForHandle(set, 1), LWaitResult::kSignalled);
    EXPECT_EQ(sink->WaitForHandle(never, 1), LWaitResult::kTimedOut);
    EXPECT_EQ(sink->WaitForHandles(&handles, 1), LWaitResult::kTimedOut);
    sink->SignalStop();
    EXPECT_EQ(sink->WaitMs(1000), LWaitResult::kCancelled);
    EXPECT_EQ(sink->WaitForHandles(&handles, 1000), LWaitResult::kCancelled);
  }
  // The plain thread reports the stop first, the message thread the handle.
  EXPECT_EQ(plain.WaitForHandle(set, 1000), LWaitResult::kCancelled);
  EXPECT_EQ(pumping.WaitForHandle(set, 1000), LWaitResult::kSignalled);
  // A set that leaves no slot for the stop event is refused, not overrun.
  LHandleSet full;
  // The stop of plain is still signalled, so a real wait would answer kCancelled; kTimedOut shows
  // that the set was turned down before any wait.
  full.count = 64;
  EXPECT_EQ(plain.WaitForHandles(&full, 0), LWaitResult::kTimedOut);
  PlatformCloseHandle(set);
  PlatformCloseHandle(never);
}

TEST(Thread, TimedOutStopKeepsHandleAndNextStartWaitsForTheOldThread) {
  PlatformHandle gate = PlatformCreateEvent(true, false);
  // Ignores the stop until the gate opens.
  FnThread thread([gate](LThread&) { PlatformWaitForHandle(gate, kPlatformInfinite); });
  ASSERT_TRUE(thread.Start(kThreadPriorityNormal));
  uint32_t firstId = thread.ThreadId();
  // With a zero wait the stop gives up at once. IsRunning then says false although the thread has
  // not ended, and the kept handle lets a later call wait for it.
  thread.StopAndWait(0);
  EXPECT_NE(thread.Handle(), nullptr);
  EXPECT_FALSE(thread.IsRunning());

  std::thread opener([gate] {
    PlatformSleep(30);
    PlatformSetEvent(gate);
  });
  uint64_t before = PlatformTickCount64();
  EXPECT_TRUE(thread.Start(kThreadPriorityNormal));
  // The gate opens after 30 ms, and Start cannot return before then. The limit of 20 leaves room
  // for coarse ticks and for the opener starting its sleep before the clock is read.
  EXPECT_GE(PlatformTickCount64() - before, 20u);
  opener.join();
  EXPECT_NE(thread.ThreadId(), firstId);
  thread.StopAndWait(kWaitInfinite);
  // The gate event stays set once opened, so the second body passes straight through it and both
  // runs are counted.
  EXPECT_EQ(thread.runs.load(), 2);
  PlatformCloseHandle(gate);
}

TEST(Thread, StartRefusesASecondThreadWhileTheAbandonedOneStillRuns) {
  PlatformHandle gate = PlatformCreateEvent(true, false);
  FnThread thread([gate](LThread&) { PlatformWaitForHandle(gate, kPlatformInfinite); });
  ASSERT_TRUE(thread.Start(kThreadPriorityNormal));
  ASSERT_TRUE(Eventually([&] { return thread.runs.load() == 1; }));
  thread.StopAndWait(0);
  // Start gives up rather than run two threads on one object: the handle is kept and runs stays 1.
  EXPECT_FALSE(thread.Start(kThreadPriorityNormal));  // after its 1000 ms wait
  EXPECT_NE(thread.Handle(), nullptr);
  EXPECT_EQ(thread.runs.load(), 1);
  PlatformSetEvent(gate);
  // The gate is open now, so this second stop can see the old thread end and clear the handle.
  thread.StopAndWait(kWaitInfinite);
  EXPECT_EQ(thread.Handle(), nullptr);
  PlatformCloseHandle(gate);
}

TEST(Thread, StopRecordsTheWaitAndLendsTheWaitersPriority) {
  uint32_t self = PlatformCurrentThreadId();
  std::atomic<bool> recorded{false};
  std::atomic<int> priorityWhileWaitedFor{99};
  FnThread thread([&](LThread& t) {
    t.WaitUntilCancelled();
    // The waiter records its wait after lending its priority.
    recorded = Eventually([&] {
      LThreadWaitEntry entries[kThreadWaitTableSize];
      int32_t n = SnapshotThreadWaitTable(entries, kThreadWaitTableSize);
      for (int32_t i = 0; i < n; ++i) {
        if (entries[i].waiter == self && entries[i].waited == PlatformCurrentThreadId()) return true;
      }
      return false;
    });
    // Read only after the record is seen; earlier it could still be the below-normal priority the
    // thread was started with.
    priorityWhileWaitedFor = PlatformGetCurrentThreadPriority();
  });
  // Starts below the waiter's priority, so that the loan shows up as a change to normal.
  ASSERT_TRUE(thread.StartBelowNormal());
  thread.StopAndWait(kWaitInfinite);
  EXPECT_TRUE(recorded.load());
  EXPECT_EQ(priorityWhileWaitedFor.load(), kThreadPriorityNormal);
  LThreadWaitEntry entries[kThreadWaitTableSize];
  int32_t n = SnapshotThreadWaitTable(entries, kThreadWaitTableSize);
  for (int32_t i = 0; i < n; ++i) EXPECT_NE(entries[i].waiter, self);
}

TEST(Thread, NamedThreadShowsItsMarkInTheThreadTableWhileItRuns) {
  std::atomic<bool> marked{false};
  FnThread thread(
      [&](LThread& t) {
        LThreadTableEntry entries[kThreadTableSize];
        int32_t n = SnapshotThreadTable(entries, kThreadTableSize);
        for (int32_t i = 0; i < n; ++i) {
          if (entries[i].id == PlatformCurrentThreadId()) {
            // The name is registered before the body runs, and its first four characters, PrQT,
            // are the mark.
            marked = std::string(entries[i].mark, 4) == "PrQT";
          }
        }
        t.WaitUntilCancelled();
      },
      "PrQThread");
  ASSERT_TRUE(thread.Start(kThreadPriorityNormal));
  uint32_t id = thread.ThreadId();
  // Once runs is 1 the stop may come at any time, because the body takes its snapshot before it
  // waits for the stop.
  ASSERT_TRUE(Eventually([&] { return thread.runs.load() == 1; }));
  thread.StopAndWait(kWaitInfinite);
  EXPECT_TRUE(marked.load());
  LThreadTableEntry entries[kThreadTableSize];
  int32_t n = SnapshotThreadTable(entries, kThreadTableSize);
  for (int32_t i = 0; i < n; ++i) EXPECT_NE(entries[i].id, static_cast<int64_t>(id));
}

TEST(MessageThread, DispatchesItsMessagesWhileWaitingWithoutRestartingTheTime) {
  std::atomic<int> delivered{0};
  std::atomic<PlatformTarget> target{0};
  std::atomic<int32_t> timedResult{-1};
  std::atomic<uint64_t> timedElapsed{0};
  std::atomic<int32_t> stopResult{-1};
  FnMessageThread thread([&](LThread& t) {
    // Captures nothing so that it can convert to a plain function pointer; the counter comes in
    // through context.
    auto count = [](PlatformTarget, uint32_t, uint64_t, int64_t, void* context) -> int64_t {
      static_cast<std::atomic<int>*>(context)->fetch_add(1);
      return 0;
    };
    // Created on the thread that waits, since that thread has to dispatch the messages. A non-zero
    // target also tells the test that it may start posting.
    target = PlatformCreateTarget(count, &delivered);
    uint64_t start = PlatformTickCount64();
    timedResult = WaitResultCode(t.WaitMs(100));
    timedElapsed = PlatformTickCount64() - start;
    stopResult = WaitResultCode(t.WaitMs(kWaitInfinite));
    PlatformDestroyTarget(target);
  });
  ASSERT_TRUE(thread.Start(kThreadPriorityNormal));
  ASSERT_TRUE(Eventually([&] { return target.load() != 0; }));
  // Messages keep arriving until the wait ends: a wait that restarted its time
  // per message would never end, whatever the machine's load.
  uint64_t guard = PlatformTickCount64() + 10000;
  while (timedResult.load() == -1 && PlatformTickCount64() < guard) {
    // The target outlives this loop: the thread's second wait is infinite, and only a stop lets it
    // go on to destroy the target.
    PlatformPostMessage(target, kMessageUser, 0, 0);
    PlatformSleep(10);
  }
  ASSERT_NE(timedResult.load(), -1);
  // 0 is the code for a wait that ran its full time, 1 for one ended by the stop.
  EXPECT_EQ(timedResult.load(), 0);
  EXPECT_GE(timedElapsed.load(), 100u);
  EXPECT_GT(delivered.load(), 0);
  thread.StopAndWait(kWaitInfinite);
  EXPECT_EQ(stopResult.load(), 1);
}

// Counts deletions in a static shared by the tests, so each test compares with the value it read
// beforehand.
struct Counted : FnThread {
  static inline std::atomic<int> destroyed{0};
  using FnThread::FnThread;
  ~Counted() override { destroyed.fetch_add(1); }
};

TEST(ThreadList, DetachedThreadThatEndsLeavesTheListAndIsDeleted) {
  LThreadList list;
  list.StopAll();  // empty: returns at once
  int before = Counted::destroyed.load();
  auto* thread = new Counted([](LThread&) {});
  list.Add(thread);
  // Once this call succeeds the object may be deleted at any moment, so the pointer must not be
  // used again.
  ASSERT_TRUE(thread->StartDetached(&list));
  // Leaving the list and being deleted are separate effects, so the poll asks for both.
  ASSERT_TRUE(Eventually([&] { return list.IsEmpty() && Counted::destroyed.load() == before + 1; }));
}

TEST(ThreadList, StopAllStopsAndDeletesEveryThread) {
  int before = Counted::destroyed.load();
  LThreadList list;
  std::atomic<int> waiting{0};
  for (int i = 0; i < 3; ++i) {
    auto* thread = new Counted([&](LThread& t) {
      waiting.fetch_add(1);
      t.WaitUntilCancelled();
    });
    list.Add(thread);
    ASSERT_TRUE(thread->StartDetached(&list));
  }
  // One that never started goes too.
  list.Add(new Counted([](LThread&) {}));
  // All three bodies have begun, so StopAll has to end threads that are really running.
  ASSERT_TRUE(Eventually([&] { return waiting.load() == 3; }));
  list.StopAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(Counted::destroyed.load(), before + 4);
}

}  // namespace

namespace {

bool WaitTableHolds(uint32_t waiter, uint32_t waited) {
  LThreadWaitEntry entries[kThreadWaitTableSize];
  int32_t n = SnapshotThreadWaitTable(entries, kThreadWaitTableSize);
  for (int32_t i = 0; i < n; ++i) {
    if (entries[i].waiter == waiter && entries[i].waited == waited) return true;
  }
  return false;
}

TEST(Thread, WaitWithSinkIsRecordedInTheWaitTableUntilTheThreadEnds) {
  uint32_t waiter = PlatformCurrentThreadId();
  std::atomic<bool> sawWait{false};
  FnThread thread([&](LThread& self) {
    // Ends once the waiter shows up in the table (or after five seconds).
    sawWait = Eventually([&] { return WaitTableHolds(waiter, self.ThreadId()); });
  });
  ASSERT_TRUE(thread.Start(kThreadPriorityNormal));
  uint32_t id = thread.ThreadId();
  LSilentProgressSink sink;
  EXPECT_EQ(thread.WaitWithSink(sink), LWaitResult::kSignalled);
  // The wait would also end if the poll ran out, so this flag is what proves that the record was
  // there.
  EXPECT_TRUE(sawWait.load());
  EXPECT_FALSE(WaitTableHolds(waiter, id));
}

}  // namespace
