#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "render/RenderHooks.h"
#include "transitions/RegisterTransitions.h"
#include "transitions/TransitionSource.h"

// Without the registration the sequence renderer hard-cuts every transition;
// with it, a Cross Fade mixes both clips.
TEST(RegisterTransitions, TheSequenceRendererMixesThroughTheTransitionSource) {
  LTransitionMix mix;
  mix.a = LFrameSourcePtr(new LIndexedClipSource(10.0, 5000));
  mix.b = LFrameSourcePtr(new LIndexedClipSource(10.0, 5000));
  mix.type = 2;  // Cross Fade
  mix.durationA = 1000;
  mix.durationB = 1000;
  mix.format.image = LImageFormat(kPixelBgra32, 8, 4);
  mix.format.frameRate = 10.0;
  mix.clipADuration = 5000;

  RegisterTransitions();
  LFrameSourcePtr source = CreateTransitionSource(mix);
  SetTransitionRenderHook(nullptr);
  ASSERT_NE(dynamic_cast<LTransitionSource*>(source.get()), nullptr);
  EXPECT_EQ(source->length, 2000);

  LSilentProgressSink sink;
  LVideoFrame frame;
  do {
    ASSERT_TRUE(source->ReadFrame(sink, frame, 1000));
  } while (frame.time < 500);
  ASSERT_EQ(frame.time, 500);
  // A's frame 45 and B's frame 5 a quarter of the way in: a mix of both,
  // where a hard cut would still show A's 45.
  uint8_t value = ImagePlane(frame.buffer, 0)[0];
  EXPECT_GT(value, 15);
  EXPECT_LT(value, 40);
}
