// The blank ground of overlays: transparent BGRA32 frames at the output's
// size, one per seek in single-frame mode, none for an empty size.
#include <gtest/gtest.h>

#include "base/threads/SilentProgressSink.h"
#include "frame/BlankFrameSource.h"

namespace {

TEST(BlankFrameSource, FramesAreTransparentAtTheOutputSize) {
  LVideoFormat output;
  output.image.Set(kPixelBgr24, 6, 4);
  output.frameRate = 25.0;
  LBlankFrameSource blank(output, 1000, true);
  EXPECT_EQ(blank.format.image.format, kPixelBgra32);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(blank.ReadFrame(sink, frame, 0));
  ASSERT_EQ(frame.buffer.width, 6);
  ASSERT_EQ(frame.buffer.height, 4);
  const uint8_t* bits = frame.buffer.GetBits();
  ASSERT_NE(bits, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(bits[y * frame.buffer.stride0 + x * 4 + 3], 0);
  EXPECT_FALSE(blank.ReadFrame(sink, frame, 0)) << "one frame per seek";
  EXPECT_TRUE(blank.Seek(0));
  EXPECT_TRUE(blank.ReadFrame(sink, frame, 0));

  LVideoFormat empty;
  LBlankFrameSource none(empty, 1000, true);
  EXPECT_TRUE(none.IsNull());
}

}  // namespace
