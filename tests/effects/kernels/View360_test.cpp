/*
 * Checks 360-degree pictures in both directions: cutting a flat view out of an equirectangular
 * picture and placing a flat picture into one. The view test stores each source pixel's column and
 * row in its colour, so a rendered pixel tells where it was sampled; the placement test uses two
 * plain colours and looks where the picture lands. Renderers keep yaw, field of view and scale as
 * plain fields, and a changed field takes effect at the next call.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "effects/kernels/View360.h"

using namespace kernel_test;

TEST(View360, FieldsOfHalfTurnsAreRefusedByTheGpuForm) {
  LImageBuffer source, view;
  MakeImage(source, kPixelBgra32, 16, 8, [](int32_t, int32_t, uint8_t* p) { p[3] = 255; });
  view.Allocate(LImageFormat(kPixelBgra32, 8, 8));
  L360ViewRenderer renderer;
  // A flat view scales with tan(fov / 2), which has no finite value at 180 and is 0 at 0 and 360.
  for (int32_t fov : {180, 0, 360}) {
    renderer.fieldOfView = fov;
    EXPECT_FALSE(Render360ViewGpu(renderer, view, source)) << fov;
  }
  renderer.fieldOfView = 90;
  EXPECT_FALSE(Render360ViewGpu(renderer, view, source));  // no device
  // The general call must succeed where the GPU form has just refused for want of a device.
  EXPECT_TRUE(Render360View(renderer, view, source));
}

TEST(View360, CentreLooksAtTheMiddleAndYawTurnsTheView) {
  LImageBuffer source;
  MakeImage(source, kPixelBgra32, 64, 32, [](int32_t x, int32_t y, uint8_t* p) {
    // The largest values are 63 * 4 = 252 and 31 * 8 = 248, so nothing wraps and dividing by 4
    // gives back the column.
    p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 8), p[2] = 0, p[3] = 255;
  });
  LImageBuffer view;
  view.Allocate(LImageFormat(kPixelBgra32, 20, 10));
  L360ViewRenderer renderer;
  ASSERT_TRUE(Render360ViewCpu(renderer, view, source));
  EXPECT_EQ(PixelOf(view, 10, 5)[0], 32 * 4);
  EXPECT_EQ(PixelOf(view, 10, 5)[1], 16 * 8);
  renderer.yaw = 90;  // a quarter turn: a quarter of the width along
  ASSERT_TRUE(Render360ViewCpu(renderer, view, source));
  const int32_t column = PixelOf(view, 10, 5)[0] / 4;
  // 90 of 360 degrees over 64 columns is 16 columns; the absolute value accepts a turn to either
  // side.
  EXPECT_EQ(std::abs(column - 32), 16);
  LImageBuffer empty;
  // The view's size comes from the caller, so an unallocated view is refused.
  EXPECT_FALSE(Render360ViewCpu(renderer, empty, source));
}

TEST(View360, BillboardQuadAndRotation) {
  LBillboardQuad quad;
  SetBillboardQuad(quad, 1920, 1080);
  // The shorter side runs from -1 to 1 and the longer one by the aspect ratio: 1920 / 1080 =
  // 1.7778. For 100 x 200 the height takes the larger range, 2.
  EXPECT_NEAR(quad.corners[0][0], -1.7778f, 1e-4);
  EXPECT_FLOAT_EQ(quad.corners[0][1], -1);
  EXPECT_NEAR(quad.corners[2][0], 1.7778f, 1e-4);
  EXPECT_FLOAT_EQ(quad.corners[2][1], 1);
  SetBillboardQuad(quad, 100, 200);
  EXPECT_FLOAT_EQ(quad.corners[1][1], 2);
  EXPECT_FLOAT_EQ(quad.corners[1][0], -1);
  float m[9];
  BuildRotationMatrix(0, 0, m);
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(m[k], k % 4 == 0 ? 1 : 0);
}

TEST(View360, PlacementMatrix) {
  L360PlacementRenderer renderer;
  float m[9];
  BuildPlacementMatrix(renderer, m);
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(m[k], k % 4 == 0 ? 1 : 0);
  renderer.scale = 200;
  BuildPlacementMatrix(renderer, m);
  // Scale counts in percent and acts on depth: 200 doubles the distance, so the picture looks
  // smaller.
  EXPECT_FLOAT_EQ(m[8], 2);
}

TEST(View360, PlacementOnTheCpuPutsThePictureInTheViewDirection) {
  LImageBuffer background, flat;
  MakeImage(background, kPixelBgra32, 64, 32, [](int32_t, int32_t, uint8_t* p) {
    p[0] = 200, p[1] = 0, p[2] = 0, p[3] = 255;
  });
  MakeImage(flat, kPixelBgra32, 16, 9, [](int32_t, int32_t, uint8_t* p) {
    p[0] = 0, p[1] = 0, p[2] = 250, p[3] = 255;
  });
  L360PlacementRenderer renderer;
  LImageBuffer out;
  // Unlike the view, the output needs no allocation by the caller.
  ASSERT_TRUE(RenderPlaceIn360Cpu(renderer, out, background, flat));
  // Red is 250 in the picture and 0 in the background, so this one byte tells them apart.
  auto red = [](LImageBuffer& b, int32_t x, int32_t y) { return b.GetBits()[y * b.stride0 + 4 * x + 2]; };
  EXPECT_EQ(red(out, 32, 16), 250);  // straight ahead: the picture
  EXPECT_EQ(red(out, 0, 16), 0);     // behind: the background
  EXPECT_EQ(red(out, 32, 1), 0);
  EXPECT_EQ(out.GetBits()[16 * out.stride0 + 3], 255);
  // Turned a quarter to the side, the picture moves a quarter of the width.
  renderer.yaw = 90;
  LImageBuffer turned;
  ASSERT_TRUE(RenderPlaceIn360Cpu(renderer, turned, background, flat));
  EXPECT_EQ(red(turned, 32, 16), 0);
  // Exactly one of columns 32 + 16 and 32 - 16 must show the picture; the test leaves the
  // direction open.
  EXPECT_TRUE((red(turned, 48, 16) == 250) != (red(turned, 16, 16) == 250));
  // Twice as far, the picture covers fewer pixels.
  renderer.yaw = 0;
  renderer.scale = 200;
  LImageBuffer far;
  ASSERT_TRUE(RenderPlaceIn360Cpu(renderer, far, background, flat));
  int32_t near = 0, distant = 0;
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 64; ++x) near += red(out, x, y) == 250, distant += red(far, x, y) == 250;
  // Without this, a picture that vanished altogether would pass the next check.
  EXPECT_GT(distant, 0);
  EXPECT_LT(distant, near);
  // Only BGRA32.
  LImageBuffer nv12;
  nv12.Allocate(LImageFormat(kPixelNv12, 64, 32));
  EXPECT_FALSE(RenderPlaceIn360Cpu(renderer, far, nv12, flat));
}
