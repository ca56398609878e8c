// The single-parameter nodes, Glow, Dream and Directional Blur: the values
// they derive from their effects and the pictures they leave. FFmpeg's
// dblur is not used: its kernel differs; the geometry is checked instead.
#include <gtest/gtest.h>

#include <cstring>

#include "NodeTestSupport.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/GlowBlurNodes.h"
#include "effects/SingleParamNodes.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/HueToneFilters.h"
#include "project/Effect.h"

namespace {

std::unique_ptr<LEffect> Effect(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  std::unique_ptr<LEffect> e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

Pixels Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, int64_t time = 0) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {time}, 10000));
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildRenderedEffectNode(node, source, effect, LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return {};
  return ReadPixels(frame.buffer);
}

Pixels Colour(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r, uint8_t a = 255) {
  Pixels p(size_t(w) * h * 4);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = b, p[i + 1] = g, p[i + 2] = r, p[i + 3] = a;
  return p;
}

TEST(SingleParamNodesTest, ExposureAndHueValues) {
  LToneCurve curve;
  curve.SetExponent(ExposureFactor(1));
  EXPECT_EQ(curve.Table()[1], 10);
  curve.SetExponent(ExposureFactor(0));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(curve.Table()[i], i);
  EXPECT_EQ(ExposureFactor(7), 10);
  EXPECT_EQ(HueDegrees(-29.5), -30);

  // 120 degrees maps red to green; -30 acts as 330.
  const Pixels red = Colour(2, 2, 0, 0, 255);
  const Pixels out = Through(*Effect(kEffectTypeHue, "value=120"), 2, 2, red);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[2], 0);
  EXPECT_GE(out[1], 250);
  EXPECT_EQ(out[0], 0);
  // The effect holds 0..360; the matrix takes any angle: -30 acts as 330.
  LHueShift minus, plus;
  BuildHueShiftMatrix(minus, HueDegrees(-30));
  BuildHueShiftMatrix(plus, HueDegrees(330));
  EXPECT_EQ(std::memcmp(minus.matrix, plus.matrix, 9), 0);
}

TEST(SingleParamNodesTest, EdgesFisheyeAndGlitchEdgeCases) {
  // A frame 2 pixels high passes Edge Detection unchanged.
  const Pixels flat = PatternPixels(8, 2);
  EXPECT_EQ(Through(*Effect(kEffectTypeEdgeDetection), 8, 2, flat), flat);

  // Fisheye at zoom 1 and strength 0 returns the frame.
  LImageBuffer src, dst;
  const Pixels in = PatternPixels(16, 12);
  FillBuffer(src, 16, 12, in);
  LFisheyeSettings s;
  s.strength = 0;
  s.zoom = 1;
  dst.Allocate(src.Format());
  ASSERT_EQ(ApplyFisheye(s, dst, src), 0);
  EXPECT_EQ(ReadPixels(dst), in);
  // The defaults warp the picture.
  EXPECT_NE(Through(*Effect(kEffectTypeFisheye), 16, 12, in), in);

  // No row shift and no split: the picture stays.
  EXPECT_EQ(Through(*Effect(kEffectTypeGlitch, "cs=value%3D0&ocf=value%3D0"), 16, 12, in, 500), in);
}

TEST(GlowNodesTest, GlowLiftsOnlyBrightParts) {
  // A uniform frame passes; so does strength 0.
  const Pixels uniform = Colour(16, 16, 200, 200, 200);
  LImageBuffer b;
  FillBuffer(b, 16, 16, uniform);
  CancelSink sink;
  ASSERT_EQ(GlowFrame(1.0, sink, b), 0);
  EXPECT_EQ(ReadPixels(b), uniform);
  Pixels spot = Colour(32, 32, 40, 40, 40);
  for (int32_t y = 12; y < 20; ++y)
    for (int32_t x = 12; x < 20; ++x) std::memset(&spot[(size_t(y) * 32 + x) * 4], 250, 3);
  FillBuffer(b, 32, 32, spot);
  ASSERT_EQ(GlowFrame(0.0, sink, b), 0);
  EXPECT_EQ(ReadPixels(b), spot);
  ASSERT_EQ(GlowFrame(1.0, sink, b), 0);
  const Pixels out = ReadPixels(b);
  // Dark surroundings near the spot brighten; alpha never falls.
  EXPECT_GT(out[(size_t(10) * 32 + 10) * 4], 40);
  for (size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 255);
  // Dream switched off passes the frame.
  EXPECT_EQ(Through(*Effect(kEffectTypeDream, "value=0"), 32, 32, spot), spot);
}

TEST(DirectionalBlurTest, GeometryAndPasses) {
  const LDirectionalBlurGeometry diag = DirectionalBlurGeometryOf(100, 45, 1920, 1080);
  EXPECT_DOUBLE_EQ(diag.length, 540);
  EXPECT_TRUE(diag.rotate);
  EXPECT_EQ(diag.padX, 382);
  EXPECT_EQ(diag.padY, 382);
  const LDirectionalBlurGeometry up = DirectionalBlurGeometryOf(10, 90, 200, 100);
  EXPECT_EQ(up.padY, 5);
  EXPECT_EQ(up.padX, 1);
  EXPECT_FALSE(DirectionalBlurGeometryOf(10, 180, 200, 100).rotate);
  EXPECT_FALSE(DirectionalBlurGeometryOf(10, 0, 200, 100).rotate);

  const uint8_t row[5 * 4] = {0, 0, 0, 0, 10, 10, 10, 10, 20, 20, 20, 20, 30, 30, 30, 30, 100, 100, 100, 100};
  uint8_t out[5 * 4];
  BoxBlurRow(out, row, 2, 5);  // windows of 3, clipped at the ends
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[4], 10);
  EXPECT_EQ(out[16], 65);
  BoxBlurRow(out, row, 1, 5);
  EXPECT_EQ(std::memcmp(out, row, sizeof row), 0);

  // Distance 0 changes nothing; a horizontal blur keeps a column-constant
  // picture and the size; a turned one keeps the size.
  Pixels stripes(size_t(40) * 20 * 4);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 40; ++x) std::memset(&stripes[(size_t(y) * 40 + x) * 4], (y % 4) * 60, 4);
  LImageBuffer b;
  FillBuffer(b, 40, 20, stripes);
  CancelSink sink;
  ASSERT_EQ(DirectionalBlurFrame(0, 30, sink, b), 0);
  EXPECT_EQ(ReadPixels(b), stripes);
  ASSERT_EQ(DirectionalBlurFrame(50, 0, sink, b), 0);
  EXPECT_EQ(ReadPixels(b), stripes);
  ASSERT_EQ(DirectionalBlurFrame(50, 90, sink, b), 0);
  EXPECT_EQ(b.width, 40);
  EXPECT_EQ(b.height, 20);
  EXPECT_NE(ReadPixels(b), stripes);
}

}  // namespace
