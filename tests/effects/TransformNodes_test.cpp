// The scene-renderer transform nodes: geometry on small pictures (corners,
// centre, letterbox bars), Rotation against FFmpeg's rotate, Shake's
// repeatability and borders.
#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "NodeTestSupport.h"
#include "effects/EffectChainFilter.h"
#include "effects/EffectTypes.h"
#include "effects/FieldEffect.h"
#include "effects/TransformNodes.h"

namespace {

// Draws small pattern pictures through the transform nodes and checks the pixels, alpha and sizes
// that come out. A test makes an effect, changes its values by key through Fields and SetNumber,
// and hands it to Render, which builds a new source and node for each call and reads one frame, so
// a changed value takes effect on the next call. At then picks single pixels out of the packed
// BGRA result. The last tests build nodes themselves, to watch cancelling and the chain from
// outside.
LFieldEffect<LEffect>* Fields(EffectPtr& e) { return dynamic_cast<LFieldEffect<LEffect>*>(e.get()); }

// The assertion leaves only this helper: with an unknown key the test is marked failed, but the
// caller runs on with the value unset.
void SetNumber(EffectPtr& e, const char* key, double v) {
  LEffectParam* p = Fields(e)->Number(key);
  ASSERT_NE(p, nullptr) << key;
  p->value = v;
}

// The node of the effect over a w x h picture, its first frame rendered at
// the output size.
Pixels Render(EffectPtr& effect, int32_t w, int32_t h, const Pixels& in, int32_t outW, int32_t outH,
              int32_t* gotW = nullptr, int32_t* gotH = nullptr) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {0, 0}, 1000));
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildTransformNode(node, source, *effect, LImageFormat(kPixelBgra32, outW, outH)));
  CancelSink sink;
  LVideoFrame frame;
  // A failed read gives an empty vector and leaves gotW and gotH untouched, so the rotation tests
  // compare sizes before they index.
  if (!node->ReadFrame(sink, frame, kWaitInfinite)) return {};
  if (gotW) *gotW = frame.buffer.width;
  if (gotH) *gotH = frame.buffer.height;
  return ReadPixels(frame.buffer);
}

// Rows are packed without padding: in a 16 wide picture, pixel (4, 8) starts at byte (8 * 16 + 4)
// * 4 = 528. Byte 3 of a pixel is its alpha.
const uint8_t* At(const Pixels& p, int32_t w, int32_t x, int32_t y) { return &p[(size_t(y) * w + x) * 4]; }

TEST(MotionFilter, FullTurnsDrawTheFrameAsItIs) {
  const int32_t w = 24, h = 16;
  Pixels in = PatternPixels(w, h);
  for (double rotation : {0.0, 360.0, 720.0}) {
    EffectPtr motion = Make(kEffectTypeMotion);
    SetNumber(motion, "rotation", rotation);
    EXPECT_EQ(Render(motion, w, h, in, w, h), in) << rotation;
  }
  EffectPtr turned = Make(kEffectTypeMotion);
  // A ten-millionth of a degree past two turns must still change the picture, so a tolerance that
  // swallows it when detecting full turns would fail here.
  SetNumber(turned, "rotation", 720.0000001);
  EXPECT_NE(Render(turned, w, h, in, w, h), in);
}

TEST(MotionFilter, LetterboxesAnotherAspectThenMoves) {
  const int32_t w = 16, h = 8;
  Pixels in = PatternPixels(w, h);
  EffectPtr motion = Make(kEffectTypeMotion);
  int32_t gw = 0, gh = 0;
  // The 16 x 8 picture already fits the width of the 16 x 16 output, so it keeps its scale and
  // leaves (16 - 8) / 2 = 4 clear rows above and below.
  Pixels out = Render(motion, w, h, in, 16, 16, &gw, &gh);
  ASSERT_EQ(gw, 16);
  ASSERT_EQ(gh, 16);
  for (int32_t x : {0, 8, 15}) {
    EXPECT_EQ(At(out, 16, x, 0)[3], 0) << x;   // bars
    EXPECT_EQ(At(out, 16, x, 15)[3], 0) << x;
    EXPECT_EQ(0, std::memcmp(At(out, 16, x, 4), At(in, w, x, 0), 4)) << x;  // picture rows 4..11
    EXPECT_EQ(0, std::memcmp(At(out, 16, x, 11), At(in, w, x, 7), 4)) << x;
  }
  // Position x = 50: a quarter of the output width to the right.
  SetNumber(motion, "positionx", 50);
  // 16 / 4 = 4 columns of shift: output column 3 is clear, column 4 shows input column 0 and
  // column 15 input column 11. Output row 8 is input row 4 because of the bar.
  out = Render(motion, w, h, in, 16, 16);
  EXPECT_EQ(At(out, 16, 3, 8)[3], 0);
  EXPECT_EQ(0, std::memcmp(At(out, 16, 4, 8), At(in, w, 0, 4), 4));
  EXPECT_EQ(0, std::memcmp(At(out, 16, 15, 8), At(in, w, 11, 4), 4));
}

TEST(ScaleFilter, UnitScaleKeepsAndOriginPinsAnEdge) {
  const int32_t w = 32, h = 16;
  Pixels in = PatternPixels(w, h);
  EffectPtr scale = Make(kEffectTypeScale);
  EXPECT_EQ(Render(scale, w, h, in, w, h), in);
  SetNumber(scale, "x", 2);
  SetNumber(scale, "originx", 100);
  // Doubling about the right edge puts source position 32 - (32 - x) / 2 at output x, so 16 shows
  // 24. Pixel centres fall between source columns, hence the tolerance on the blended value.
  Pixels out = Render(scale, w, h, in, w, h);
  // The right edge stays; the centre now shows the picture at 3/4 width.
  for (int32_t y : {0, 7, 15}) {
    EXPECT_EQ(0, std::memcmp(At(out, w, w - 1, y), At(in, w, w - 1, y), 3)) << y;
    EXPECT_NEAR(At(out, w, 16, y)[0], At(in, w, 24, y)[0], 5) << y;
  }
}

TEST(RotationFilter, ZeroReproducesAndEdgeOnVanishes) {
  const int32_t w = 24, h = 16;
  Pixels in = PatternPixels(w, h);
  EffectPtr rotation = Make(kEffectTypeRotation);
  // The 8 x 8 output size is not used by this node: the result keeps the input's 24 x 16 x 4 =
  // 1536 bytes.
  Pixels same = Render(rotation, w, h, in, 8, 8);
  ASSERT_EQ(same.size(), in.size());
  EXPECT_GE(Psnr(same, in), 45.0);
  // A quarter turn about the x axis leaves the plane without any visible height, so no pixel may
  // be covered.
  SetNumber(rotation, "x", 90);
  Pixels edgeOn = Render(rotation, w, h, in, 8, 8);
  ASSERT_EQ(edgeOn.size(), in.size());
  for (size_t i = 3; i < edgeOn.size(); i += 4) ASSERT_EQ(edgeOn[i], 0) << i / 4;
}

TEST(RotationFilter, SpinByFortyFiveMatchesFfmpegRotate) {
  const int32_t w = 96, h = 64;
  Pixels in = PatternPixels(w, h);
  EffectPtr spin = Make(kEffectTypeSpinRotation);
  SetNumber(spin, "value", 45);
  Pixels ours = Render(spin, w, h, in, w, h);
  ASSERT_EQ(ours.size(), in.size());
  std::string messages;
  // c=none leaves uncovered pixels unpainted, as the node does. The two interpolate with their own
  // rounding, so the pictures are compared by PSNR and not byte by byte.
  Pixels judged = RunFfmpegFilter(in, w, h, "rotate=PI/4:c=none:bilinear=1", &messages);
  ASSERT_EQ(judged.size(), ours.size()) << "ffmpeg (Debian's ffmpeg package) failed: " << messages;
  double psnr = Psnr(ours, judged);
  std::printf("spin 45 against ffmpeg rotate: %.2f dB\n", psnr);
  EXPECT_GE(psnr, 30.0);
  // The corner lies 48 and 32 from the centre. Turned by 45 degrees it is (48 + 32) / sqrt(2),
  // about 56.6, away along one axis, which is outside either half size.
  EXPECT_EQ(At(ours, w, 0, 0)[3], 0);  // corners uncovered
  EXPECT_EQ(At(ours, w, w - 1, h - 1)[3], 0);
  EXPECT_EQ(At(ours, w, w / 2, h / 2)[3], 255);
}

TEST(ShakeFilter, RepeatsPerTimeAndFillsBorders) {
  const int32_t w = 32, h = 24;
  Pixels in = PatternPixels(w, h);
  EffectPtr shake = Make(kEffectTypeShake);
  SetNumber(shake, "magnitudex", 100);
  SetNumber(shake, "magnitudey", 100);
  // Each call builds a new node, so it sees the switches as they are now. Both reads are of time
  // 500, before and after a seek, and the shake must depend on that time alone.
  auto readTwice = [&](Pixels* first, Pixels* second) {
    LFrameSourcePtr source(new PictureSource(w, h, in, {500, 500}, 2000));
    LFrameSourcePtr node;
    ASSERT_TRUE(BuildTransformNode(node, source, *shake, LImageFormat(kPixelBgra32, w, h)));
    CancelSink sink;
    LVideoFrame frame;
    ASSERT_TRUE(node->ReadFrame(sink, frame, kWaitInfinite));
    *first = ReadPixels(frame.buffer);
    ASSERT_TRUE(node->Seek(500));
    ASSERT_TRUE(node->ReadFrame(sink, frame, kWaitInfinite));
    *second = ReadPixels(frame.buffer);
  };
  Pixels a, b;
  Fields(shake)->Switch("fillborders")->value = 0;
  readTwice(&a, &b);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, in);
  size_t clear = 0;
  for (size_t i = 3; i < a.size(); i += 4) clear += a[i] == 0;
  EXPECT_GT(clear, 0u);
  Fields(shake)->Switch("fillborders")->value = 1;
  readTwice(&a, &b);
  for (size_t i = 3; i < a.size(); i += 4) ASSERT_EQ(a[i], 255) << i / 4;
  // Without a frequency nothing moves.
  SetNumber(shake, "frequency", 0);
  readTwice(&a, &b);
  EXPECT_EQ(a, in);
}

TEST(TransformNodes, CancelledReadLeavesTheUpstreamAlone) {
  // The raw pointer is kept to read the counter; ownership goes to the reference on the next line.
  auto* source = new PictureSource(8, 8, PatternPixels(8, 8), {0}, 1000);
  LFrameSourcePtr up(source);
  EffectPtr spin = Make(kEffectTypeSpinRotation);
  LFrameSourcePtr node;
  ASSERT_TRUE(BuildTransformNode(node, up, *spin, LImageFormat(kPixelBgra32, 8, 8)));
  CancelSink sink;
  // Set before the read, so the node has to ask the sink before it pulls a frame from upstream.
  sink.cancelled = true;
  LVideoFrame frame;
  EXPECT_FALSE(node->ReadFrame(sink, frame, kWaitInfinite));
  EXPECT_EQ(source->reads, 0);
}

TEST(TransformNodes, ChainBuildsTheMotionNodeAtTheOutputSize) {
  LEffectChain chain;
  // The chain takes ownership of the released effect.
  chain.AppendEffect(Make(kEffectTypeMotion).release());
  LFrameSourcePtr up(new PictureSource(16, 8, PatternPixels(16, 8), {0}, 1000));
  LEffectChainFilter filter(up, chain, LImageFormat(kPixelBgra32, 20, 20));
  EXPECT_NE(dynamic_cast<LMotionFilter*>(filter.upstream.get()), nullptr);
  EXPECT_EQ(filter.format.image.width, 20);
  CancelSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(filter.ReadFrame(sink, frame, kWaitInfinite));
  EXPECT_EQ(frame.buffer.width, 20);
  EXPECT_EQ(frame.buffer.height, 20);
}

}  // namespace
