// What a sequence render hands out has the size and pixel format it states:
// fitted pictures centred between black bars, other pixel formats
// converted, and pictures with alpha (fades, opacity) laid over black
// unless the render keeps alpha.
#include <gtest/gtest.h>

#include <array>

#include "SequenceRenderDoubles.h"
#include "render/SequenceFrameSource.h"

namespace {

// B, G, R, A of a BGRA32 frame's pixel.
std::array<int, 4> PixelAt(LVideoFrame& f, int32_t x, int32_t y) {
  f.buffer.EnsureCpuMemory();
  const uint8_t* p = f.buffer.GetBits() + y * f.buffer.stride0 + x * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST_F(SequenceRenderTest, FramesComeAtTheStatedSizeAndFormatOverBlackUnlessAlphaIsKept) {
  struct Case {
    const char* what;
    int32_t clipW, clipH, clipFormat;
    uint8_t mark;
    bool keepAlpha;
    std::array<int, 4> centre;  // expected B, G, R, A in the middle
    bool bars;                  // black opaque columns at the left edge
  };
  const Case cases[] = {
      // Every byte 128, alpha too: half of 128 over black, opaque.
      {"half-transparent BGRA over black", 160, 90, kPixelBgra32, 128, false, {64, 64, 64, 255}, false},
      {"half-transparent BGRA with alpha kept", 160, 90, kPixelBgra32, 128, true, {128, 128, 128, 128}, false},
      // A 4:3 picture fitted into 16:9 at 120 x 90: 20 columns of bars each side.
      {"pillarboxed BGRA", 120, 90, kPixelBgra32, 255, false, {255, 255, 255, 255}, true},
      // Luma 200 with neutral chroma, converted to BGRA.
      {"I420 at full size", 160, 90, kPixelI420, 200, false, {214, 214, 214, 255}, false},
      {"pillarboxed I420", 120, 90, kPixelI420, 200, false, {214, 214, 214, 255}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project = std::make_unique<LProject>();
    s = project->GetCurrentSequence();
    hook.pixelFormat = c.clipFormat;
    hook.alpha = -1;
    Clip(0, 200, c.mark, c.clipW, c.clipH);
    LSequenceSourceOptions options;
    options.keepAlpha = c.keepAlpha;
    LSequenceFrameSource render(*s, *project, Format(160, 90), options);
    ASSERT_FALSE(render.IsNull());
    ASSERT_EQ(render.format.image.format, kPixelBgra32);
    LSilentProgressSink sink;
    LVideoFrame f;
    int frames = 0;
    for (; render.ReadFrame(sink, f, 5000); ++frames) {
      ASSERT_EQ(f.buffer.format, kPixelBgra32);
      ASSERT_EQ(f.buffer.width, 160);
      ASSERT_EQ(f.buffer.height, 90);
      const std::array<int, 4> centre = PixelAt(f, 80, 45);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(centre[k], c.centre[k], 2) << "channel " << k;
      if (c.bars) {
        EXPECT_EQ(PixelAt(f, 0, 45), (std::array<int, 4>{0, 0, 0, 255}));
        EXPECT_EQ(PixelAt(f, 19, 10), (std::array<int, 4>{0, 0, 0, 255}));
        EXPECT_EQ(PixelAt(f, 159, 80), (std::array<int, 4>{0, 0, 0, 255}));
        EXPECT_NEAR(PixelAt(f, 20, 45)[0], c.centre[0], 2);
      }
    }
    EXPECT_EQ(frames, 5);
  }
  hook.pixelFormat = kPixelNone;
  hook.alpha = 255;
}

TEST_F(SequenceRenderTest, AGapOfAnOpaqueRenderIsOpaqueBlack) {
  Clip(200, 200, 255);
  LSequenceFrameSource render(*s, *project, Format(160, 90), {});
  LSilentProgressSink sink;
  LVideoFrame f;
  ASSERT_TRUE(render.ReadFrame(sink, f, 5000));
  EXPECT_EQ(f.time, 0);
  ASSERT_EQ(f.buffer.width, 160);
  EXPECT_EQ(PixelAt(f, 80, 45), (std::array<int, 4>{0, 0, 0, 255}));
}

}  // namespace
