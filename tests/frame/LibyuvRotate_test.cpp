// Whole-frame quarter turns of I420 pictures against libyuv's I420Rotate,
// byte for byte.
#include <gtest/gtest.h>
#include <libyuv.h>

#include "ConversionTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/QuarterTurn.h"

using namespace conversion_test;

namespace {

// Turns random I420 pictures by 90, 180 and 270 degrees with LRotateCrop and with libyuv, and
// expects the same bytes from both. The seed comes from the size, so a failure can be repeated.
// Source and reference planes are read through LImagePlanes, and the crop covers the whole turned
// frame.
TEST(QuarterTurnAgainstLibyuv, WholeI420FramesEqualI420Rotate) {
  LSilentProgressSink silent;
  // 37 x 23 and 17 x 130 have odd sides, so their chroma planes are rounded up to 19 x 12 and 9 x
  // 65.
  const std::pair<int, int> sizes[] = {{64, 48}, {37, 23}, {1280, 720}, {17, 130}};
  for (auto [w, h] : sizes) {
    LImageBuffer source;
    Allocate(source, kPixelI420, w, h);
    FillRandom(source, static_cast<uint32_t>(w + h));
    LImagePlanes s;
    ASSERT_TRUE(GetImagePlanes(s, source));
    for (int angle : {90, 180, 270}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " angle " << angle);
      // A sideways turn swaps the sides: 64 x 48 becomes 48 x 64 at 90 and 270 degrees.
      int tw = angle == 180 ? w : h, th = angle == 180 ? h : w;
      LImageBuffer ours, theirs;
      ours.SetFormat(MakeFormat(kPixelI420, tw, th));
      LRotateCrop turn;
      turn.angle = angle;
      // The crop is given in the turned picture's coordinates: for 64 x 48 at 90 degrees, right is
      // 48 and bottom 64.
      turn.right = tw;
      turn.bottom = th;
      ASSERT_EQ(turn.RotateCropYuvImage(silent, ours, source), 0);

      Allocate(theirs, kPixelI420, tw, th);
      LImagePlanes t;
      ASSERT_TRUE(GetImagePlanes(t, theirs));
      auto mode = angle == 90 ? libyuv::kRotate90 : angle == 180 ? libyuv::kRotate180 : libyuv::kRotate270;
      ASSERT_EQ(libyuv::I420Rotate(s.plane[0], static_cast<int>(s.stride[0]), s.plane[1],
                                   static_cast<int>(s.stride[1]), s.plane[2], static_cast<int>(s.stride[2]),
                                   t.plane[0], static_cast<int>(t.stride[0]), t.plane[1],
                                   static_cast<int>(t.stride[1]), t.plane[2], static_cast<int>(t.stride[2]), w, h,
                                   mode),
                0);
      EXPECT_TRUE(PictureBytes(ours) == PictureBytes(theirs));
    }
  }
}

}  // namespace
