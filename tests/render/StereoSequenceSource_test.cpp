// A sequence rendered for 3D output: each eye rendered with its own view,
// the left one (view 1) given first in the composed frame.
#include <gtest/gtest.h>

#include "RenderTestSources.h"
#include "SequenceRenderDoubles.h"
#include "render/StereoSequenceSource.h"

namespace {

// Every clip shows 30 in the left eye's render and 60 in the right one's.
class EyeHook : public LClipRenderHook {
 public:
  LFrameSourcePtr RenderClip(LClip& clip, LProject*, const LVideoFormat& format, const LClipRenderOptions& options,
                             bool) override {
    return LFrameSourcePtr(
        new MarkedSource(format, clip.GetOut() - clip.GetIn(), options.view == 1 ? 30 : 60, nullptr));
  }
};

class StereoSequence : public SequenceRenderTest {};

TEST_F(StereoSequence, ComposesTheLeftAndRightRendersOfTheSequence) {
  Clip(0, 200, 1, 16, 8);
  EyeHook eyes;
  SetClipRenderHook(&eyes);
  LFrameSourcePtr pair = CreateStereoSequenceSource(*s, *project, Format(16, 8), LSequenceSourceOptions(), 3);
  ASSERT_FALSE(pair->IsNull());
  EXPECT_EQ(pair->format.image.width, 32);
  EXPECT_EQ(pair->format.image.height, 8);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(pair->ReadFrame(sink, frame, 5000));
  EXPECT_EQ(PixelAt(frame.buffer, 2, 2)[0], 30);
  EXPECT_EQ(PixelAt(frame.buffer, 20, 2)[0], 60);
  EXPECT_TRUE(CreateStereoSequenceSource(*s, *project, Format(16, 8), LSequenceSourceOptions(), 9)->IsNull());
}

}  // namespace
