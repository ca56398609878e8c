/*
 * Posts notices from various threads to handlers tied to a window, then pumps messages and
 * compares what each handler recorded. Posting only queues; delivery runs on the thread that made
 * the handler, so the tests post, join the worker and then pump. Other cases end the handler or
 * its thread with blocks still queued, where the leak check stands in for an assertion. The last
 * test does the same for a signal that carries no data.
 */
#include "base/threads/QueuedNotify.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HandBack.h"
#include "base/threads/QueuedSignal.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

TEST(QueuedNotify, DataUpToTheLimitIsCopiedAndDeliveredOnTheOwningThread) {
  RecordingHandler handler;
  ASSERT_NE(handler.Window(), 0u);
  // One byte longer than the limit, so the same buffer serves the longest post that is accepted
  // (9) and the shortest that is dropped (10). Post 11, a null pointer with a size of 4, is
  // dropped too, which leaves 9 and 12 to arrive.
  std::vector<uint8_t> data(kQueuedNotifyMaxBytes + 1);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  std::thread worker([&] {
    PostQueuedNotifyData(&handler, 9, data.data(), kQueuedNotifyMaxBytes);
    PostQueuedNotifyData(&handler, 10, data.data(), kQueuedNotifyMaxBytes + 1);
    PostQueuedNotifyData(&handler, 11, nullptr, 4);
    PostNotifyCode(handler.Window(), 12, 345);
  });
  worker.join();
  data.assign(data.size(), 0);  // the posts hold copies
  PumpMessages();
  ASSERT_EQ(handler.received.size(), 2u);
  const ReceivedNotice& big = handler.received[0];
  EXPECT_EQ(big.code, 9u);
  ASSERT_EQ(big.size, kQueuedNotifyMaxBytes);
  for (size_t i = 0; i < big.bytes.size(); i += 997) EXPECT_EQ(big.bytes[i], static_cast<uint8_t>(i * 7));
  const ReceivedNotice& bare = handler.received[1];
  EXPECT_EQ(bare.code, 12u);
  EXPECT_FALSE(bare.hadData);
  // A notice without a block carries its plain number where the size would be.
  EXPECT_EQ(bare.size, 345u);
}

TEST(QueuedNotify, DestroyingTheHandlerFreesPendingBlocksUnseenAndKeepsTheQuitMessage) {
  auto* handler = new RecordingHandler;
  uint32_t payload = 5;
  for (int i = 0; i < 3; ++i) PostQueuedNotifyData(handler, i, &payload, sizeof payload);
  PostNotifyCode(handler->Window(), 3, 0);
  PlatformPostQuitMessage(17);
  PostQueuedNotifyData(handler, 4, &payload, sizeof payload);
  // Read before the delete, since the post below needs the window of a handler that no longer
  // exists.
  PlatformTarget window = handler->Window();
  delete handler;  // the sanitizer's leak check sees any block not freed
  PostQueuedNotifyData(nullptr, 5, &payload, sizeof payload);
  PostNotifyBlock(window, 6, &payload, sizeof payload);  // gone: freed at once
  LPlatformMessage m;
  // The quit message must come out first and alone: notices 0 to 3 before it and 4 after it went
  // with the handler.
  ASSERT_TRUE(PlatformPeekMessage(&m, 0, 0, 0, true));
  EXPECT_EQ(m.message, kMessageQuit);
  EXPECT_EQ(m.wparam, 17u);
  EXPECT_FALSE(PlatformPeekMessage(&m, 0, 0, 0, true));
}

TEST(QueuedNotify, DeliverPendingHandsOverWhatIsQueuedAndPutsTheQuitMessageBack) {
  RecordingHandler handler;
  RecordingHandler other;
  uint8_t byte = 1;
  PostQueuedNotifyData(&handler, 1, &byte, 1);
  PostQueuedNotifyData(&other, 2, &byte, 1);
  PostNotifyCode(handler.Window(), 3, 0);
  PlatformPostQuitMessage(4);
  PostQueuedNotifyData(&handler, 5, &byte, 1);
  handler.DeliverPending();
  // Notices 1 and 3 arrive. Notice 5 was posted after the quit message, so it waits for the pump
  // below.
  ASSERT_EQ(handler.received.size(), 2u);
  EXPECT_EQ(handler.received[1].code, 3u);
  EXPECT_TRUE(other.received.empty());
  // The quit message went to the back; the rest stays in order.
  PumpMessages();
  EXPECT_EQ(handler.received.size(), 3u);
  EXPECT_EQ(other.received.size(), 1u);
  LPlatformMessage m;
  EXPECT_FALSE(PlatformPeekMessage(&m, 0, 0, 0, true));
}

TEST(QueuedNotify, PostsToAWindowWhoseThreadHasEndedAreLostWithoutALeak) {
  RecordingHandler* handler = nullptr;
  // The two events fix the order: the handler exists before the first post, and its thread lives
  // until that post is queued.
  PlatformHandle made = PlatformCreateEvent(true, false);
  PlatformHandle posted = PlatformCreateEvent(true, false);
  std::thread owner([&] {
    handler = new RecordingHandler;
    PlatformSetEvent(made);
    PlatformWaitForHandle(posted, kPlatformInfinite);
    // Ends with blocks still queued and the handler alive.
  });
  PlatformWaitForHandle(made, kPlatformInfinite);
  uint64_t value = 1;
  PostQueuedNotifyData(handler, 1, &value, sizeof value);
  PlatformSetEvent(posted);
  owner.join();
  PostQueuedNotifyData(handler, 2, &value, sizeof value);
  EXPECT_TRUE(handler->received.empty());
  delete handler;
  PlatformCloseHandle(made);
  PlatformCloseHandle(posted);
}

class CountingSignal : public LTQN {
 public:
  void OnQueuedNotify() override {
    ++calls;
    thread = PlatformCurrentThreadId();
  }
  int calls = 0;
  uint32_t thread = 0;
};

TEST(QueuedSignal, APostFromAnyThreadRunsTheNotificationOnTheOwningThread) {
  CountingSignal signal;
  ASSERT_NE(signal.Window(), 0u);
  std::thread poster([&] {
    EXPECT_TRUE(PlatformPostMessage(signal.Window(), kMessageUser, 1, 2));
    // Sent to the same window to show that just kMessageUser is counted, hence one call and not
    // two.
    EXPECT_TRUE(PlatformPostMessage(signal.Window(), kMessageUser + 1, 0, 0));  // not a signal
  });
  poster.join();
  PumpMessages();
  EXPECT_EQ(signal.calls, 1);
  EXPECT_EQ(signal.thread, PlatformCurrentThreadId());
}

}  // namespace
