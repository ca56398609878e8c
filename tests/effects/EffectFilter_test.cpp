// The effect node base: formats through the converter, progress over the
// clip, null upstreams and the render retry rule.
#include <thread>

#include <gtest/gtest.h>

#include "NodeTestSupport.h"
#include "effects/EffectFilter.h"
#include "frame/NullFrameSource.h"
#include "project/Effect.h"

namespace {

// The tests read 25 frames per second from this source, so one frame lasts 40 units of the time
// scale used for the length.
LFrameSourcePtr Picture(int32_t w, int32_t h, int32_t pixelFormat = kPixelBgra32, int64_t length = 10000) {
  return LFrameSourcePtr(new PictureSource(w, h, PatternPixels(w, h), {0, 40}, length, pixelFormat));
}

// An effect whose output is half as wide.
class HalvingEffect : public LEffect {
 public:
  HalvingEffect() : LEffect(9000) {}
  LEffect* Clone() const override { return new HalvingEffect(*this); }
  bool Equals(const LEffect&) const override { return true; }
  // Only the width is changed, so a node that takes its size from the effect must keep the
  // upstream height.
  void AdjustOutputSize(int32_t* w, int32_t*) const override { *w /= 2; }
};

// A node whose render fails after an optional delay; counts the calls.
class FailingNode : public LEffectFilter {
 public:
  FailingNode(const LFrameSourcePtr& up, bool available, int delayMs)
      : LEffectFilter(up), available_(available), delayMs_(delayMs) {}
  // Every call fails, so the counter shows how many attempts the retry loop makes before it gives
  // up.
  bool Render(LImageBuffer&, const LVideoFrame&, int64_t) override {
    ++calls;
    if (delayMs_) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
    return false;
  }
  bool SceneRendererAvailable() const override { return available_; }
  int calls = 0;

 private:
  bool available_;
  int delayMs_;
};

TEST(EffectFilter, I420UpstreamIsReadAsBgraOfItsSize) {
  LFrameSourcePtr up = Picture(1280, 720, kPixelI420, 5000);
  LEffectFilter node(up);
  EXPECT_FALSE(node.IsNull());
  EXPECT_EQ(node.format.image.format, kPixelBgra32);
  EXPECT_EQ(node.format.image.width, 1280);
  EXPECT_EQ(node.format.image.height, 720);
  // Four bytes per BGRA pixel: 1280 * 4 = 5120.
  EXPECT_EQ(node.format.image.rowBytes0, 5120u);
  EXPECT_EQ(node.format.frameRate, 25.0);
  EXPECT_EQ(node.length, 5000);
  CancelSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node.ReadFrame(sink, frame, kWaitInfinite));
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  EXPECT_EQ(frame.buffer.width, 1280);
}

TEST(EffectFilter, ResizingFormTakesTheEffectsSize) {
  HalvingEffect halving;
  LEffectFilter node(Picture(1280, 720), halving);
  EXPECT_EQ(node.format.image.width, 640);
  EXPECT_EQ(node.format.image.height, 720);
  // The row size has to follow the new width, 640 * 4 = 2560, and not the 5120 of the upstream
  // picture.
  EXPECT_EQ(node.format.image.rowBytes0, 2560u);
}

// An empty source pointer is accepted and gives an empty picture format with a frame rate of 30.
// The kind, 6 or 2, tells which node class stands at that place.
TEST(EffectFilter, NullUpstreamGivesTheNullFormatAndItsKind) {
  LFrameSourcePtr none;
  LEffectFilter effect(none);
  EXPECT_TRUE(effect.IsNull());
  EXPECT_EQ(effect.GetNullKind(), 6);
  EXPECT_EQ(effect.format.image.format, kPixelNone);
  EXPECT_EQ(effect.format.image.width, 0);
  EXPECT_EQ(effect.format.frameRate, 30.0);
  LPassThroughFilter pass(none);
  EXPECT_EQ(pass.GetNullKind(), 2);
  EXPECT_EQ(pass.format.image.width, 0);
}

TEST(EffectFilter, ProgressMapsTheLastFrameToOne) {
  // Progress is divided by the length less one frame, 1040 - 40 = 1000. Dividing by the full
  // length would leave the last frame, which starts at 1000, at about 0.96, and an effect would
  // never reach its end state. Times outside the clip are held at 0 and 1.
  LEffectFilter node(Picture(8, 8, kPixelBgra32, 1040));  // 25 fps: d = 1000
  struct Case {
    int64_t time;
    double progress;
  } cases[] = {{-5, 0}, {0, 0}, {250, 0.25}, {999, 0.999}, {1000, 1}, {5000, 1}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(node.GetProgress(c.time), c.progress) << c.time;
  // Here the length less one frame is zero, so the division has to be avoided and progress stays
  // at 0.
  LEffectFilter shortClip(Picture(8, 8, kPixelBgra32, 40));  // one frame long
  EXPECT_EQ(shortClip.GetProgress(20), 0.0);
  EXPECT_EQ(shortClip.GetProgress(40), 0.0);
}

TEST(EffectFilter, RenderRetryRule) {
  CancelSink sink;
  LVideoFrame frame;
  {
    FailingNode node(Picture(8, 8), true, 0);
    // With no time limit the loop stops after five failed attempts.
    EXPECT_FALSE(node.RenderWithRetry(sink, frame, kWaitInfinite));
    EXPECT_EQ(node.calls, 5);
  }
  {
    FailingNode slow(Picture(8, 8), true, 15);
    // The first render takes at least 15 ms and so uses up the limit of 5, yet one more attempt
    // follows before the loop ends.
    EXPECT_FALSE(slow.RenderWithRetry(sink, frame, 5));
    EXPECT_EQ(slow.calls, 2);
  }
  {
    FailingNode unavailable(Picture(8, 8), false, 0);
    // Without a scene renderer no attempt is made at all.
    EXPECT_FALSE(unavailable.RenderWithRetry(sink, frame, kWaitInfinite));
    EXPECT_EQ(unavailable.calls, 0);
  }
  {
    // Cancelling is noticed after the first failure, not before it, so one call is counted. The
    // sink is shared by the blocks and stays cancelled, which is why this one comes last.
    sink.cancelled = true;
    FailingNode cancelled(Picture(8, 8), true, 0);
    EXPECT_FALSE(cancelled.RenderWithRetry(sink, frame, kWaitInfinite));
    EXPECT_EQ(cancelled.calls, 1);
  }
}

}  // namespace
