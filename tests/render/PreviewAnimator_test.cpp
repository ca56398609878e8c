// The preview animator: its read-ahead sink, its restart and its one-shot
// timer driven by the owning thread's message loop.
#include "render/preview/PreviewAnimator.h"

#include <gtest/gtest.h>

#include <atomic>

#include "RenderTestSources.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/MessageQueue.h"

namespace {

// A scripted source that says when it is gone.
class WatchedSource : public ScriptedSource {
 public:
  WatchedSource(std::atomic<int>* gone) : ScriptedSource({0, 40, 80}, 120), gone_(gone) {}
  ~WatchedSource() override { ++*gone_; }

 private:
  std::atomic<int>* gone_;
};

struct Owner {
  int ticks = 0;
};

void Tick(LPreviewAnimator& animator, void* owner) {
  ++static_cast<Owner*>(owner)->ticks;
  PlatformPostQuitMessage(0);
}

TEST(PreviewAnimator, SecondStartReleasesTheFirstSource) {
  std::atomic<int> gone{0};
  LPreviewAnimator animator;
  EXPECT_EQ(animator.mode, -1);
  Owner owner;
  {
    LFrameSourcePtr first(new WatchedSource(&gone));
    animator.Start(3, first, Tick, &owner);
  }
  EXPECT_EQ(animator.mode, 3);
  EXPECT_FALSE(animator.source->IsNull());
  EXPECT_EQ(gone.load(), 0);  // held by the read-ahead sink
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(animator.source->ReadFrame(sink, frame, 0xFFFFFFFF));
  EXPECT_EQ(frame.time, 0);
  animator.shown.MoveFrom(frame);

  LFrameSourcePtr second(new WatchedSource(&gone));
  animator.Start(4, second, Tick, &owner);
  EXPECT_EQ(gone.load(), 1);  // the first sink's thread ended and let its source go
  EXPECT_EQ(animator.mode, 4);
  EXPECT_FALSE(animator.shown.IsValid());
  ASSERT_TRUE(animator.source->ReadFrame(sink, frame, 0xFFFFFFFF));
  EXPECT_EQ(frame.time, 0);

  // The one-shot timer calls the owner's tick once through the loop.
  LPlatformMessage message;
  while (PlatformGetMessage(&message)) PlatformDispatchMessage(message);
  EXPECT_EQ(owner.ticks, 1);
  animator.source = LFrameSourcePtr();
  second = LFrameSourcePtr();
  EXPECT_EQ(gone.load(), 2);
}

}  // namespace
