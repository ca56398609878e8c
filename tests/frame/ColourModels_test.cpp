/*
 * Checks the colour model conversions, two blend modes and the pixel samplers against worked
 * values and round trips. Conversions take bytes with red first, while pixels in images have blue
 * first, so the expected indices differ between the tests. Round trips allow an error of 1 for
 * each channel, because the way back rounds to bytes. The sampling test builds a small image in
 * which each pixel encodes its position, then reads it through a cursor that has to be set up on
 * that image first.
 */
#include <cmath>

#include <gtest/gtest.h>

#include <functional>

#include "frame/ColourModels.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"

namespace {

// A BGRA32 image whose pixel (x, y) the function fills.
void MakeImage(LImageBuffer& image, int32_t format, int32_t w, int32_t h,
               const std::function<void(int32_t x, int32_t y, uint8_t* pixel)>& fill) {
  // Pixels are placed 4 bytes apart whatever the format, so only formats with four-byte pixels
  // fit.
  image.Allocate(LImageFormat(format, w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) fill(x, y, image.GetBits() + y * image.stride0 + static_cast<size_t>(x) * 4);
}

}  // namespace

TEST(ColourModels, HslOfPrimariesAndTheNegativeHue) {
  const uint8_t red[3] = {255, 0, 0}, blue[3] = {0, 0, 255};
  LHsl r = RgbToHsl(red);
  EXPECT_DOUBLE_EQ(r.h, 0);
  EXPECT_DOUBLE_EQ(r.s, 1);
  EXPECT_NEAR(r.l, 0.5, 1e-12);
  EXPECT_NEAR(RgbToHsl(blue).h, 2.0 / 3, 1e-12);
  // A magenta-leaning red gives a negative hue, not wrapped.
  const uint8_t rose[3] = {200, 20, 60};
  // Hue is counted in turns here. With red the largest channel it is (20 - 60) / 180 / 6, about
  // -0.037, and callers have to accept that sign.
  EXPECT_LT(RgbToHsl(rose).h, 0);
  uint8_t a[3], b[3];
  // -1/6 and 5/6 are one full turn apart, so both have to give the same colour.
  HslToRgb(-1.0 / 6, 0.7, 0.4, a);
  HslToRgb(5.0 / 6, 0.7, 0.4, b);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  EXPECT_EQ(a[2], b[2]);
}

TEST(ColourModels, HslRoundTripsEveryHueSector) {
  const uint8_t colours[][3] = {{255, 0, 0}, {200, 180, 10}, {20, 220, 40}, {10, 200, 210}, {30, 40, 230},
                                {190, 20, 210}, {128, 128, 128}, {250, 240, 245}, {3, 1, 2}};
  for (const auto& c : colours) {
    LHsl hsl = RgbToHsl(c);
    uint8_t back[3];
    HslToRgb(hsl.h, hsl.s, hsl.l, back);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c[k], 1) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
  }
}

TEST(ColourModels, HsvEnds) {
  const uint8_t white[3] = {255, 255, 255};
  LHsv v = RgbToHsv(white);
  EXPECT_EQ(v.h, 0);
  EXPECT_EQ(v.s, 0);
  EXPECT_EQ(v.v, 255);
  uint8_t bgra[4];
  // With no saturation the hue of 0.3 has no effect, and 0.5 * 255 = 127.5 rounds up to 128.
  HsvToBgra(0.3f, 0, 0.5f, bgra);
  EXPECT_EQ(bgra[0], 128);
  EXPECT_EQ(bgra[1], 128);
  EXPECT_EQ(bgra[2], 128);
  EXPECT_EQ(bgra[3], 255);
  const uint8_t orange[3] = {255, 128, 0};
  LHsv o = RgbToHsv(orange);
  // RgbToHsv gives the value on a scale to 255 but HsvToBgra expects 0 to 1, hence the division.
  HsvToBgra(o.h, o.s, o.v / 255.0f, bgra);
  EXPECT_EQ(bgra[2], 255);
  EXPECT_EQ(bgra[1], 128);
  EXPECT_EQ(bgra[0], 0);
}

TEST(ColourModels, HueChromaLumaRoundTripsEverySector) {
  const uint8_t green[3] = {0, 255, 0};
  LHueChromaLuma g = RgbToHueChromaLuma(green);
  EXPECT_FLOAT_EQ(g.hue, 120);
  EXPECT_FLOAT_EQ(g.chroma, 1);
  // One colour for each sixth of the hue circle, plus a grey, which has no chroma and so no hue to
  // recover.
  const uint8_t colours[][3] = {{250, 120, 10}, {120, 250, 10}, {10, 250, 120}, {10, 120, 250},
                                {120, 10, 250}, {250, 10, 120}, {90, 90, 90}};
  for (const auto& c : colours) {
    LHueChromaLuma h = RgbToHueChromaLuma(c);
    uint8_t back[3];
    HueChromaLumaToRgb(h.hue, h.chroma, h.luma, back);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], c[k], 1) << h.hue;
  }
}

TEST(ColourModels, BlendsAtFullOpacity) {
  auto grey = [](uint32_t v) { return 0x80000000u | v | (v << 8) | (v << 16); };
  // Overlay doubles the product for a dark base, 2 * 64 * 64 / 255 = 32, and mirrors it for a
  // light one: 255 - 2 * 55 * 55 / 255 gives 232. Linear light adds 2 * 100 - 255 to a base of 100
  // for 45, but 2 * (200 - 128) for 244; with a base of 20 the sum is negative and stops at 0.
  struct Case {
    uint32_t (*blend)(uint32_t, uint32_t, uint8_t);
    uint32_t base, over, expected;
  } cases[] = {{BlendOverlay, 64, 64, 32},       {BlendOverlay, 200, 200, 232},    {BlendLinearLight, 100, 100, 45},
               {BlendLinearLight, 100, 200, 244}, {BlendLinearLight, 20, 100, 0}};
  for (const Case& c : cases) {
    const uint32_t out = c.blend(grey(c.base), grey(c.over), 255);
    EXPECT_EQ(out & 0xFF, c.expected) << c.base << " " << c.over;
    EXPECT_EQ(out >> 24, 0x80u);  // the base's alpha
    // An opacity of 0 has to return the base bit for bit, with no rounding loss.
    EXPECT_EQ(c.blend(grey(c.base), grey(c.over), 0), grey(c.base));
  }
}

TEST(ColourModels, SamplingClampsAndMarksOutsidePoints) {
  LImageBuffer image;
  MakeImage(image, kPixelBgra32, 4, 5, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(x * 40), p[1] = uint8_t(y * 40), p[2] = 7, p[3] = 255;
  });
  LPixelCursor cursor;
  InitPixelCursor(cursor, image, 0);
  // The pixel at column 0, row 3: blue 0, green 3 * 40, red 7, opaque. Sampling at -0.5 is held to
  // this edge column.
  const uint32_t expected = 0xFF070000u | (3 * 40) << 8;
  EXPECT_EQ(SampleBilinear(cursor, image, -0.5, 3), expected);
  // A fetch outside the image still returns the edge colour, but with alpha 0 to mark it as
  // outside.
  EXPECT_EQ(FetchPixelClamped(cursor, image, -1, 3), expected & 0x00FFFFFF);
  // Half way between columns 1 and 2: 40 and 80 meet at 59 (1/255 steps).
  EXPECT_EQ(SampleBilinear(cursor, image, 1.5, 0) & 0xFF, 59u);
  // A position of 2.0 is held to 1 and gives the second colour; carried on past the end, blue
  // would go below zero.
  EXPECT_EQ(LerpColor(0x000000FF, 0x00000000, 2.0), 0u);
}
