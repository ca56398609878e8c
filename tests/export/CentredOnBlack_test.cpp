// The export's centring step against the track layers' one: both centre a
// smaller picture, but the export's bars are opaque black (an encoder keeps
// no alpha) while a track layer's margins stay transparent. Both live in the
// export tests' program, as in the program itself, so each must keep its
// own behaviour whatever the linker meets first.
#include <gtest/gtest.h>

#include "FrontDoubles.h"
#include "base/threads/SilentProgressSink.h"
#include "export/front/CentredOnBlackSource.h"
#include "render/CenterCropSource.h"

namespace {

struct Pixel {
  uint8_t b, g, r, a;
};

Pixel At(LVideoFrame& frame, int32_t x, int32_t y) {
  const uint8_t* p = frame.buffer.GetBits() + static_cast<uint64_t>(y) * frame.buffer.stride0 + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(CentredOnBlack, TheExportDrawsOpaqueBarsAndTrackLayersLeaveThemClear) {
  const struct {
    const char* what;
    LFrameSourcePtr (*create)(const LFrameSourcePtr&, int32_t, int32_t);
    uint8_t barAlpha;
  } cases[] = {
      {"export", CreateCentredOnBlackFrameSource, 255},
      {"track layer", CreateCenterCropFrameSource, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A 32 x 16 picture (green 80, opaque) in a 32 x 32 frame.
    LFrameSourcePtr source(new LTestFrameSource(32, 16, 25.0, 1, 40));
    LFrameSourcePtr centred = c.create(source, 32, 32);
    ASSERT_FALSE(centred->IsNull());
    EXPECT_EQ(centred->format.image.width, 32);
    EXPECT_EQ(centred->format.image.height, 32);
    LSilentProgressSink sink;
    LVideoFrame frame;
    ASSERT_TRUE(centred->ReadFrame(sink, frame, kWaitInfinite));
    ASSERT_EQ(frame.buffer.format, kPixelBgra32);
    ASSERT_EQ(frame.buffer.height, 32);
    for (int32_t y : {0, 7, 24, 31}) {
      const Pixel bar = At(frame, 16, y);
      EXPECT_EQ(bar.r | bar.g | bar.b, 0) << y;
      EXPECT_EQ(bar.a, c.barAlpha) << y;
    }
    for (int32_t y : {8, 16, 23}) {
      const Pixel picture = At(frame, 16, y);
      EXPECT_EQ(picture.g, 80) << y;
      EXPECT_EQ(picture.a, 255) << y;
    }
  }
}

TEST(CentredOnBlack, TheExportTakesFormatsItCannotCutToBgra) {
  LFrameSourcePtr source(new LTestFrameSource(16, 8, 25.0, 1, 40, kPixelYuy2));
  LFrameSourcePtr centred = CreateCentredOnBlackFrameSource(source, 16, 16);
  ASSERT_FALSE(centred->IsNull());
  EXPECT_EQ(centred->format.image.format, kPixelBgra32);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(centred->ReadFrame(sink, frame, kWaitInfinite));
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  EXPECT_EQ(At(frame, 8, 0).a, 255);
}

}  // namespace
