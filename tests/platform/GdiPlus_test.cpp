/*
 * Draws through the GDI+ layer into small pixel buffers and reads single pixels back, and checks
 * matrices, font units and text measurement by their numbers. The Surface helper ties together a
 * white buffer, a DC over that buffer and a graphics made from the DC, so a fill through the
 * graphics can be seen with At(). The order of release matters: the graphics goes first, then the
 * DC, then the memory. The last test uses GDI and GDI+ calls on one DC in turn, because both must
 * act on the same pixels in the order in which they are made.
 */
#include "platform/gdi/GdiPlus.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A white surface and a graphics over a DC on it.
class Surface {
 public:
  // The DC keeps a raw pointer into the vector, so the vector must never be resized. One row takes
  // four bytes for each pixel.
  Surface(int32_t w, int32_t h) : w_(w), pixels_(static_cast<size_t>(w) * h, 0xFFFFFFFFu) {
    dc_ = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels_.data()), w, h, int64_t{w} * 4);
    graphics = LGpGraphics::FromDc(dc_);
  }
  // Members are destroyed only after this body has run, so without the explicit reset the graphics
  // would outlive its DC.
  ~Surface() {
    graphics.reset();
    PlatformDeleteDc(dc_);
  }
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * w_ + x]; }
  std::unique_ptr<LGpGraphics> graphics;

 private:
  int32_t w_;
  std::vector<uint32_t> pixels_;
  PlatformDc dc_ = 0;
};

const LGpBrush kBlack = LGpBrush::Solid(0xFF000000);

}  // namespace

TEST(GdiPlus, MatricesPrependByDefaultAndAppendWhenAsked) {
  LGpMatrix m;
  m.Translate(10, 0);
  m.Scale(2, 2);  // prepended: scaling first, then the move
  // The point (1, 1) is scaled to (2, 2) and then moved to (12, 2). In the appended case below it
  // is moved to (11, 1) first and then scaled to (22, 2).
  LGpPointF p = m.Apply({1, 1});
  EXPECT_FLOAT_EQ(p.x, 12);
  EXPECT_FLOAT_EQ(p.y, 2);
  LGpMatrix a;
  a.Translate(10, 0);
  a.Scale(2, 2, LGpMatrixOrder::Append);  // the move is scaled too
  p = a.Apply({1, 1});
  EXPECT_FLOAT_EQ(p.x, 22);
  LGpMatrix r;
  r.Rotate(90);
  p = r.Apply({1, 0});
  EXPECT_NEAR(p.x, 0, 1e-6);
  EXPECT_NEAR(p.y, 1, 1e-6) << "clockwise on screen";
  LGpMatrix flat;
  // Scaling y by zero maps every point onto one line, so there is no way back.
  flat.Scale(1, 0);
  EXPECT_FALSE(flat.Invertible());
}

TEST(GdiPlus, PixelOffsetNoneShiftsFillsByHalfAPixel) {
  Surface none(6, 6), half(6, 6);
  none.graphics->SetSmoothingMode(4);
  half.graphics->SetSmoothingMode(4);
  half.graphics->SetPixelOffsetMode(4);
  // The same call on both surfaces. With the half offset the square covers pixels 1 and 2 exactly.
  // Without it the square lies at 1.5 to 3.5, so pixel 2 is full, while the corner pixels 1 and 3
  // are covered by half in each direction, which is a quarter.
  none.graphics->FillRectangle(kBlack, 1, 1, 2, 2);
  half.graphics->FillRectangle(kBlack, 1, 1, 2, 2);
  EXPECT_EQ(half.At(1, 1), 0xFF000000u);
  EXPECT_EQ(half.At(3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(none.At(2, 2), 0xFF000000u) << "the middle stays covered";
  EXPECT_NE(none.At(1, 1), 0xFF000000u) << "a quarter of the first pixel";
  EXPECT_NE(none.At(3, 3), 0xFFFFFFFFu) << "a quarter of the one beyond";
}

TEST(GdiPlus, TextureBrushesTileOrReflect) {
  // A 2 x 1 texture: black, white.
  cairo_surface_t* texture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 1);
  // Cairo asks for a flush before its pixels are touched directly and for mark_dirty afterwards;
  // otherwise it may go on with what it had cached.
  cairo_surface_flush(texture);
  auto* t = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(texture));
  t[0] = 0xFF000000u;
  t[1] = 0xFFFFFFFFu;
  cairo_surface_mark_dirty(texture);
  for (LGpWrap wrap : {LGpWrap::Tile, LGpWrap::TileFlipXY}) {
    Surface s(4, 1);
    s.graphics->SetSmoothingMode(3);
    s.graphics->SetPixelOffsetMode(4);
    LGpBrush brush;
    brush.kind = LGpBrush::kTexture;
    // The texture serves both passes and is destroyed after the loop, so each brush is handed a
    // reference of its own.
    brush.texture = cairo_surface_reference(texture);
    brush.wrap = wrap;
    s.graphics->FillRectangle(brush, 0, 0, 4, 1);
    bool tiled = wrap == LGpWrap::Tile;
    // Over four pixels tiling gives black, white, black, white, and reflecting gives black, white,
    // white, black. The first two are the same either way, so only the third and fourth are
    // checked.
    EXPECT_EQ(s.At(2, 0), tiled ? 0xFF000000u : 0xFFFFFFFFu) << "the third pixel starts a copy or a mirror";
    EXPECT_EQ(s.At(3, 0), tiled ? 0xFFFFFFFFu : 0xFF000000u);
  }
  cairo_surface_destroy(texture);
}

TEST(GdiPlus, FontsInEveryUnitAndHotkeyPrefixes) {
  struct Case {
    LGpUnit unit;
    float size;
    double pixels;
  } cases[] = {{LGpUnit::Point, 9, 12}, {LGpUnit::Pixel, 13, 13}, {LGpUnit::Inch, 0.25f, 24},
               {LGpUnit::Millimeter, 25.4f, 96}, {LGpUnit::World, 7, 7}, {LGpUnit::Document, 300, 96}};
  // At 96 dpi, 9 points are 9 * 96 / 72 = 12 pixels, a quarter inch is 24, and both 25.4
  // millimetres and 300 document units are one inch, 96. Pixel and world sizes stay as they are.
  for (const Case& c : cases) EXPECT_NEAR((LGpFont{u"Liberation Sans", c.size, 0, c.unit}.EmPixels()), c.pixels, 1e-4);

  Surface s(10, 10);
  LGpFont font{u"Liberation Sans", 13, 0, LGpUnit::Pixel};
  LGpStringFormat none, show = none, hide = none;
  show.hotkeyPrefix = 1;
  hide.hotkeyPrefix = 2;
  float plain = s.graphics->MeasureString(u"Open", -1, font, {}, none).width;
  EXPECT_GT(s.graphics->MeasureString(u"&Open", -1, font, {}, none).width, plain) << "without prefixes '&' shows";
  // Both prefix modes take the '&' out of the measured text, so each must give the width of the
  // plain word.
  EXPECT_FLOAT_EQ(s.graphics->MeasureString(u"&Open", -1, font, {}, show).width, plain);
  EXPECT_FLOAT_EQ(s.graphics->MeasureString(u"&Open", -1, font, {}, hide).width, plain);
}

TEST(GdiPlus, CharacterRangesCoverTheirCharactersOnEachLine) {
  Surface s(10, 10);
  LGpFont font{u"DejaVu Sans", 16, 0, LGpUnit::Pixel};
  std::vector<std::vector<LGpRectF>> out;
  // Pairs of start and length: "ab" from 0 and "cde" from 2. The call is given the number of
  // pairs, not of integers.
  int32_t ranges[4] = {0, 2, 2, 3};
  ASSERT_TRUE(s.graphics->MeasureCharacterRanges(u"abcde", 5, font, {}, LGpStringFormat{}, ranges, 2, &out));
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].size(), 1u);
  ASSERT_EQ(out[1].size(), 1u);
  EXPECT_NEAR(out[0][0].x + out[0][0].width, out[1][0].x, 1e-3) << "the ranges meet";
  float whole = s.graphics->MeasureString(u"abcde", 5, font, {}, LGpStringFormat{}).width;
  EXPECT_NEAR(out[1][0].x + out[1][0].width, whole, 1e-3);
  // Nine characters from position 3 would end at 12, past the five there are, so the whole call is
  // refused.
  int32_t bad[2] = {3, 9};
  EXPECT_FALSE(s.graphics->MeasureCharacterRanges(u"abcde", 5, font, {}, LGpStringFormat{}, bad, 1, &out));
  EXPECT_EQ(s.graphics->lastStatus, kGpInvalidParameter) << "the failure stays on the graphics";
}

TEST(GdiPlus, SavedStatesComeBackAndClipsNarrowOrExclude) {
  Surface s(10, 4);
  LGpGraphics& g = *s.graphics;
  g.SetSmoothingMode(3);
  g.SetPixelOffsetMode(4);
  uint32_t token = g.Save();
  g.SetClipRect({0, 0, 5, 4}, LGpCombine::Intersect);
  LGpPath hole;
  hole.AddRectangle(1, 0, 2, 4);
  g.SetClipPath(hole, LGpCombine::Exclude);
  // The clip leaves columns 0 to 4 and the hole takes out 1 and 2, so of the ten columns only 0, 3
  // and 4 turn black.
  g.FillRectangle(kBlack, 0, 0, 10, 4);
  EXPECT_EQ(s.At(0, 1), 0xFF000000u);
  EXPECT_EQ(s.At(1, 1), 0xFFFFFFFFu) << "excluded";
  EXPECT_EQ(s.At(4, 1), 0xFF000000u);
  EXPECT_EQ(s.At(6, 1), 0xFFFFFFFFu) << "outside the clip";
  g.Restore(token);
  g.FillRectangle(kBlack, 0, 0, 10, 4);
  EXPECT_EQ(s.At(6, 1), 0xFF000000u);
  g.Restore(token);  // spent: nothing happens
  LGpPath bad;
  bad.AddLine(0, 0, NAN, 1);
  EXPECT_EQ(bad.lastStatus, kGpInvalidParameter);
}

TEST(GdiPlus, InterleavedGdiAndGdiplusCallsLandInTheOrderMade) {
  std::vector<uint32_t> pixels(8 * 2, 0xFFFFFFFFu);
  // The stride is 8 pixels of 4 bytes.
  PlatformDc dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), 8, 2, 32);
  auto graphics = LGpGraphics::FromDc(dc);
  graphics->SetSmoothingMode(3);
  graphics->SetPixelOffsetMode(4);
  // GDI colours have red in the lowest byte, so 0x0000FF is red here, while the GDI+ colour
  // 0xFF0000FF two lines below has alpha on top and blue in the lowest byte.
  PlatformGdiObject red = PlatformCreateSolidBrush(0x0000FF);
  PlatformFillRect(dc, {0, 0, 8, 2}, red);                               // GDI: red everywhere
  graphics->FillRectangle(LGpBrush::Solid(0xFF0000FF), 2, 0, 4, 2);      // GDI+: blue in the middle
  PlatformGdiObject old = PlatformSelectObject(dc, PlatformGetStockObject(WHITE_BRUSH));
  // Inverts columns 4 to 7, the right part of the blue and the red beyond it. If the blue fill
  // were held back until later, it would cover the inversion and pixel 4 would be plain blue.
  PlatformPatBlt(dc, 4, 0, 4, 2, PATINVERT);                             // GDI: inverts what is there now
  PlatformSelectObject(dc, old);
  // The graphics is let go before the pixels are read and before its DC is deleted.
  graphics.reset();
  EXPECT_EQ(pixels[0], 0xFFFF0000u);
  EXPECT_EQ(pixels[3], 0xFF0000FFu);
  EXPECT_EQ(pixels[4], 0xFFFFFF00u) << "blue inverted: the GDI+ fill came before";
  EXPECT_EQ(pixels[7], 0xFF00FFFFu) << "red inverted";
  PlatformDeleteObject(red);
  PlatformDeleteDc(dc);
}
