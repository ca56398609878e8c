// Drawing into image buffers: formats the surface holds directly, formats
// drawn through a BGRA32 copy, and buffers that get no surface.
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "FakeGpuBackend.h"
#include "frame/ImageGpu.h"
#include "frame/ImageGraphics.h"

using namespace conversion_test;

TEST(ImageGraphics, FillsLandInEveryPackedFormat) {
  const uint8_t red[4] = {0, 0, 255, 255};
  for (int32_t format : {kPixelBgra32, kPixelBgrx32, kPixelRgb565, kPixelBgr24, kPixelRgb24, kPixelRgba32}) {
    SCOPED_TRACE(format);
    LImageBuffer image, expected;
    Allocate(image, format, 9, 5);
    Allocate(expected, format, 9, 5);
    // The picture starts black, so a fill that fails to reach the pixels shows up as a difference
    // from the red one.
    const uint8_t black[4] = {0, 0, 0, 255};
    ASSERT_EQ(image.FillColor(black), 0);
    ASSERT_EQ(expected.FillColor(red), 0);
    {
      // The block ends the graphics object before the pixels are compared. Formats drawn through a
      // BGRA32 copy rely on this, as their result must be back in the image by then.
      LImageGraphics graphics(image);
      graphics.Open();
      ASSERT_NE(graphics.Surface(), nullptr);
      EXPECT_TRUE(graphics.Surface()->FillRectangle(0, 0, 9, 5, red));
    }
    EXPECT_TRUE(PictureBytes(image) == PictureBytes(expected));
  }
}

TEST(ImageGraphics, YuvAndEmptyBuffersGetNoSurface) {
  LImageBuffer yuv, empty;
  Allocate(yuv, kPixelI420, 8, 8);
  LImageGraphics a(yuv), b(empty);
  // Open reports nothing itself, so a caller learns from a null Surface that the buffer cannot be
  // drawn into.
  a.Open();
  b.Open();
  EXPECT_EQ(a.Surface(), nullptr);
  EXPECT_EQ(b.Surface(), nullptr);
}

TEST(ImageGraphics, GpuFramesAreDrawnInTheirDownloadedPixels) {
  FakeGpu gpu;
  SetImageGpuBackend(&gpu);
  LImageBuffer cpu, frame;
  Allocate(cpu, kPixelBgra32, 4, 4);
  const uint8_t black[4] = {0, 0, 0, 255}, green[4] = {0, 255, 0, 255};
  cpu.FillColor(black);
  ASSERT_TRUE(CopyImageToGpu(frame, cpu));
  {
    LImageGraphics graphics(frame);
    graphics.Open();
    ASSERT_NE(graphics.Surface(), nullptr);
    // The rectangle covers columns 0 and 1 over the full height. The checks on the bottom row
    // therefore read column 1, the last green one, and column 2, the first left black.
    graphics.Surface()->FillRectangle(0, 0, 2, 4, green);
  }
  SetImageGpuBackend(nullptr);
  // Drawing leaves the frame in CPU memory for good; it is not uploaded again when the graphics
  // object ends.
  EXPECT_FALSE(frame.IsOnGpu());
  EXPECT_EQ(0, std::memcmp(Pixel(frame, 1, 3), green, 4));
  EXPECT_EQ(0, std::memcmp(Pixel(frame, 2, 3), black, 4));
}
