// The stereo node a stereoscopic clip opens through: one eye of a packed
// layout, and a packed output from a flat input's synthesised pair.
#include <gtest/gtest.h>

#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "render/StereoFrameNode.h"

namespace {

// An 8 x 4 BGRA picture whose left half is blue 10, its right half blue 200.
class SideBySideSource final : public LFrameSource {
 public:
  SideBySideSource() {
    format.image.Set(kPixelBgra32, 8, 4);
    length = 40;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    frame.buffer.Reset();
    frame.buffer.Allocate(format.image);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 8; ++x) {
        uint8_t* p = frame.buffer.GetBits() + y * frame.buffer.stride0 + 4 * x;
        p[0] = x < 4 ? 10 : 200;
        p[1] = p[2] = 0;
        p[3] = 255;
      }
    frame.time = 0;
    return true;
  }
  bool Seek(int64_t) override { return true; }
};

TEST(StereoFrameNode, PicksOneEyeOfASideBySideFrame) {
  LSilentProgressSink sink;
  LFrameSourcePtr source(new SideBySideSource());
  // Layout 2: side by side, right image first; output 1: the left image.
  LFrameSourcePtr left = CreateStereoFrameNode(source, 2, 1, false);
  EXPECT_EQ(left->format.image.width, 4);
  EXPECT_EQ(left->format.image.height, 4);
  LVideoFrame frame;
  ASSERT_TRUE(left->ReadFrame(sink, frame, 0));
  ASSERT_EQ(frame.buffer.width, 4);
  EXPECT_EQ(frame.buffer.GetBits()[0], 200);
  LFrameSourcePtr right = CreateStereoFrameNode(source, 2, 0, true);
  EXPECT_EQ(right->format.image.width, 8);  // stretched back to the clip's size
  ASSERT_TRUE(right->ReadFrame(sink, frame, 0));
  ASSERT_EQ(frame.buffer.width, 8);
  EXPECT_EQ(frame.buffer.GetBits()[0], 10);
  // A layout code outside the table leaves the clip as it was.
  EXPECT_EQ(CreateStereoFrameNode(source, 9, 1, false).get(), source.get());
}

}  // namespace
