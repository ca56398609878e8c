/*
 * Checks the message queue that belongs to a thread: posts from other threads, filtered peeks, the
 * quit message, the fate of messages whose target or thread ends, and waits that cover both
 * handles and messages. A dispatched message reaches Record, which logs it in the vector passed as
 * the target's context; a message that is only peeked never gets there. Tests that use the running
 * thread's own queue take out what they post, because leftovers would turn up in the next test.
 */
#include "platform/MessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

// One call of Record. The thread is the one the callback ran on, which need not be the one that
// posted.
struct Delivery {
  PlatformTarget target;
  uint32_t message;
  uint64_t wparam;
  int64_t lparam;
  uint32_t thread;
};

// The context must point to a vector of Delivery. Targets created with a null context are used
// only where nothing is dispatched to them.
int64_t Record(PlatformTarget target, uint32_t message, uint64_t wparam, int64_t lparam,
               void* context) {
  static_cast<std::vector<Delivery>*>(context)->push_back(
      {target, message, wparam, lparam, PlatformCurrentThreadId()});
  return static_cast<int64_t>(wparam) + 1;
}

// Zero for the target and the range means no filter. The loop removes and dispatches until the
// queue is empty and does not wait for more.
void DispatchAll() {
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
}

TEST(MessageQueue, MessagesFromOtherThreadsArriveInOrderOnTheOwner) {
  std::vector<Delivery> seen;
  PlatformTarget target = PlatformCreateTarget(Record, &seen);
  ASSERT_NE(target, 0u);
  EXPECT_EQ(PlatformTargetContext(target), &seen);
  std::thread poster([target] {
    for (uint64_t i = 0; i < 5; ++i) EXPECT_TRUE(PlatformPostMessage(target, kMessageUser, i, -7));
  });
  // Joining first means all five messages are already queued, so the order seen is the queue's own
  // and every callback runs on this thread.
  poster.join();
  DispatchAll();
  ASSERT_EQ(seen.size(), 5u);
  for (uint64_t i = 0; i < 5; ++i) {
    EXPECT_EQ(seen[i].wparam, i);
    EXPECT_EQ(seen[i].lparam, -7);
    EXPECT_EQ(seen[i].target, target);
    EXPECT_EQ(seen[i].thread, PlatformCurrentThreadId());
  }
  PlatformDestroyTarget(target);
}

TEST(MessageQueue, PeekFiltersByTargetAndRangeAndAlwaysYieldsQuit) {
  std::vector<Delivery> seen;
  PlatformTarget a = PlatformCreateTarget(Record, &seen);
  PlatformTarget b = PlatformCreateTarget(Record, &seen);
  // The queue holds, by wparam, 1 for b, then 2, 3, the quit message 4 and 5. A filter on a and
  // kMessageUser matches 3 and 5, while the quit message comes out at its place between them
  // despite the filter.
  PlatformPostMessage(b, kMessageUser, 1, 0);
  PlatformPostMessage(a, kMessageUser + 1, 2, 0);
  PlatformPostMessage(a, kMessageUser, 3, 0);
  PlatformPostQuitMessage(4);
  PlatformPostMessage(a, kMessageUser, 5, 0);

  LPlatformMessage m;
  // Looking without removing.
  ASSERT_TRUE(PlatformPeekMessage(&m, a, kMessageUser, kMessageUser, false));
  EXPECT_EQ(m.wparam, 3u);
  // Draining a's WM_USER messages meets the quit message in between.
  ASSERT_TRUE(PlatformPeekMessage(&m, a, kMessageUser, kMessageUser, true));
  EXPECT_EQ(m.wparam, 3u);
  ASSERT_TRUE(PlatformPeekMessage(&m, a, kMessageUser, kMessageUser, true));
  EXPECT_EQ(m.message, kMessageQuit);
  EXPECT_EQ(m.wparam, 4u);
  ASSERT_TRUE(PlatformPeekMessage(&m, a, kMessageUser, kMessageUser, true));
  EXPECT_EQ(m.wparam, 5u);
  // Messages 1 and 2 are still queued, but 1 belongs to b and 2 lies outside the range.
  EXPECT_FALSE(PlatformPeekMessage(&m, a, kMessageUser, kMessageUser, true));
  // The rest stays, oldest first.
  ASSERT_TRUE(PlatformPeekMessage(&m, 0, 0, 0, true));
  EXPECT_EQ(m.wparam, 1u);
  ASSERT_TRUE(PlatformPeekMessage(&m, 0, 0, 0, true));
  EXPECT_EQ(m.wparam, 2u);
  EXPECT_FALSE(PlatformPeekMessage(&m, 0, 0, 0, true));
  EXPECT_TRUE(seen.empty());
  PlatformDestroyTarget(a);
  PlatformDestroyTarget(b);
}

// A global, because the drop proc is handed the message alone and no context. Each test that uses
// it clears it first.
std::vector<LPlatformMessage> g_dropped;
void RecordDrop(const LPlatformMessage& m) { g_dropped.push_back(m); }

TEST(MessageQueue, DestroyedTargetTakesNoPostsAndHandsQueuedOnesToItsDropProc) {
  g_dropped.clear();
  std::vector<Delivery> seen;
  PlatformTarget target = PlatformCreateTarget(Record, &seen, RecordDrop);
  PlatformTarget other = PlatformCreateTarget(Record, &seen);
  EXPECT_TRUE(PlatformPostMessage(target, kMessageUser, 1, 11));
  EXPECT_TRUE(PlatformPostMessage(other, kMessageUser, 2, 0));
  PlatformPostQuitMessage(5);
  EXPECT_TRUE(PlatformPostMessage(target, kMessageUser + 1, 3, 33));
  PlatformDestroyTarget(target);
  EXPECT_FALSE(PlatformPostMessage(target, kMessageUser, 4, 0));
  // Both of the target's messages, posted around the other target's and the quit message, were
  // handed over oldest first by the time the destroy call returned. The refused post is not among
  // them.
  ASSERT_EQ(g_dropped.size(), 2u);
  EXPECT_EQ(g_dropped[0].lparam, 11);
  EXPECT_EQ(g_dropped[1].lparam, 33);
  // The other target's message and the quit message stay, in order.
  LPlatformMessage m;
  ASSERT_TRUE(PlatformPeekMessage(&m, 0, 0, 0, true));
  EXPECT_EQ(m.wparam, 2u);
  ASSERT_TRUE(PlatformPeekMessage(&m, 0, 0, 0, true));
  EXPECT_EQ(m.message, kMessageQuit);
  EXPECT_EQ(m.wparam, 5u);
  EXPECT_FALSE(PlatformPeekMessage(&m, 0, 0, 0, true));
  EXPECT_TRUE(seen.empty());
  PlatformDestroyTarget(other);
}

TEST(MessageQueue, MessagesLeftWhenTheThreadEndsGoToTheDropProc) {
  g_dropped.clear();
  std::atomic<PlatformTarget> target{0};
  // The two events fix the order: the target exists before the post, and the post is queued before
  // the owner thread ends without reading it.
  PlatformHandle created = PlatformCreateEvent(true, false);
  PlatformHandle posted = PlatformCreateEvent(true, false);
  std::thread owner([&] {
    target = PlatformCreateTarget(Record, nullptr, RecordDrop);
    PlatformSetEvent(created);
    PlatformWaitForHandle(posted, kPlatformInfinite);
  });
  PlatformWaitForHandle(created, kPlatformInfinite);
  EXPECT_TRUE(PlatformPostMessage(target, kMessageUser, 7, 70));
  PlatformSetEvent(posted);
  owner.join();
  ASSERT_EQ(g_dropped.size(), 1u);
  EXPECT_EQ(g_dropped[0].lparam, 70);
  EXPECT_FALSE(PlatformPostMessage(target, kMessageUser, 8, 80));
  PlatformDestroyTarget(target);
  // Destroying the target after its thread has ended drops nothing a second time, and the refused
  // post was not handed over either.
  EXPECT_EQ(g_dropped.size(), 1u);
  PlatformCloseHandle(created);
  PlatformCloseHandle(posted);
}

TEST(MessageQueue, QueueEndsWithItsThread) {
  std::atomic<PlatformTarget> target{0};
  std::atomic<uint32_t> id{0};
  std::thread owner([&] {
    target = PlatformCreateTarget(Record, nullptr);
    id = PlatformCurrentThreadId();
  });
  owner.join();
  // The target value and the thread id both outlive the thread, but posts through either are
  // refused once its queue is gone.
  EXPECT_FALSE(PlatformPostMessage(target, kMessageUser, 0, 0));
  EXPECT_FALSE(PlatformPostThreadMessage(id, kMessageUser, 0, 0));
  PlatformDestroyTarget(target);
}

TEST(MessageQueue, MessageAwaitWakesOnPostButPrefersHandles) {
  PlatformHandle event = PlatformCreateEvent(true, false);
  uint32_t self = PlatformCurrentThreadId();
  PlatformMessageQueueFd();  // the queue exists before the poster looks for it
  // Empties the queue so that only the poster's message can wake the wait below.
  DispatchAll();
  std::thread poster([self] {
    PlatformSleep(10);
    EXPECT_TRUE(PlatformPostThreadMessage(self, kMessageUser, 9, 0));
  });
  // One handle is waited on, so index 0 means the event and index 1, one past the last handle,
  // means a message arrived.
  EXPECT_EQ(PlatformMsgWaitForHandles(&event, 1, 5000), kPlatformWaitObject0 + 1);
  poster.join();
  // Seen once: the same message does not wake the next wait.
  EXPECT_EQ(PlatformMsgWaitForHandles(&event, 1, 0), kPlatformWaitTimeout);
  PlatformPostThreadMessage(self, kMessageUser, 10, 0);
  PlatformSetEvent(event);
  // An unseen message and a set event are both ready here, and the handle is the one reported.
  EXPECT_EQ(PlatformMsgWaitForHandles(&event, 1, 0), kPlatformWaitObject0);
  LPlatformMessage m;
  // Waiting only marks messages as seen and removes none, so 9 and 10 are both still here to be
  // read in order.
  EXPECT_TRUE(PlatformGetMessage(&m));
  EXPECT_EQ(m.wparam, 9u);
  PlatformPostQuitMessage(3);
  EXPECT_TRUE(PlatformGetMessage(&m));
  EXPECT_EQ(m.wparam, 10u);
  // The quit message ends a message loop by making the call return false, yet m is still filled
  // in.
  EXPECT_FALSE(PlatformGetMessage(&m));
  EXPECT_EQ(m.message, kMessageQuit);
  PlatformCloseHandle(event);
}

}  // namespace
