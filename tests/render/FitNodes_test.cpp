// The fill-fit and square-pixel sources: their sizes and their pass-through.
#include "render/FitNodes.h"

#include <gtest/gtest.h>

#include "base/threads/SilentProgressSink.h"
#include "frame/ColorFrameSource.h"
#include "frame/ImageFormat.h"
#include "frame/PixelFormat.h"

namespace {

// Feeds flat colour sources into the two fit factories and checks the size, the aspect and the
// identity of what comes back. When nothing has to change, the factories return the upstream
// itself. Only the fill test reads a frame, to look at a corner the fitted picture does not reach.
LFrameSourcePtr Colour(int32_t w, int32_t h, int32_t aspectNum = 1, int32_t aspectDen = 1) {
  LVideoFormat f;
  f.image = LImageFormat(kPixelBgra32, w, h);
  f.image.aspectNum = aspectNum;
  f.image.aspectDen = aspectDen;
  f.frameRate = 25;
  const uint32_t colour = 0xFF204060;
  LFrameSourcePtr out;
  CreateColorFrameSource(&out, f, &colour, 1000, false);
  return out;
}

TEST(FitNodes, SquarePixelSizes) {
  struct Case {
    int32_t w, h, aspectNum, aspectDen, in, out, wantW, wantH;
  } cases[] = {
      {720, 480, 8, 9, 0, 0, 720, 540},    // display 4:3 from the format: made taller
      {720, 480, 1, 1, 16, 9, 854, 480},   // 853.3 widened, rounded up to even
      {640, 480, 1, 1, 0, 0, 640, 480},    // already square: the upstream itself
  };
  for (const Case& c : cases) {
    LFrameSourcePtr up = Colour(c.w, c.h, c.aspectNum, c.aspectDen);
    ASSERT_FALSE(up->IsNull());
    // The ratio is passed by address and written back: a 0:0 input takes the aspect from the
    // format, and in is no longer 0 afterwards.
    int32_t in = c.in, out = c.out;
    LFrameSourcePtr square = CreateSquarePixelFrameSource(up, &in, &out, false);
    ASSERT_FALSE(square->IsNull()) << c.w << "x" << c.h;
    EXPECT_EQ(square->format.image.width, c.wantW);
    EXPECT_EQ(square->format.image.height, c.wantH);
    EXPECT_EQ(square->format.image.aspectNum, 1);
    EXPECT_EQ(square->format.image.aspectDen, 1);
    EXPECT_NE(in, 0);
  }
  int32_t in = 0, out = 0;
  // An empty upstream gives a null source that can still be queried.
  EXPECT_TRUE(CreateSquarePixelFrameSource(LFrameSourcePtr(), &in, &out, false)->IsNull());
}

TEST(FitNodes, FillFitPassesTheRightSizeAndFillsOthers) {
  LFrameSourcePtr up = Colour(640, 360);
  LFrameSourcePtr same = CreateFillFitFrameSource(up, 640, 360, 5);
  EXPECT_EQ(same.get(), up.get());
  // 640 x 360 fits into 480 x 480 as 480 x 270, which leaves 105 rows above and below to be
  // filled.
  LFrameSourcePtr fill = CreateFillFitFrameSource(up, 480, 480, 5);
  ASSERT_FALSE(fill->IsNull());
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(fill->ReadFrame(sink, frame, 0xFFFFFFFF));
  EXPECT_EQ(frame.buffer.width, 480);
  EXPECT_EQ(frame.buffer.height, 480);
  // A flat picture stays flat over its own blurred copy: no black bars.
  const uint8_t* corner = frame.buffer.GetBits();
  // The colour has red in its low byte, so 0xFF204060 reads back with 0x20 first and 0x60 third.
  EXPECT_NEAR(corner[0], 0x20, 2);
  EXPECT_NEAR(corner[2], 0x60, 2);
}

}  // namespace
