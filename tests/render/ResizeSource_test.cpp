// The resize node: target layout, empty requests, YUY2 input, pass-through.
#include <gtest/gtest.h>

#include "RenderTestSources.h"
#include "render/ResizeSource.h"

// The width 853 is odd, and I420 chroma planes hold half as many columns, so the target goes up to
// 854. Rows are padded to a multiple of 16 bytes: 854 luma bytes become 864, and 427 chroma bytes
// become 432.
TEST(ResizeSource, OddI420RequestBecomesEvenWithSixteenByteRows) {
  ScriptSpec i420{kPixelI420, 64, 48};
  LFrameSourcePtr source(new ScriptedSource({0}, 40, i420));
  LFrameSourcePtr resized = CreateResizedFrameSource(source, 853, 480, false);
  const LImageFormat& f = resized->format.image;
  EXPECT_EQ(f.width, 854);
  EXPECT_EQ(f.height, 480);
  EXPECT_EQ(f.rowBytes0, 864u);
  EXPECT_EQ(f.rowBytes1, 432u);
  EXPECT_EQ(f.rowBytes2, 432u);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(resized->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.width, 854);
  EXPECT_EQ(frame.buffer.format, kPixelI420);
  // Row 100, column 400 lies well inside the scaled luma plane, so this checks picture content and
  // not just the layout.
  EXPECT_EQ(frame.buffer.GetBits()[100 * frame.buffer.stride0 + 400], 1);
}

TEST(ResizeSource, ZeroSizeIsANullSourceOfKindSix) {
  // One zero dimension is enough. The factory still returns an object, so callers must test
  // IsNull() and not the pointer.
  LFrameSourcePtr resized = CreateResizedFrameSource(LFrameSourcePtr(new ScriptedSource({0}, 40)), 0, 100, false);
  EXPECT_TRUE(resized->IsNull());
  EXPECT_EQ(resized->GetNullKind(), kFrameNullEmptySize);
}

TEST(ResizeSource, Yuy2IsScaledAsI420AndSameSizeFramesPassUntouched) {
  ScriptSpec yuy2{kPixelYuy2, 16, 16};
  LFrameSourcePtr resized = CreateResizedFrameSource(LFrameSourcePtr(new ScriptedSource({0}, 40, yuy2)), 8, 8, false);
  EXPECT_EQ(resized->format.image.format, kPixelI420);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(resized->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.format, kPixelI420);
  EXPECT_EQ(frame.buffer.width, 8);

  // The size and the format both match the request here, so the picture must come through
  // unscaled.
  ScriptSpec bgra{kPixelBgra32, 16, 16};
  LFrameSourcePtr same = CreateResizedFrameSource(LFrameSourcePtr(new ScriptedSource({0}, 40, bgra)), 16, 16, false);
  ASSERT_TRUE(same->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.width, 16);
  EXPECT_EQ(FirstByte(frame), 1);
}
