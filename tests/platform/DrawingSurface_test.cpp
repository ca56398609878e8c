// The drawing surface over our own pixels: the premultiplied round trip,
// singular and non-finite transforms that must not poison later drawing,
// dropped non-finite coordinates and one-pixel hairlines.
#include "platform/DrawingSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Owns the pixels, four bytes each with rows packed. Image() hands out a pointer into px, so the
// canvas must stay in place while a surface is open on it.
struct Canvas {
  int w, h;
  std::vector<uint8_t> px;
  Canvas(int w, int h, uint8_t fill = 0) : w(w), h(h), px(static_cast<size_t>(w) * h * 4, fill) {}
  LSurfaceImage Image() { return {px.data(), w, h, static_cast<int64_t>(w) * 4, kSurfaceStraightBgra}; }
  const uint8_t* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
  // Alpha is the fourth byte of a pixel. On a canvas that began at zero, this counts the pixels
  // drawn.
  int CountAlpha() const {
    int n = 0;
    for (size_t i = 3; i < px.size(); i += 4) n += px[i] != 0;
    return n;
  }
};

// Blue, green, red, alpha.
const uint8_t kRed[4] = {0, 0, 255, 255};

}  // namespace

TEST(DrawingSurface, StraightAlphaSurvivesOpenAndClose) {
  Canvas c(4, 1);
  const uint8_t pixels[16] = {10, 20, 30, 255, 200, 100, 50, 128, 1, 2, 3, 0, 255, 255, 255, 255};
  std::copy(pixels, pixels + 16, c.px.begin());
  {
    // The inner scope ends the surface, so the pixels are back in straight form before they are
    // compared.
    LDrawingSurface s;
    ASSERT_TRUE(s.Open(c.Image()));
  }
  // Opaque pixels come back exactly; half-transparent ones within rounding.
  EXPECT_EQ(0, std::memcmp(c.At(0, 0), pixels, 4));
  EXPECT_EQ(0, std::memcmp(c.At(3, 0), pixels + 12, 4));
  // Premultiplying loses precision: 200 at alpha 128 becomes about 100, which goes back to 199.
  // The fully transparent pixel is not compared, as its colour is multiplied by zero.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(c.At(1, 0)[k], pixels[4 + k], 1);
}

TEST(DrawingSurface, SingularOrNonFiniteTransformsDrawNothingAndDoNotLinger) {
  Canvas c(16, 16);
  LDrawingSurface s;
  ASSERT_TRUE(s.Open(c.Image()));
  // A scale of zero flattens the plane to a line and has no inverse.
  s.ScaleTransform(0, 1);
  EXPECT_FALSE(s.FillRectangle(0, 0, 16, 16, kRed));
  s.ResetTransform();
  s.RotateTransform(NAN);
  EXPECT_FALSE(s.FillRectangle(0, 0, 16, 16, kRed));
  EXPECT_FALSE(s.DrawLine(0, 0, 10, 10, kRed, 1));
  s.ResetTransform();
  EXPECT_FALSE(s.FillRectangle(0, INFINITY, 4, 4, kRed));  // dropped
  EXPECT_TRUE(s.FillRectangle(2, 2, 4, 4, kRed));        // the surface still draws
  s.Close();
  // Just the one valid 4 by 4 square; the refused calls left no pixel behind.
  EXPECT_EQ(c.CountAlpha(), 16);
  EXPECT_EQ(c.At(3, 3)[2], 255);
}

TEST(DrawingSurface, PensThinnerThanAPixelDrawOnePixel) {
  Canvas c(20, 9);
  LDrawingSurface s;
  ASSERT_TRUE(s.Open(c.Image()));
  s.SetSourceCopy(true);
  // y = 4.5 is the middle of row 4, so a pen widened to one pixel covers that row exactly and full
  // alpha is expected.
  ASSERT_TRUE(s.DrawLine(0, 4.5, 20, 4.5, kRed, 0.01));
  s.Close();
  for (int x = 0; x < 20; ++x) EXPECT_EQ(c.At(x, 4)[3], 255) << x;
  EXPECT_EQ(c.CountAlpha(), 20);
}

TEST(DrawingSurface, ImagesStretchWithPaddedEdges) {
  Canvas src(2, 2), dst(8, 8);
  for (int i = 0; i < 4; ++i) std::copy(kRed, kRed + 4, src.px.begin() + 4 * i);
  LDrawingSurface s;
  ASSERT_TRUE(s.Open(dst.Image()));
  // Cubic filtering samples beyond the source's border. If those samples counted as transparent,
  // the outer pixels would fade.
  s.SetInterpolation(kSurfaceQualityBestCubic);
  ASSERT_TRUE(s.DrawImage(src.Image(), 0, 0, 2, 2, 0, 0, 8, 8, 1.0));
  s.Close();
  // A uniform picture stays uniform to its edges.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(0, std::memcmp(dst.At(x, y), kRed, 4)) << x << "," << y;
}
