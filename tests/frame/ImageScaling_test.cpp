// The scaling front: fitted sizes, aspect and resolution, the crop-and-scale
// refusals and the engine order.
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/GpuScaleHooks.h"
#include "frame/ImageScaling.h"

using namespace conversion_test;
using namespace geometry_test;

// Runs the scaling calls on small pictures and checks sizes, aspect, resolution, pixels and result
// codes. ScaleTo and CropAndScaleImage are given a target size and set up the destination
// themselves, while ScaleImageToSize reads size and format from a destination prepared by the
// caller. The calls that return a number give 0 when done and 2 when refused. The GPU test puts
// hooks into shared state and takes them out again at its end, so that the other tests run without
// them.
TEST(ImageScaling, FittedSizes) {
  // Source size, box, expected size. 1920 x 1080 in a box of 100 gives 1080 x 100 / 1920 = 56.25,
  // cut to 56. For 1000 x 1 in a box of 10 the height would fall to 0; the source size then comes
  // back unchanged, although it is larger than the box.
  struct Case {
    int32_t sw, sh, bw, bh, w, h;
  } cases[] = {{1920, 1080, 100, 100, 100, 56}, {1000, 1, 10, 10, 1000, 1}, {1, 1000, 10, 10, 1, 1000},
               {640, 480, 320, 320, 320, 240}};
  for (const Case& c : cases) {
    int32_t w, h;
    FitSize(c.sw, c.sh, c.bw, c.bh, &w, &h);
    EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh;
    EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh;
  }
}

TEST(ImageScaling, ScaleToCarriesAspectAndResolution) {
  // The ratio is reduced to lowest terms, 16:12 to 4:3, and a numerator of 0 becomes 1:1. 10:11
  // has no common factor and stays.
  struct Case {
    int32_t num, den, wantNum, wantDen;
  } cases[] = {{16, 12, 4, 3}, {0, 1, 1, 1}, {10, 11, 10, 11}};
  for (const Case& c : cases) {
    for (int mode : {kScaleNearest, kScaleSmooth}) {
      LImageBuffer source, destination;
      Allocate(source, kPixelBgra32, 40, 30);
      FillSmooth(source);
      source.aspectNum = c.num;
      source.aspectDen = c.den;
      source.xPelsPerMeter = source.yPelsPerMeter = 3780;
      source.ScaleTo(destination, 20, 15, false, mode);
      ASSERT_TRUE(destination.IsValid());
      EXPECT_EQ(destination.aspectNum, c.wantNum);
      EXPECT_EQ(destination.aspectDen, c.wantDen);
      // The resolution is copied, not scaled: the picture halves from 40 to 20 columns and still
      // has 3780.
      EXPECT_EQ(destination.xPelsPerMeter, 3780);
      EXPECT_EQ(destination.yPelsPerMeter, 3780);
    }
  }
}

TEST(ImageScaling, EmptySizeResetsTheDestination) {
  LImageBuffer source, destination;
  Allocate(source, kPixelBgra32, 4, 4);
  // The destination starts as a valid picture, so an empty format afterwards proves that it was
  // reset and not just left alone.
  Allocate(destination, kPixelBgra32, 4, 4);
  source.ScaleTo(destination, 0, 10, false, kScaleSmooth);
  EXPECT_EQ(destination.format, kPixelNone);
  EXPECT_EQ(destination.width, 0);
  LSilentProgressSink never;
  EXPECT_EQ(ScaleToWithProgress(never, source, destination, 0, 1, false, kScaleSmooth), 2);
}

TEST(ImageScaling, EveryFormatGetsItsPixels) {
  // Smooth and nearest scaling of a uniform picture stay uniform, whatever
  // engine the format reaches.
  for (int32_t format : {kPixelBgra32, kPixelBgr24, kPixelRgb565, kPixelRgba32, kPixelRgb24, kPixelBgrx32,
                         kPixelYuy2, kPixelI420, kPixelI420Full}) {
    for (int mode : {kScaleNearest, kScaleSmooth}) {
      SCOPED_TRACE(testing::Message() << "format " << format << " mode " << mode);
      LImageBuffer source, destination;
      Allocate(source, format, 24, 16);
      const uint8_t grey[4] = {120, 120, 120, 255};
      ASSERT_EQ(source.FillColor(grey), 0);
      // 24 x 16 to 38 x 9 enlarges the width and reduces the height in one call, so each format
      // goes through both directions. The odd height also makes the 4:2:0 chroma planes round up.
      source.ScaleTo(destination, 38, 9, false, mode);
      ASSERT_TRUE(destination.IsValid());
      LImageBuffer expected;
      // Filling a second picture of the target size gives the grey in the format's own coding, so
      // no expected bytes have to be listed for each format.
      Allocate(expected, format, 38, 9);
      ASSERT_EQ(expected.FillColor(grey), 0);
      std::vector<uint8_t> got = PictureBytes(destination), want = PictureBytes(expected);
      ASSERT_EQ(got.size(), want.size());
      // A difference of 1 is allowed for rounding in the blends and colour conversions.
      for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], want[i], 1) << i;
    }
  }
}

TEST(ImageScaling, SmoothBgraIsCloseToPillow) {
  // The drawing surface's best filter against Pillow's bicubic, one channel.
  LImageBuffer source, destination;
  Allocate(source, kPixelBgrx32, 320, 180);
  FillSmooth(source);
  source.ScaleTo(destination, 200, 110, false, kScaleSmooth);
  ASSERT_TRUE(destination.IsValid());
  auto channel = [](const std::vector<uint8_t>& packed) {
    std::vector<uint8_t> c;
    // Starting at byte 1 and stepping by 4 picks green out of B, G, R, x, which gives Pillow a
    // single-channel picture.
    for (size_t i = 1; i < packed.size(); i += 4) c.push_back(packed[i]);
    return c;
  };
  std::vector<uint8_t> judge = PillowBicubic(channel(PlaneBytes(source, 0)), 320, 180, 200, 110);
  EXPECT_GE(Psnr(channel(PlaneBytes(destination, 0)), judge), 35.0);
}

TEST(ImageScaling, CropAndScale) {
  LSilentProgressSink never;
  LImageBuffer source, destination;
  Allocate(source, kPixelBgra32, 20, 10);
  const uint8_t blue[4] = {255, 0, 0, 255};
  source.FillColor(blue);
  // Inside: scaled and fitted without rounding up.
  EXPECT_EQ(CropAndScaleImage(never, source, destination, 2, 2, 10, 5, 7, 7, true), 0);
  EXPECT_EQ(destination.width, 7);
  // 10 x 5 fitted into 7 x 7 gives a height of 5 x 7 / 10 = 3.5, which is cut to 3.
  EXPECT_EQ(destination.height, 3);
  EXPECT_EQ(0, std::memcmp(Pixel(destination, 6, 2), blue, 4));
  // Partly outside the source: refused, destination reset.
  EXPECT_EQ(CropAndScaleImage(never, source, destination, 15, 0, 10, 5, 8, 4, false), 2);
  // The rectangle ends at column 15 + 10 = 25, past the source width of 20.
  EXPECT_EQ(destination.format, kPixelNone);
  // RGB555: no drawing format; the destination stays created.
  LImageBuffer rgb555;
  Allocate(rgb555, kPixelRgb555, 8, 8);
  EXPECT_EQ(CropAndScaleImage(never, rgb555, destination, 0, 0, 4, 4, 2, 2, false), 2);
  // Result 2 alone doesn't tell the state of the destination: the refusal above emptied it, this
  // one leaves it with the source's format.
  EXPECT_EQ(destination.format, kPixelRgb555);
  // An empty target: done, empty destination.
  EXPECT_EQ(CropAndScaleImage(never, source, destination, 0, 0, 4, 4, 0, 2, false), 0);
  EXPECT_EQ(destination.format, kPixelNone);
}

TEST(ImageScaling, ScaleToSizeNeedsOneFormat) {
  LImageBuffer source, destination;
  Allocate(source, kPixelBgra32, 8, 8);
  Allocate(destination, kPixelBgr24, 4, 4);
  // Random bytes make a stray write visible: the refused call must leave the picture exactly as it
  // was.
  FillRandom(destination, 4);
  std::vector<uint8_t> before = PictureBytes(destination);
  EXPECT_FALSE(ScaleImageToSize(destination, source));
  EXPECT_EQ(PictureBytes(destination), before);
  LImageBuffer same;
  // The destination gets only its format and size here; the call must fill it at 5 x 3 whatever
  // the source size is.
  same.SetFormat(MakeFormat(kPixelBgra32, 5, 3));
  EXPECT_TRUE(ScaleImageToSize(same, source));
  EXPECT_EQ(same.width, 5);
  EXPECT_EQ(same.height, 3);
}

TEST(ImageScaling, SwscaleWithoutTheBindingFails) {
  LImageBuffer source, destination;
  Allocate(source, kPixelI420, 8, 8);
  Allocate(destination, kPixelI420, 4, 4);
  EXPECT_FALSE(ScaleYuvWithSwscale(destination, source));
}

namespace {
int gFastCalls = 0, gSmoothCalls = 0;
// Each fake counts its call and, as the count is then above 0, reports success without writing a
// pixel. Only the counters mean anything after a fake has run, not the destination's contents.
bool FakeFast(LImageBuffer&, const LImageBuffer&, int32_t, int32_t) { return ++gFastCalls > 0; }
bool FakeSmooth(LImageBuffer&, const LImageBuffer&, int32_t, int32_t) { return ++gSmoothCalls > 0; }
}  // namespace

TEST(ImageScaling, GpuScalersComeFirstOnlyForGpuImages) {
  LGpuImageScalers scalers;
  scalers.fast = FakeFast;
  scalers.smooth = FakeSmooth;
  SetGpuImageScalers(&scalers);
  // The counters outlive a test run, so they are cleared here to keep the counts right when the
  // test is repeated in one process.
  gFastCalls = gSmoothCalls = 0;
  LImageBuffer source, destination;
  Allocate(source, kPixelBgra32, 8, 8);
  destination.SetFormat(MakeFormat(kPixelBgra32, 4, 4));
  EXPECT_TRUE(ScaleImageToSize(destination, source));
  source.ScaleTo(destination, 4, 4, false, kScaleSmooth);
  EXPECT_EQ(gFastCalls, 0);
  EXPECT_EQ(gSmoothCalls, 0);
  // NV12 destinations ask the GPU first even from CPU memory.
  LImageBuffer nv12, nv12Out;
  Allocate(nv12, kPixelNv12, 8, 8);
  nv12.ScaleTo(nv12Out, 4, 4, false, kScaleSmooth);
  // Smooth mode reaches the smooth hook, exactly once, as its reported success ends the search for
  // an engine.
  EXPECT_EQ(gSmoothCalls, 1);
  // The hooks stay in force until they are replaced, and they point into a local of this test, so
  // they must be taken out before it returns.
  SetGpuImageScalers(nullptr);
}
