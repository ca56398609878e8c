// Color Curves, Diffuse, Dots and Interlace nodes.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectTestSupport.h"
#include "NodeTestSupport.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/TimedPixelNodes.h"

namespace {

// Registers the render classes before making the effect, so each test can run on its own. Without
// a text the effect keeps its defaults.
EffectPtr Node(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  EffectPtr e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

// Runs a single frame, stamped 0, through the effect's node. A failed read gives an empty result,
// so callers compare sizes before they index into it.
Pixels Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {0}, 10000));
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildRenderedEffectNode(node, source, effect, LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
  return ReadPixels(frame.buffer);
}

TEST(TimedPixelNodesTest, CurvesAndDiffuse) {
  const Pixels pattern = PatternPixels(24, 3);  // fewer rows than most machines' processors
  EXPECT_EQ(Through(*Node(kEffectTypeColorCurves), 24, 3, pattern), pattern);
  // The two points (0, 255) and (255, 0) make a falling line: a level of 100 comes out near 155.
  Pixels inverted = Through(*Node(kEffectTypeColorCurves, "rgbcount=2&rgbx0=0&rgby0=255&rgbx1=255&rgby1=0"), 24, 3,
                            pattern);
  ASSERT_EQ(inverted.size(), pattern.size());
  // The curve table's first level averages with what it held; the rest follow the line.
  for (size_t i = 0; i < pattern.size(); i += 4)
    if (pattern[i] > 0) ASSERT_NEAR(inverted[i], 255 - pattern[i], 1) << i;

  EXPECT_EQ(Through(*Node(kEffectTypeDiffuse, "value=0"), 24, 3, pattern), pattern);
  std::vector<int32_t> offsets;
  // A fixed seed keeps the offsets the same from run to run.
  const uint32_t seed[4] = {5, 6, 7, 8};
  BuildDiffuseOffsets(50, 40, 1, seed, offsets);
  ASSERT_EQ(offsets.size(), 2000u);
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 50; ++x) {
      const int32_t o = offsets[size_t(y) * 50 + x];
      // An offset is dy * 50 + dx in one number. For -52, -52 / 50 = -1.04 rounds to a dy of -1,
      // and the next line is left with a dx of -2.
      const int32_t ty = y + static_cast<int32_t>(std::lround(o / 50.0));  // |dx| is far below half a row
      const int32_t tx = x + o - (ty - y) * 50;
      // With an amount of 1, both parts of the offset stay within -2 to 0, so it points left and
      // up or nowhere.
      ASSERT_GE(tx - x, -2);
      ASSERT_LE(tx - x, 0);
      ASSERT_GE(ty - y, -2);
      ASSERT_LE(ty - y, 0);
    }
  // A huge amount is held to the frame's side.
  const Pixels diffused = Through(*Node(kEffectTypeDiffuse, "value=200"), 24, 3, pattern);
  // 200 is more than either side of this 24 by 3 frame; just the size of the result is checked.
  ASSERT_EQ(diffused.size(), pattern.size());
}

TEST(TimedPixelNodesTest, Dots) {
  const Pixels pattern = PatternPixels(16, 16);
  const Pixels coloured = Through(*Node(kEffectTypeDots, "shape=0&red=value%3D10&green=value%3D20&blue=value%3D30"),
                                  16, 16, pattern);
  ASSERT_EQ(coloured.size(), pattern.size());
  // Pixels are stored blue, green, red, alpha, so the red value of 10 is at i + 2.
  for (size_t i = 0; i < coloured.size(); i += 4) {
    ASSERT_EQ(coloured[i + 2], 10);
    ASSERT_EQ(coloured[i + 1], 20);
    ASSERT_EQ(coloured[i], 30);
  }
  // One square over the whole frame: the picture passes.
  EXPECT_EQ(Through(*Node(kEffectTypeDots, "shape=1&size=value%3D100&spacing=value%3D0"), 16, 16, pattern),
            pattern);
}

TEST(TimedPixelNodesTest, InterlaceWeavesThePreviousFrame) {
  const int32_t w = 4, h = 4;
  Pixels a(size_t(w) * h * 4, 0), b(size_t(w) * h * 4, 0);
  // Blue holds the row number, so an output pixel tells which row it came from. The three frames
  // share this picture, so the values cannot tell the frames apart; the read counts below cover
  // that.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) a[(size_t(y) * w + x) * 4] = uint8_t(y), a[(size_t(y) * w + x) * 4 + 3] = 255;
  LFrameSourcePtr source(new PictureSource(w, h, a, {0, 40, 80}, 1000));
  auto* raw = static_cast<PictureSource*>(source.get());
  LFrameSourcePtr node;
  ASSERT_TRUE(BuildRenderedEffectNode(node, source, *Node(kEffectTypeInterlace), LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->Seek(0));
  // Cleared after the seek, so that only reads made by ReadFrame are counted.
  raw->reads = 0;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF));
  EXPECT_EQ(raw->reads, 2);  // the first frame after a seek reads two
  const Pixels out = ReadPixels(frame.buffer);
  EXPECT_EQ(out[0], 1);  // row 0 from the previous frame's row 1
  // Odd rows keep their own content, while even rows take the one below: row 2 shows 3.
  EXPECT_EQ(out[size_t(1) * w * 4], 1);
  EXPECT_EQ(out[size_t(2) * w * 4], 3);
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0xFFFFFFFF));
  // One more read, not two: the frame read before serves as the previous one.
  EXPECT_EQ(raw->reads, 3);
}

}  // namespace
