// The perspective nodes and the projective warp: identity defaults, shifts,
// singular matrices, and FFmpeg's perspective filter as the judge of the
// corner pin.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "NodeTestSupport.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectRenderers.h"
#include "effects/EffectTypes.h"
#include "effects/PerspectiveWarp.h"
#include "frame/ColourModels.h"
#include "frame/PixelCursor.h"
#include "project/Effect.h"

namespace {

// The render classes are registered before the effect is made. A null text keeps the defaults,
// while an empty one is still passed to the reader.
std::unique_ptr<LEffect> Effect(int32_t typeId, const char* text = nullptr) {
  RegisterEffectRenderClasses();
  std::unique_ptr<LEffect> e(MakeEffect(typeId));
  if (e && text) e->ReadParams(text);
  return e;
}

bool Through(const LEffect& effect, int32_t w, int32_t h, const Pixels& in, Pixels* out) {
  LFrameSourcePtr source(new PictureSource(w, h, in, {0}, 10000));
  LFrameSourcePtr node;
  EXPECT_TRUE(BuildRenderedEffectNode(node, source, effect, LImageFormat(kPixelBgra32, w, h)));
  CancelSink sink;
  LVideoFrame frame;
  // A warp that cannot be done shows up as a failed read, not when the node is built, so the
  // caller gets false and its output stays as it was.
  if (!node->ReadFrame(sink, frame, 0xFFFFFFFF)) return false;
  *out = ReadPixels(frame.buffer);
  return true;
}

TEST(PerspectiveWarpTest, MatrixInverseAndDefaults) {
  double m[16];
  BuildPerspectiveCorrectionMatrix(0, 1, 0, 0, 1, 0, m);
  // Indexes 0, 5, 10 and 15 are the diagonal, so no shift and a scale of 1 must give exactly the
  // identity.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (i % 5 == 0) ? 1 : 0) << i;
  double singular[16] = {};
  EXPECT_FALSE(InvertMatrix4x4(singular));
  // The translation sits in the last row, so this maps x to 2x + 1. The inverse is 0.5x - 0.5,
  // which gives 0.5 at index 0 and -0.5 at index 12.
  double scale[16] = {2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1};
  ASSERT_TRUE(InvertMatrix4x4(scale));
  EXPECT_DOUBLE_EQ(scale[0], 0.5);
  EXPECT_DOUBLE_EQ(scale[5], 0.25);
  EXPECT_DOUBLE_EQ(scale[12], -0.5);

  // Both effects at their defaults leave the picture as it is.
  const Pixels in = PatternPixels(24, 16);
  Pixels out;
  for (int32_t type : {kEffectTypePerspectiveCorrection, kEffectTypePerspectiveDistortion}) {
    auto e = Effect(type);
    ASSERT_TRUE(e);
    EXPECT_FALSE(e->IsActive());
    // The effects report themselves inactive, yet the node is run anyway, so the warp itself has
    // to return the same bytes for an identity.
    ASSERT_TRUE(Through(*e, 24, 16, in, &out));
    EXPECT_EQ(out, in) << type;
  }
}

TEST(PerspectiveWarpTest, ShiftAndSingularCorners) {
  const int32_t w = 41, h = 10;  // (w - 1) divisible by 4: a whole-pixel shift
  const Pixels in = PatternPixels(w, h);
  Pixels out;
  // The shift is a share of the width less one: 40 x 0.25 = 10 whole pixels. Output column 20
  // therefore equals input column 10 exactly, with no blending. %3D is the equals sign of the
  // nested parameter text.
  ASSERT_TRUE(Through(*Effect(kEffectTypePerspectiveCorrection, "HorizontalPosition=value%3D0.25"), w, h, in, &out));
  for (int y = 0; y < h; ++y) {
    EXPECT_EQ(out[(y * w + 0) * 4 + 3], 0);  // uncovered: transparent
    EXPECT_EQ(out[(y * w + 0) * 4 + 0], in[(y * w + 0) * 4 + 0]);  // the first column's colour
    EXPECT_EQ(out[(y * w + 20) * 4 + 0], in[(y * w + 10) * 4 + 0]);
  }
  // With every Y at 0 the four corners fall on one line. Such a matrix has no inverse, so there is
  // no source place to sample and the read must fail.
  EXPECT_FALSE(Through(*Effect(kEffectTypePerspectiveDistortion,
                               "Y1=value%3D0&Y2=value%3D0&Y3=value%3D0&Y4=value%3D0"),
                       w, h, in, &out));
}

TEST(PerspectiveWarpTest, SamplingEqualsTheSharedBilinearSampler) {
  // A shift by a fraction of a pixel both ways: every output pixel, the
  // borders with their transparent outside included, is the shared
  // sampler's value at the same place.
  constexpr int32_t w = 23, h = 17;
  const Pixels in = PatternPixels(w, h);
  LImageBuffer source, out;
  FillBuffer(source, w, h, in);
  // The warp works in coordinates from -0.5 to 0.5 across w - 1 pixels, so a shift of 0.3 pixel is
  // 0.3 / sw. The matrix holds it negated because it maps source to output, while sampling goes
  // the other way.
  const double sw = w - 1, sh = h - 1, tx = 0.3 / sw, ty = -0.45 / sh;
  double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -tx, -ty, 0, 1};
  ASSERT_TRUE(WarpImageProjective(source, out, m));
  LPixelCursor cursor;
  InitPixelReadWriteCursor(cursor, source, 0);
  int32_t differing = 0;
  for (int32_t r = 0; r < h; ++r)
    for (int32_t c = 0; c < w; ++c) {
      const double x = c / sw - 0.5, y = r / sh - 0.5;
      // Column 0 samples at 0.3 and row 0 at -0.45, above the first row, so the top border blends
      // with the transparent outside.
      const double sx = ((x + tx) * 1.0 + 0.5) * sw, sy = ((y + ty) * 1.0 + 0.5) * sh;
      const uint32_t want = SampleBilinear(cursor, source, sx, sy);
      uint32_t got;
      // Rows are stride0 bytes apart, which need not be 4 x w. memcpy reads the pixel without
      // relying on alignment.
      std::memcpy(&got, out.GetBits() + r * out.stride0 + 4 * c, 4);
      differing += got != want;
    }
  EXPECT_EQ(differing, 0);
}

TEST(PerspectiveWarpTest, TheKeptTableWarpsAsTheWarpDoes) {
  constexpr int32_t w = 31, h = 19;
  LImageBuffer source, direct, mapped;
  FillBuffer(source, w, h, PatternPixels(w, h));
  double m[16];
  BuildPerspectiveCorrectionMatrix(0.2, 1.1, 0.05, -0.1, 0.9, 0.1, m);
  ASSERT_TRUE(WarpImageProjective(source, direct, m));
  LProjectiveWarpMap map;
  // Prepare ties the table to one matrix and one size; Apply then only needs the picture. The
  // result must equal the direct warp byte for byte, so either can be used.
  ASSERT_TRUE(map.Prepare(m, w, h));
  ASSERT_TRUE(map.Apply(source, mapped));
  EXPECT_EQ(ReadPixels(mapped), ReadPixels(direct));
  ASSERT_TRUE(map.Prepare(m, w, h));  // kept
  ASSERT_TRUE(map.Apply(source, mapped));
  EXPECT_EQ(ReadPixels(mapped), ReadPixels(direct));
  // Another size is refused until prepared for it; a singular matrix
  // leaves no map.
  LImageBuffer other;
  FillBuffer(other, 8, 8, PatternPixels(8, 8));
  EXPECT_FALSE(map.Apply(other, mapped));
  const double singular[16] = {};
  // A failed Prepare also discards the table from before: Apply now refuses even the size that
  // worked above, rather than warping with an old matrix.
  EXPECT_FALSE(map.Prepare(singular, w, h));
  EXPECT_FALSE(map.Apply(source, mapped));
}

TEST(PerspectiveWarpTest, CornerPinMatchesFfmpegInsideTheTrapezoid) {
  const int32_t w = 160, h = 120;
  Pixels in(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* q = &in[(size_t(y) * w + x) * 4];
      q[0] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.05));
      q[1] = static_cast<uint8_t>(128 + 100 * std::cos(y * 0.07));
      q[2] = static_cast<uint8_t>((x + y) & 255);
      q[3] = 255;
    }
  Pixels ours;
  // Only the top corners move, to a quarter and three quarters of the width. Corners are measured
  // from the centre, so -0.25 and 0.25 match 40 and 120 in the filter below.
  ASSERT_TRUE(Through(*Effect(kEffectTypePerspectiveDistortion, "X1=value%3D-0.25&X2=value%3D0.25"), w, h, in, &ours));
  std::string messages;
  const double W = w - 1, H = h - 1;
  // The corners go in as top left, top right, bottom left, bottom right. With sense=destination
  // they say where the picture's corners land, not which part of the source to stretch.
  const std::string filter = "perspective=x0=" + std::to_string(w * 0.25) + ":y0=0:x1=" + std::to_string(w * 0.75) +
                             ":y1=0:x2=0:y2=" + std::to_string(h) + ":x3=" + std::to_string(w) +
                             ":y3=" + std::to_string(h) + ":sense=destination:interpolation=linear";
  const Pixels judged = RunFfmpegFilter(in, w, h, filter, &messages);
  // If the filter fails, the sizes differ and its messages are shown; stopping here also keeps the
  // loops below from reading past its output.
  ASSERT_EQ(judged.size(), ours.size()) << messages;
  // Compare well inside the trapezoid, away from its slanted edges.
  Pixels a, b;
  for (int y = 4; y < h - 4; ++y) {
    // The half width grows from 0.25 x 159 = 39.75 at the top to 79.5 at the bottom. Staying 4
    // pixels inside leaves out the edges, where the two treat the outside differently.
    const double half = (0.25 + 0.25 * y / H) * W;  // half width of the trapezoid at row y
    for (int x = 0; x < w; ++x) {
      if (std::abs(x - W / 2) > half - 4) continue;
      for (int c = 0; c < 4; ++c) {
        a.push_back(ours[(size_t(y) * w + x) * 4 + c]);
        b.push_back(judged[(size_t(y) * w + x) * 4 + c]);
      }
    }
  }
  // The match is by PSNR, not by bytes: the filter's corners are given in terms of w and h, ours
  // in w - 1 and h - 1, and the two interpolate with their own rounding.
  EXPECT_GE(Psnr(a, b), 30);
}

}  // namespace
