// The Transparency effect's node scales the alpha of BGRA32 pictures by the
// opacity at the frame's place in the clip; other formats pass unchanged.
#include <gtest/gtest.h>

#include "base/threads/SilentProgressSink.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/TransparencyFilter.h"
#include "frame/ImageBuffer.h"

namespace {

void Fill(LImageBuffer& b, int32_t format, uint8_t alpha) {
  b.Allocate(LImageFormat(format, 4, 2));
  b.EnsureCpuMemory();
  const uint8_t colour[4] = {10, 20, 30, alpha};
  b.FillColor(colour);
}

TEST(TransparencyFilterTest, OpacityScalesEveryAlphaByteOfBgraPictures) {
  struct Case {
    double factor;
    uint8_t alpha, expected;
  };
  // (alpha x level x 257 + 257) >> 16, level = factor x 255 rounded.
  for (const Case& c : {Case{1.0, 200, 200}, Case{0.0, 200, 0}, Case{0.5, 255, 128}, Case{0.5, 200, 100},
                        Case{0.25, 255, 64}, Case{1.5, 90, 90}, Case{-1.0, 90, 0}}) {
    LImageBuffer b;
    Fill(b, kPixelBgra32, c.alpha);
    LSilentProgressSink sink;
    ASSERT_TRUE(ScaleFrameAlpha(sink, b, c.factor));
    const uint8_t* p = b.GetBits();
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 4; ++x) {
        const uint8_t* px = p + y * b.stride0 + 4 * x;
        EXPECT_EQ(px[3], c.expected) << c.factor << " " << int(c.alpha);
        EXPECT_EQ(px[0], 10);
        EXPECT_EQ(px[2], 30);
      }
  }
  // Other formats keep their bytes.
  LImageBuffer rgbx;
  Fill(rgbx, kPixelBgrx32, 255);
  LSilentProgressSink sink;
  ASSERT_TRUE(ScaleFrameAlpha(sink, rgbx, 0.0));
  EXPECT_EQ(rgbx.GetBits()[3], 255);
}

TEST(TransparencyFilterTest, OnlyTheTransparencyEffectGetsTheNode) {
  LEffectParam transparency(kEffectTypeTransparency, 100, 50, 0, 100);
  LEffectParam other(kEffectTypeMotionBlur, 0, 12.5, 0, 50);
  LFrameSourcePtr upstream, out;
  EXPECT_TRUE(BuildTransparencyNode(out, upstream, transparency));
  EXPECT_FALSE(BuildTransparencyNode(out, upstream, other));
}

}  // namespace
