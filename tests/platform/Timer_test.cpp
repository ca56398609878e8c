/*
 * Checks when timers turn into messages, mostly on a clock that the tests move by hand. The
 * fixture swaps in the fake clock and creates a target whose procedure records timer ids; each
 * test sets a timer, steps the clock and pumps the queue to see what arrived. The fake clock
 * stands still during a pump, so a pump delivers just what was due when it began. The last test
 * returns to the real clock to check that blocking waits wake for a timer.
 */
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageQueue.h"

namespace {

std::atomic<uint64_t> g_now{1000};
uint64_t FakeNow() { return g_now.load(); }

// Timers measured on a clock the test moves by hand.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1000;
    PlatformSetTimerClockForTesting(FakeNow);
    target = PlatformCreateTarget(Count, &delivered);
  }
  // The target goes first, taking its timers with it, so no timer set on the fake clock is left
  // when the real one returns.
  void TearDown() override {
    PlatformDestroyTarget(target);
    PlatformSetTimerClockForTesting(nullptr);
  }
  // The context is the fixture's vector, so that vector must outlive the target. For a timer
  // message, wparam holds the timer id.
  static int64_t Count(PlatformTarget, uint32_t message, uint64_t wparam, int64_t, void* context) {
    if (message == kMessageTimer) static_cast<std::vector<uint64_t>*>(context)->push_back(wparam);
    return 0;
  }
  // Dispatches everything due now; returns how many timer messages came.
  size_t Pump() {
    // Counts by growth of the vector, so a timer message that a timer procedure took adds nothing.
    size_t before = delivered.size();
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
    return delivered.size() - before;
  }
  std::vector<uint64_t> delivered;
  PlatformTarget target = 0;
};

TEST_F(TimerTest, FiresOncePerPeriodAndMakesNoMissedPeriodsUp) {
  ASSERT_TRUE(PlatformSetTimer(target, 7, 100, nullptr));
  EXPECT_EQ(Pump(), 0u);
  g_now = 1099;
  EXPECT_EQ(Pump(), 0u);
  g_now = 1100;
  EXPECT_EQ(Pump(), 1u);
  EXPECT_EQ(Pump(), 0u);
  g_now = 1200;
  EXPECT_EQ(Pump(), 1u);
  // Three and a half periods pass unserved: one message, then a full period.
  g_now = 1550;
  // The timer last fired at 1200, so 1300, 1400 and 1500 have passed and yield one message. The
  // next one is due at 1550 + 100 = 1650, not at 1600.
  EXPECT_EQ(Pump(), 1u);
  g_now = 1649;
  EXPECT_EQ(Pump(), 0u);
  g_now = 1650;
  EXPECT_EQ(Pump(), 1u);
  EXPECT_EQ(delivered, (std::vector<uint64_t>{7, 7, 7, 7}));
  EXPECT_TRUE(PlatformKillTimer(target, 7));
  EXPECT_FALSE(PlatformKillTimer(target, 7));
  g_now = 5000;
  EXPECT_EQ(Pump(), 0u);
}

TEST_F(TimerTest, PostedMessagesComeFirstAndFiltersApply) {
  ASSERT_TRUE(PlatformSetTimer(target, 1, 10, nullptr));
  PlatformPostMessage(target, kMessageUser, 99, 0);
  g_now = 2000;
  LPlatformMessage m;
  // A filter that leaves timers out sees only the posted message.
  ASSERT_TRUE(PlatformPeekMessage(&m, target, kMessageUser, kMessageUser, true));
  EXPECT_EQ(m.wparam, 99u);
  EXPECT_FALSE(PlatformPeekMessage(&m, target, kMessageUser, kMessageUser, true));
  // Looking without removing leaves the timer due.
  ASSERT_TRUE(PlatformPeekMessage(&m, target, kMessageTimer, kMessageTimer, false));
  EXPECT_EQ(m.message, kMessageTimer);
  EXPECT_EQ(m.wparam, 1u);
  EXPECT_EQ(Pump(), 1u);
}

TEST_F(TimerTest, RestartingMovesTheDueTimeAndDestroyingTheTargetKillsIt) {
  ASSERT_TRUE(PlatformSetTimer(target, 3, 100, nullptr));
  g_now = 1090;
  // Setting the same id again replaces the timer: due at 1090 + 100 = 1190 instead of 1100. The
  // empty pump at 1150 shows that the first due time is gone.
  ASSERT_TRUE(PlatformSetTimer(target, 3, 100, nullptr));
  g_now = 1150;
  EXPECT_EQ(Pump(), 0u);
  g_now = 1190;
  EXPECT_EQ(Pump(), 1u);
  PlatformTarget other = PlatformCreateTarget(Count, &delivered);
  ASSERT_TRUE(PlatformSetTimer(other, 4, 10, nullptr));
  PlatformDestroyTarget(other);
  EXPECT_FALSE(PlatformSetTimer(other, 4, 10, nullptr));
  g_now = 9000;
  // Only timer 3 is left to fire. Had timer 4 survived its target, there would be two messages.
  EXPECT_EQ(Pump(), 1u);
  EXPECT_EQ(delivered.back(), 3u);
}

std::vector<uint64_t> g_procCalls;
void TimerProc(PlatformTarget, uint32_t message, uint64_t id, uint32_t) {
  if (message == kMessageTimer) g_procCalls.push_back(id);
}

TEST_F(TimerTest, ATimerProcedureTakesTheMessageInsteadOfTheTarget) {
  g_procCalls.clear();
  ASSERT_TRUE(PlatformSetTimer(target, 5, 50, TimerProc));
  g_now = 1050;
  EXPECT_EQ(Pump(), 0u);
  EXPECT_EQ(g_procCalls, std::vector<uint64_t>{5});
  // A posted look-alike with a made-up procedure address calls nothing.
  PlatformPostMessage(target, kMessageTimer, 6, 0x1234);
  Pump();
  EXPECT_EQ(g_procCalls, std::vector<uint64_t>{5});
}

TEST(TimerRealClock, AMessageLoopWakesForTheTimer) {
  PlatformSetTimerClockForTesting(nullptr);
  g_procCalls.clear();
  PlatformTarget target = PlatformCreateTarget(
      [](PlatformTarget, uint32_t, uint64_t, int64_t, void*) -> int64_t { return 0; }, nullptr);
  // Killing the timer and posting quit in the first call ends the loop below after exactly one
  // entry. The lambda captures nothing, as it must to convert to a plain function pointer, and so
  // records into a global.
  ASSERT_TRUE(PlatformSetTimer(target, 9, 10, [](PlatformTarget t, uint32_t, uint64_t id, uint32_t) {
    g_procCalls.push_back(id);
    PlatformKillTimer(t, id);
    PlatformPostQuitMessage(0);
  }));
  // The waits must wake for the timer: nothing else will come.
  EXPECT_EQ(PlatformMsgWaitForHandles(nullptr, 0, kPlatformInfinite), 0u);
  LPlatformMessage m;
  while (PlatformGetMessage(&m)) PlatformDispatchMessage(m);
  EXPECT_EQ(g_procCalls, std::vector<uint64_t>{9});
  PlatformDestroyTarget(target);
}

}  // namespace
