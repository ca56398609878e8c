// The instance window between processes' worth of checks, in one process: a
// sender thread talks to the window while the test thread runs its
// messages. What another process sends is untrusted: a block goes only to
// the owner and only as a hand-off, and nothing that carries a pointer can
// be posted from outside.
#include "app/InstanceWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ProgramRunFixture.h"
#include "app/HandOffBlock.h"
#include "app/InstanceChannel.h"
#include "base/containers/CheckedAlloc.h"
#include "platform/Clock.h"

namespace {

class InstanceWindowTest : public ::testing::Test {
 protected:
  ProgramRunFixture run;
  RecordingWindow owner;

  InstanceWindowTest() { GetAppWindowHost()->CreateMainDialog(&owner); }
  ~InstanceWindowTest() override {
    owner.DestroyDialog();
    RunQueued();  // its quit message too
  }

  // Sends from another thread while this one runs its messages; the
  // sender's result and answer.
  static bool Send(const LInstanceFrame& frame, const void* payload, int64_t* answer) {
    std::atomic<bool> done{false};
    bool found = false;
    std::thread sender([&] {
      found = SendInstanceMessage(kInstanceWindowClass, frame, payload, 30000, answer);
      done = true;
    });
    while (!done) {
      PlatformMsgWaitForHandles(nullptr, 0, 20);
      LPlatformMessage message;
      while (PlatformPeekMessage(&message, 0, 0, 0, true)) PlatformDispatchMessage(message);
    }
    sender.join();
    return found;
  }

  // Runs what is queued for this thread.
  static void RunQueued() {
    LPlatformMessage message;
    while (PlatformPeekMessage(&message, 0, 0, 0, true)) PlatformDispatchMessage(message);
  }
};

TEST_F(InstanceWindowTest, WithoutAWindowNothingIsFound) {
  LInstanceFrame frame;
  frame.kind = kInstancePostToSelf;
  int64_t answer = 5;
  EXPECT_FALSE(SendInstanceMessage(kInstanceWindowClass, frame, nullptr, 1000, &answer));
  EXPECT_EQ(answer, 0);
}

TEST_F(InstanceWindowTest, ABlockReachesTheOwnerOnceItIsSet) {
  LInstanceWindow window;
  ASSERT_TRUE(window.Create(kInstanceWindowClass, kInstanceWindowTitle));
  const char16_t* arguments[] = {u"/usr/bin/roduvido", u"clip.mp4"};
  uint64_t size = 0;
  uint8_t* block = BuildHandOffBlock(2, arguments, &size);
  LInstanceFrame frame;
  frame.kind = kInstanceSend;
  frame.message = kMsgCopyData;
  frame.size = static_cast<uint32_t>(size);
  int64_t answer = -1;
  // No owner yet: refused, and the sender is answered.
  ASSERT_TRUE(Send(frame, block, &answer));
  EXPECT_EQ(answer, 0);
  window.SetOwner(&owner);
  ASSERT_TRUE(Send(frame, block, &answer));
  EXPECT_EQ(answer, 1);
  RunQueued();
  ASSERT_EQ(owner.opened.size(), 1u);
  EXPECT_EQ(owner.opened[0], (std::vector<std::u16string>{u"/usr/bin/roduvido", u"clip.mp4"}));
  // Any other message sent is not passed on.
  frame.message = kMsgCommand;
  ASSERT_TRUE(Send(frame, block, &answer));
  EXPECT_EQ(answer, 0);
  CheckedFree(block);
  // A second window under the same name is refused while this one lives.
  LInstanceWindow twin;
  EXPECT_FALSE(twin.Create(kInstanceWindowClass, kInstanceWindowTitle));
}

TEST_F(InstanceWindowTest, OnlyCloseRequestsArePostedFromOutside) {
  LInstanceWindow window;
  ASSERT_TRUE(window.Create(kInstanceWindowClass, kInstanceWindowTitle));
  window.SetOwner(&owner);
  LInstanceFrame frame;
  frame.kind = kInstancePostToOwner;
  frame.message = kMsgArgumentList;  // would carry a pointer
  frame.lparam = 0x1234;
  int64_t answer = -1;
  ASSERT_TRUE(Send(frame, nullptr, &answer));
  EXPECT_EQ(answer, 0);
  RunQueued();
  EXPECT_TRUE(owner.opened.empty());
  EXPECT_NE(owner.dialog, 0u);

  frame.message = kMsgCloseRequest;
  frame.lparam = 1;  // forced to "from outside"
  ASSERT_TRUE(Send(frame, nullptr, &answer));
  EXPECT_EQ(answer, 1);
  RunQueued();
  EXPECT_EQ(owner.dialog, 0u);
  EXPECT_TRUE(owner.endedFromOutside);
}

TEST_F(InstanceWindowTest, ACloseOfTheWindowItselfEndsIt) {
  LInstanceWindow window;
  ASSERT_TRUE(window.Create(kInstanceWindowClass, kInstanceWindowTitle));
  LInstanceFrame frame;
  frame.kind = kInstancePostToSelf;
  frame.message = kMsgClose;
  int64_t answer = 0;
  ASSERT_TRUE(Send(frame, nullptr, &answer));
  EXPECT_FALSE(window.Exists());
  EXPECT_FALSE(SendInstanceMessage(kInstanceWindowClass, frame, nullptr, 1000, &answer));
}

TEST_F(InstanceWindowTest, DamagedFramesAreDropped) {
  uint8_t header[kInstanceFrameHeaderSize] = {};
  LInstanceFrame frame;
  EXPECT_FALSE(DecodeInstanceFrame(header, &frame));  // no mark
  LInstanceFrame good;
  good.kind = kInstanceSend;
  good.message = kMsgCopyData;
  good.size = kInstanceMaxPayload;
  EncodeInstanceFrame(good, header);
  EXPECT_TRUE(DecodeInstanceFrame(header, &frame));
  EXPECT_EQ(frame.size, kInstanceMaxPayload);
  good.size = kInstanceMaxPayload + 1;
  EncodeInstanceFrame(good, header);
  EXPECT_FALSE(DecodeInstanceFrame(header, &frame));
  good.size = 0;
  good.kind = 9;
  EncodeInstanceFrame(good, header);
  EXPECT_FALSE(DecodeInstanceFrame(header, &frame));

  // A sender that announces more than it sends is dropped, and the window
  // keeps serving the next one.
  LInstanceWindow window;
  ASSERT_TRUE(window.Create(kInstanceWindowClass, kInstanceWindowTitle));
  window.SetOwner(&owner);
  std::atomic<bool> done{false};
  std::thread stalling([&] {
    char16_t key[kMaxPath];
    MakeInstanceWindowKey(key, kInstanceWindowClass, kInstanceWindowTitle);
    LPipeEndpoint endpoint;
    ASSERT_TRUE(ConnectInstancePipe(key, &endpoint));
    LInstanceFrame partial;
    partial.kind = kInstanceSend;
    partial.message = kMsgCopyData;
    partial.size = 100;
    uint8_t bytes[kInstanceFrameHeaderSize];
    EncodeInstanceFrame(partial, bytes);
    WritePipeExact(&endpoint, bytes, sizeof bytes, 1000);
    endpoint.Close();  // closed before the payload
    done = true;
  });
  stalling.join();
  LInstanceFrame post;
  post.kind = kInstancePostToSelf;
  int64_t answer = 0;
  ASSERT_TRUE(Send(post, nullptr, &answer));
  EXPECT_EQ(answer, 1);
  EXPECT_TRUE(done);
}

}  // namespace
