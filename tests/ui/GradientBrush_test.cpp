/*
 * Paints gradient brushes on small cairo surfaces in memory and judges them by the red part of
 * single pixels; it also checks how hex texts become colours. The brush tests that paint go
 * through Fill, which returns the pixels row by row. Colours go in as COLORREFs with red in the
 * lowest byte and come out as 0xAARRGGBB, so 0x0000FF is red on the way in. Most checks compare
 * pixels with each other or with a loose bound, so they do not depend on exact rounding.
 */
#include "ui/draw/GradientBrush.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Fills a w x h white surface with the brush; pixels as 0xAARRGGBB.
std::vector<uint32_t> Fill(const LBrushHolder& brush, int32_t w, int32_t h) {
  // Starts as opaque white, so a pixel the brush never touched is still 0xFFFFFFFF. The ellipse
  // tests rely on this to find the rim.
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h, 0xFFFFFFFFu);
  // The surface draws straight into the vector's memory, so it has to be destroyed before the
  // vector leaves this function.
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, w, h, w * 4);
  {
    // The graphics object ends with this block, before the surface it draws on is flushed and
    // destroyed.
    std::unique_ptr<LGpGraphics> g = LGpGraphics::FromSurface(s);
    g->FillRectangle(brush.gpBrush, 0, 0, static_cast<float>(w), static_cast<float>(h));
  }
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  return pixels;
}

uint32_t Red(uint32_t p) { return p >> 16 & 0xFF; }

TEST(ColourTexts, HexTextsGiveRedGreenBlue) {
  // Digits after an 'x' are the ones used, whatever stands before it. A short text is filled up
  // with zeros on the right: "FFF" reads as FFF000, so red FF, green F0, blue 00, which is
  // 0x00F0FF as a COLORREF. An empty text succeeds and gives 0.
  const struct {
    const char16_t* text;
    uint32_t colorref;
  } cases[] = {
      {u"0xFF8000", 0x0080FF}, {u"0XFF8000", 0x0080FF}, {u"ff8000", 0x0080FF},
      {u"FFF", 0x00F0FF},      {u"", 0},                {u"12x00ff00", 0x00FF00},
  };
  for (const auto& c : cases) {
    // Starts with a colour no case expects, so a call that left it alone would fail.
    LColorAlpha colour{0x123456, 0x7F};
    EXPECT_TRUE(ParseHexColor(&colour, c.text));
    EXPECT_EQ(colour.color, c.colorref) << static_cast<int>(c.text[0]);
    EXPECT_EQ(colour.alpha, 0x7F) << "the alpha is left alone";
  }
}

TEST(GradientBrushes, WrapOneMirrorsAndWrapZeroRepeats) {
  LColorAlpha black{0x000000, 255}, white{0xFFFFFF, 255};
  LGradientBrush mirrored, repeated;
  CreateLinearGradientBrush(&mirrored, 0, 0, 10, 0, black, white, 1);
  CreateLinearGradientBrush(&repeated, 0, 0, 10, 0, black, white, 0);
  std::vector<uint32_t> m = Fill(mirrored, 20, 1), r = Fill(repeated, 20, 1);
  // Up to the end both run dark to light; past it the mirrored one runs
  // back and the repeated one starts again from dark.
  EXPECT_LT(Red(m[2]), Red(m[8]));
  EXPECT_EQ(Red(m[5]), Red(r[5]));
  // Mirrored about 10, pixel 12 looks like pixel 8 and pixel 18 like pixel 2, so it gets darker.
  // Repeated, they look like pixels 2 and 8, so it gets lighter.
  EXPECT_GT(Red(m[12]), Red(m[18]));
  EXPECT_LT(Red(r[12]), Red(r[18]));
  EXPECT_LT(Red(r[11]), Red(r[9]));
  // Setting one transform twice is setting it once.
  const float shift[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
  LGradientBrush once, twice;
  CreateLinearGradientBrush(&once, 0, 0, 10, 0, black, white, 0);
  CreateLinearGradientBrush(&twice, 0, 0, 10, 0, black, white, 0);
  // The matrix moves the gradient 5 to the right. If a second call added to the first, the shift
  // would be 10, a whole period, and the picture would be the unshifted one again.
  once.SetTransform(shift);
  twice.SetTransform(shift);
  twice.SetTransform(shift);
  EXPECT_EQ(Fill(once, 20, 1), Fill(twice, 20, 1));
  EXPECT_NE(Fill(once, 20, 1), r);
}

TEST(GradientBrushes, StopsNeedColours) {
  LGradientBrush brush;
  CreateLinearGradientBrush(&brush, 0, 0, 10, 0, {0, 255}, {0xFFFFFF, 255}, 0);
  // The call returns no result to test; the refusal is read from the brush's last status, and the
  // stop list stays empty.
  brush.SetStops(nullptr, nullptr, 0);
  EXPECT_EQ(brush.gpBrush.lastStatus, kGpInvalidParameter);
  EXPECT_TRUE(brush.gpBrush.stops.empty()) << "nothing changed";
}

TEST(GradientBrushes, TheEllipticalGradientClampsAtItsRim) {
  LColorAlpha red{0x0000FF, 255}, blue{0xFF0000, 255};
  LEllipseGradientBrush brush;
  // Centre (20, 20), no offset, both radii 10. The rim is at x = 30, so pixel 29 is just inside
  // it, while (2, 2) and (20, 35) lie outside.
  CreateEllipseGradientBrush(&brush, 20, 20, 0, 0, 10, 10, red, blue);
  std::vector<uint32_t> p = Fill(brush, 40, 40);
  auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * 40 + x]; };
  EXPECT_GT(Red(at(20, 20)), 240u) << "the centre colour at the centre";
  EXPECT_LT(Red(at(29, 20)), 60u) << "the surround colour near the rim";
  EXPECT_EQ(at(2, 2), 0xFFFFFFFFu) << "nothing painted outside the ellipse";
  EXPECT_EQ(at(20, 35), 0xFFFFFFFFu);
}

TEST(GradientBrushes, TheCentreOffsetMovesOnlyTheBrightestPoint) {
  LColorAlpha red{0x0000FF, 255}, blue{0xFF0000, 255};
  LEllipseGradientBrush brush;
  // An ellipse 30 wide and 20 high about (40, 20), brightest 10 left of it.
  CreateEllipseGradientBrush(&brush, 40, 20, 10, 0, 15, 10, red, blue);
  std::vector<uint32_t> p = Fill(brush, 80, 40);
  auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * 80 + x]; };
  // The offset is subtracted from the centre: 40 - 10 = 30.
  EXPECT_GT(Red(at(30, 20)), 240u) << "the centre colour at the moved point";
  EXPECT_LT(Red(at(40, 20)), Red(at(32, 20))) << "fading from there";
  // The rim stays at 40 - 15 = 25 and 40 + 15 = 55, and 10 above and below y = 20. So 27 and 53
  // are painted and 23 and 57 are not; below, 28 is painted and 32 is not.
  EXPECT_NE(at(53, 20), 0xFFFFFFFFu) << "the ellipse's right side is still painted";
  EXPECT_LT(Red(at(53, 20)), 60u);
  EXPECT_EQ(at(57, 20), 0xFFFFFFFFu) << "nothing beyond the rim";
  EXPECT_NE(at(27, 20), 0xFFFFFFFFu) << "the left side ends at the same rim";
  EXPECT_EQ(at(23, 20), 0xFFFFFFFFu);
  EXPECT_EQ(at(40, 32), 0xFFFFFFFFu) << "nor below it";
  EXPECT_NE(at(40, 28), 0xFFFFFFFFu);
}

}  // namespace
