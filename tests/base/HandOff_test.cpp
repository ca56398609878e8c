#include "base/threads/HandOff.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/Thread.h"

namespace {

// A thread with an inbox and a message loop, as a window thread has.
class HandOffInboxThread {
 public:
  HandOffInboxThread() {
    std::promise<std::pair<PlatformTarget, uint32_t>> ready;
    auto made = ready.get_future();
    thread = std::thread([&ready] {
      LTaskInbox inbox;
      ready.set_value({inbox.Target(), PlatformCurrentThreadId()});
      LPlatformMessage message;
      while (PlatformGetMessage(&message)) PlatformDispatchMessage(message);
    });
    std::tie(target, threadId) = made.get();
  }
  ~HandOffInboxThread() {
    PlatformPostThreadMessage(threadId, kMessageQuit, 0, 0);
    thread.join();
  }

  PlatformTarget target = 0;
  uint32_t threadId = 0;

 private:
  std::thread thread;
};

// Dispatches the calling thread's messages until done is true.
template <typename Done>
void DispatchUntil(Done done) {
  while (!done()) {
    LPlatformMessage message;
    ASSERT_TRUE(PlatformGetMessage(&message));
    PlatformDispatchMessage(message);
  }
}

// Counts its destructions and whether it ran.
struct HandOffProbe {
  int* destroyed;
  bool* ran;
  HandOffProbe(int* destroyed, bool* ran) : destroyed(destroyed), ran(ran) {}
  HandOffProbe(HandOffProbe&& other) noexcept : destroyed(other.destroyed), ran(other.ran) { other.destroyed = nullptr; }
  HandOffProbe(const HandOffProbe&) = delete;
  ~HandOffProbe() {
    if (destroyed) ++*destroyed;
  }
  void operator()() { *ran = true; }
};

TEST(HandOff, TasksRunOnTheInboxThreadInTheOrderPostedAndTheReplyComesBackOnThePoster) {
  HandOffInboxThread worker;
  ASSERT_NE(worker.target, 0u);
  LTaskInbox home;
  ASSERT_NE(home.Target(), 0u);
  ASSERT_EQ(CurrentTaskInbox(), home.Target());

  auto order = std::make_shared<std::vector<int>>();  // touched by the worker only until the reply
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(PostTask(worker.target, [order, i] { order->push_back(i); }));
  }
  bool replied = false;
  uint32_t workThread = 0;
  uint32_t replyThread = 0;
  ASSERT_TRUE(PostTaskAndReply(
      worker.target, [order] { return std::make_pair(PlatformCurrentThreadId(), order->size()); },
      [&](std::pair<uint32_t, size_t> result) {
        workThread = result.first;
        EXPECT_EQ(result.second, 200u);  // every earlier task had run
        replyThread = PlatformCurrentThreadId();
        replied = true;
      }));
  DispatchUntil([&] { return replied; });

  EXPECT_EQ(workThread, worker.threadId);
  EXPECT_EQ(replyThread, PlatformCurrentThreadId());
  ASSERT_EQ(order->size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ((*order)[i], i);
}

TEST(HandOff, MoveOnlyPayloadsTravelBothWays) {
  HandOffInboxThread worker;
  LTaskInbox home;
  auto payload = std::make_unique<std::u16string>(u"clip");
  std::unique_ptr<std::u16string> back;
  bool replied = false;
  ASSERT_TRUE(PostTaskAndReply(
      worker.target,
      [payload = std::move(payload)]() mutable {
        payload->append(u" 7");
        return std::move(payload);
      },
      [&](std::unique_ptr<std::u16string> result) {
        back = std::move(result);
        replied = true;
      }));
  DispatchUntil([&] { return replied; });
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, u"clip 7");

  // Work without a result: the reply takes nothing.
  bool ran = false;
  replied = false;
  ASSERT_TRUE(PostTaskAndReply(worker.target, [&ran] { ran = true; }, [&] { replied = true; }));
  DispatchUntil([&] { return replied; });
  EXPECT_TRUE(ran);
}

TEST(HandOff, TasksNobodyRunsAreDestroyedUnrun) {
  int destroyed = 0;
  bool ran = false;
  PlatformTarget gone;
  {
    LTaskInbox inbox;
    gone = inbox.Target();
    ASSERT_TRUE(PostTask(gone, HandOffProbe(&destroyed, &ran)));
    EXPECT_EQ(destroyed, 0);
  }  // the inbox goes with its task still queued
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(ran);

  // A post to an inbox that is gone fails and destroys the task here.
  EXPECT_FALSE(PostTask(gone, HandOffProbe(&destroyed, &ran)));
  EXPECT_EQ(destroyed, 2);
  EXPECT_FALSE(PostTask(gone, LTask()));
  EXPECT_FALSE(ran);
}

TEST(HandOff, AThreadWithoutAnInboxCannotAskForAReply) {
  HandOffInboxThread worker;
  bool result = true;
  std::thread([&] { result = PostTaskAndReply(worker.target, [] {}, [] {}); }).join();
  EXPECT_FALSE(result);

  // DeliverPending runs what is queued without a message loop.
  LTaskInbox inbox;
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostTask(inbox.Target(), [&order, i] { order.push_back(i); }));
  inbox.DeliverPending();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
