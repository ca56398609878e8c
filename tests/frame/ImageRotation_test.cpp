// Rotation by any angle: lossless quarter turns judged by libyuv, the free
// angle's size and transparent corners, refusals and cancellation.
#include <gtest/gtest.h>
#include <libyuv.h>

#include <cmath>

#include "ConversionTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageRotation.h"

using namespace conversion_test;

namespace {

// Turns pictures with RotateImageByAngle and RenderCornerRotation and judges the result by libyuv
// or by single known pixels. RotateImageByAngle takes its angle as a fraction of a full turn, so
// 0.25 is a quarter, while the corner rotation takes degrees. Its result is 0 when done, 1 when
// cancelled and 2 when refused. The sink defined here lets a set number of polls pass before it
// reports a cancel; the other tests use a silent sink.
class CancelAfter final : public LSilentProgressSink {
 public:
  explicit CancelAfter(int calls) : left_(calls) {}
  // The count is compared before it is lowered: a start of 0 cancels at the first poll, a start of
  // 2 at the third.
  bool IsCancelled() override { return left_-- <= 0; }

 private:
  int left_;
};

// Taking off the floor folds any number of turns into 0 to 1: 1.25 becomes 0.25, and -0.25 becomes
// -0.25 + 1 = 0.75. Quarters are exact in binary, so comparing with == holds. Whatever is neither
// 0.25 nor 0.5 comes out as 270 degrees, a whole turn included, so pass quarter turns only.
libyuv::RotationMode ModeOf(double turns) {
  double f = turns - std::floor(turns);
  return f == 0.25 ? libyuv::kRotate90 : f == 0.5 ? libyuv::kRotate180 : libyuv::kRotate270;
}

}  // namespace

TEST(ImageRotation, QuarterTurnsEqualLibyuv) {
  LSilentProgressSink never;
  for (double turns : {1.25, 0.5, -0.25}) {
    for (int32_t format : {kPixelBgra32, kPixelI420}) {
      SCOPED_TRACE(testing::Message() << turns << " turns, format " << format);
      LImageBuffer source, ours, theirs;
      // Both sides are odd, so the I420 chroma planes are rounded up to 32 x 18 and their last
      // column and row are tested too.
      Allocate(source, format, 63, 35);
      FillRandom(source, 8);
      ASSERT_EQ(RotateImageByAngle(never, source, ours, turns), 0);
      bool sideways = ModeOf(turns) != libyuv::kRotate180;
      ASSERT_EQ(ours.width, sideways ? 35 : 63);
      ASSERT_EQ(ours.format, format);
      Allocate(theirs, format, ours.width, ours.height);
      LImagePlanes s, t;
      ASSERT_TRUE(GetImagePlanes(s, source));
      ASSERT_TRUE(GetImagePlanes(t, theirs));
      if (format == kPixelBgra32) {
        ASSERT_EQ(libyuv::ARGBRotate(s.plane[0], int(s.stride[0]), t.plane[0], int(t.stride[0]), 63, 35, ModeOf(turns)), 0);
      } else {
        ASSERT_EQ(libyuv::I420Rotate(s.plane[0], int(s.stride[0]), s.plane[1], int(s.stride[1]), s.plane[2],
                                     int(s.stride[2]), t.plane[0], int(t.stride[0]), t.plane[1], int(t.stride[1]),
                                     t.plane[2], int(t.stride[2]), 63, 35, ModeOf(turns)),
                  0);
      }
      EXPECT_TRUE(PictureBytes(ours) == PictureBytes(theirs));
    }
  }
}

TEST(ImageRotation, QuarterTurnOfBgr24KeepsFormatAndSwapsResolution) {
  LSilentProgressSink never;
  LImageBuffer source, turned;
  Allocate(source, kPixelBgr24, 640, 480);
  FillRandom(source, 4);
  source.xPelsPerMeter = 100;
  source.yPelsPerMeter = 200;
  ASSERT_EQ(RotateImageByAngle(never, source, turned, 1.25), 0);
  EXPECT_EQ(turned.format, kPixelBgr24);
  EXPECT_EQ(turned.width, 480);
  EXPECT_EQ(turned.height, 640);
  EXPECT_EQ(turned.xPelsPerMeter, 200);
  // Source (x, y) lands at (H - 1 - y, x).
  EXPECT_EQ(0, std::memcmp(Pixel(turned, 479 - 7, 11), Pixel(source, 11, 7), 3));
}

TEST(ImageRotation, AnEighthTurnFitsTheTurnedSquare) {
  LSilentProgressSink never;
  LImageBuffer source, turned;
  Allocate(source, kPixelBgr24, 100, 100);
  const uint8_t white[4] = {255, 255, 255, 255};
  source.FillColor(white);
  ASSERT_EQ(RotateImageByAngle(never, source, turned, 0.125), 0);
  EXPECT_EQ(turned.format, kPixelBgra32);
  // The diagonal of the square is 100 x 1.4142 = 141.4, rounded up to 142 so that no corner is cut
  // off.
  EXPECT_EQ(turned.width, 142);
  EXPECT_EQ(turned.height, 142);
  EXPECT_EQ(Pixel(turned, 0, 0)[3], 0);  // corners transparent
  EXPECT_EQ(Pixel(turned, 141, 141)[3], 0);
  EXPECT_EQ(0, std::memcmp(Pixel(turned, 71, 71), white, 4));  // the middle covered
  // The tip of the diamond lies near (71, 0.3), so row 2 is already inside it at the middle
  // column.
  EXPECT_EQ(Pixel(turned, 71, 2)[3], 255);  // the top corner of the diamond
}

TEST(ImageRotation, Refusals) {
  LSilentProgressSink never;
  LImageBuffer rgb555, out;
  Allocate(rgb555, kPixelRgb555, 10, 10);
  EXPECT_EQ(RotateImageByAngle(never, rgb555, out, 0.1), 2);
  EXPECT_EQ(RotateImageByAngle(never, rgb555, out, NAN), 2);
  EXPECT_EQ(RotateImageByAngle(never, rgb555, out, INFINITY), 2);
  LImageBuffer bgra;
  Allocate(bgra, kPixelBgra32, 10, 10);
  // With a count of 0 the very first poll cancels, and the result is 1 instead of the 2 of a
  // refusal.
  CancelAfter cancel(0);
  EXPECT_EQ(RotateImageByAngle(cancel, bgra, out, 0.1), 1);
  EXPECT_TRUE(out.IsValid());  // made before the cancel
}

TEST(ImageRotation, CornerTurn) {
  LImageBuffer fore, back, out;
  Allocate(fore, kPixelBgra32, 20, 10);
  Allocate(back, kPixelBgra32, 20, 10);
  const uint8_t red[4] = {0, 0, 255, 255}, blue[4] = {255, 0, 0, 255};
  fore.FillColor(red);
  back.FillColor(blue);
  LCornerRotation turn;
  turn.angle = 90;
  turn.pivot = kPivotBottomRight;
  ASSERT_TRUE(RenderCornerRotation(turn, out, fore, back));
  // A quarter turn about the bottom-right corner moves the frame off to the
  // right: the background shows everywhere.
  EXPECT_EQ(0, std::memcmp(Pixel(out, 5, 5), blue, 4));
  // Without a turn the foreground lies exactly over the frame and hides the background.
  turn.angle = 0;
  ASSERT_TRUE(RenderCornerRotation(turn, out, fore, back));
  EXPECT_EQ(0, std::memcmp(Pixel(out, 5, 5), red, 4));
  // One row more than the background is enough for a refusal: both pictures must have the same
  // size.
  LImageBuffer tall;
  Allocate(tall, kPixelBgra32, 20, 11);
  EXPECT_FALSE(RenderCornerRotation(turn, out, tall, back));
}
