/*
 * Draws through LDrawContext onto a bitmap the test owns and compares pixels, and checks the font,
 * measuring, path and highlight-frame helpers that go with it. Canvas holds the pixels, the DC
 * over them and the attached context; a test draws through the context and reads back with At(),
 * Pixels() or Changed(). Several tests draw the same picture on two canvases, once by the call
 * under test and once by a simpler equivalent, so they don't depend on exact glyph shapes or
 * filter results.
 */
#include "ui/draw/DrawContext.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frame/ImageBuffer.h"
#include "ui/draw/FontEditing.h"
#include "ui/draw/HighlightFrame.h"
#include "platform/SystemMetrics.h"
#include "ui/text/FontFaces.h"

namespace {

// A white 32-bit surface under a DC, with a context attached to it.
class Canvas {
 public:
  // Passing false for gdiplus leaves a context with just its DC, for tests of plain GDI drawing
  // and of calls that must do nothing without GDI+.
  Canvas(int32_t w, int32_t h, bool gdiplus = true) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h, 0xFFFFFFFFu) {
    dc_ = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels_.data()), w, h, int64_t{w} * 4);
    context.Attach(dc_, {0, 0, w, h});
    if (gdiplus) context.EnableGdiplus();
  }
  ~Canvas() {
    // Released before the DC it was enabled on is deleted.
    context.ReleaseGdiplus();
    PlatformDeleteDc(dc_);
  }
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * w_ + x]; }
  const std::vector<uint32_t>& Pixels() const { return pixels_; }
  // Counts pixels that differ from the opaque white they started with. Drawing opaque white goes
  // unnoticed, while a change in the alpha byte alone is counted.
  int32_t Changed() const {
    int32_t n = 0;
    for (uint32_t p : pixels_) n += p != 0xFFFFFFFFu;
    return n;
  }
  PlatformDc dc() const { return dc_; }
  bool SavePng(const char* path) {
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(pixels_.data()),
                                                             CAIRO_FORMAT_ARGB32, w_, h_, w_ * 4);
    bool ok = cairo_surface_write_to_png(s, path) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
  }
  LDrawContext context;

 private:
  int32_t w_, h_;
  std::vector<uint32_t> pixels_;
  PlatformDc dc_ = 0;
};

LFontSpec Spec(const char16_t* face, float size, int32_t unit, uint32_t style = 0) {
  LFontSpec s;
  // Copies the characters without a terminator, so the end of the name comes from a faceName that
  // starts zeroed, and face must be shorter than that array.
  std::char_traits<char16_t>::copy(s.faceName, face, std::char_traits<char16_t>::length(face));
  s.size = size;
  s.sizeUnit = unit;
  s.style = style;
  return s;
}

}  // namespace

TEST(DrawContext, WithoutGdiplusNothingIsDrawnAndNothingFails) {
  Canvas c(40, 30, false);
  LDrawContext& d = c.context;
  LSolidBrush red(0x0000FF);
  LGraphicsPath path;
  path.AddRoundedRectangle(2, 2, 20, 20, 4);
  d.FillRectangle(0x0000FF, 0, 0, 40, 30);
  d.FillPath(0x0000FF, path);
  d.DrawLine(0, 0, 39, 29);
  d.FillArrow(0, 0, 0, 30, 10);
  d.FillCheckerboard(0, 0, 40, 30, 8, 0xFFFFFF, 0, 0, 0);
  d.DrawString(u"text", {0, 0, 40, 30}, LTextFormat{}, red);
  d.DrawText(u"text", 0, 0);
  float w = -1, h = -1;
  d.MeasureString(u"text", {0, 0, 40, 30}, LTextFormat{}, &w, &h);
  EXPECT_EQ(w, -1) << "outputs stay unwritten";
  EXPECT_EQ(c.Changed(), 0);
}

TEST(DrawContext, FitTextPrefixKeepsOneCharacterAndItalicWidensByASixthOfTheHeight) {
  Canvas c(10, 10);
  LLogFont f;
  // A negative height asks GDI for an em height of 20 pixels, not a cell height.
  f.height = -20;
  std::char_traits<char16_t>::copy(f.faceName, u"Liberation Sans", 15);
  PlatformGdiObject upright = PlatformCreateFontIndirect(f);
  f.italic = 1;
  PlatformGdiObject italic = PlatformCreateFontIndirect(f);
  PlatformGdiObject old = PlatformSelectObject(c.dc(), upright);
  std::u16string out;
  // A W at this size is far wider than 3 pixels, yet one character is kept, so a caller that loops
  // over the prefixes still moves on. An empty text is the case that gives 0.
  EXPECT_EQ(c.context.FitTextPrefix(&out, u"W", 3), 1);
  EXPECT_EQ(out, u"W");
  EXPECT_EQ(c.context.FitTextPrefix(&out, u"", 3), 0);

  PlatformSelectObject(c.dc(), italic);
  std::u16string text = u"Italic text";
  LRect r{0, 0, 32767, 32767};
  // Works out the expected width separately: DT_CALCRECT draws nothing and writes the text's size
  // into r, and the huge rectangle leaves room for the whole text.
  PlatformDrawText(c.dc(), text.data(), -1, &r, DT_CALCRECT | DT_NOPREFIX);
  // Adding 5 before the division rounds the sixth up: a height of 23 gives 28 / 6 = 4 extra pixels
  // for the slant.
  EXPECT_EQ(c.context.MeasureTextWidthGdi(text.c_str()), r.right + (r.bottom + 5) / 6);
  PlatformSelectObject(c.dc(), old);
  PlatformDeleteObject(upright);
  PlatformDeleteObject(italic);
}

TEST(DrawContext, MeasuresRoundUpToWholePixels) {
  // Rounding goes towards positive infinity, so -0.5 gives 0. A value too large for int32_t and
  // NaN both give INT32_MIN, so a result can be negative and must not be taken as a size
  // unchecked.
  struct Case {
    float value;
    int32_t expect;
  } cases[] = {{10.2f, 11}, {10.0f, 10}, {0.0f, 0}, {-0.5f, 0}, {3.4e38f, INT32_MIN}, {NAN, INT32_MIN}};
  for (const Case& k : cases) EXPECT_EQ(RoundUpMeasure(k.value), k.expect) << k.value;
}

TEST(DrawContext, UnknownFontUnitsGiveEightPoints) {
  Canvas c(10, 10);
  // Neither value is a unit SetFontSpec knows. The size of 30 is dropped together with the unit,
  // because it means nothing without one.
  for (int32_t unit : {0, 5}) {
    c.context.SetFontSpec(Spec(u"Liberation Sans", 30, unit));
    ASSERT_TRUE(c.context.font);
    EXPECT_EQ(c.context.font->unit, LGpUnit::Point);
    EXPECT_EQ(c.context.font->size, 8);
  }
  c.context.SetFontSpec(Spec(u"Liberation Sans", 30, kFontUnitPixel));
  EXPECT_EQ(c.context.font->size, 30);
  EXPECT_EQ(c.context.font->unit, LGpUnit::Pixel);
}

TEST(DrawContext, TextFormatsBecomeGdiFlags) {
  // The third value turns wrapping on and replaces DT_SINGLELINE with DT_WORDBREAK. A fourth value
  // of 3 adds the ellipsis, with DT_EDITCONTROL when wrapping, and 2 adds DT_WORDBREAK even to a
  // single line. The last value picks the treatment of ampersands: 0 gives DT_NOPREFIX, 1 no flag
  // and 2 DT_HIDEPREFIX.
  struct Case {
    LTextFormat format;
    uint32_t flags;
  } cases[] = {
      {{}, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX},
      {{1, 1, 0, 0, 0}, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX},
      {{2, 2, 1, 0, 2}, DT_RIGHT | DT_BOTTOM | DT_WORDBREAK | DT_HIDEPREFIX},
      {{0, 0, 1, 3, 1}, DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL},
      {{0, 0, 0, 3, 0}, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX},
      {{0, 0, 0, 2, 0}, DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX},
  };
  for (const Case& k : cases) EXPECT_EQ(GdiTextModeFlags(k.format), k.flags) << std::hex << k.flags;
  LTextFormat typographic;
  typographic.wrap = 1;
  // Wrapping removes the no-wrap flag, and the typographic form adds the measuring of trailing
  // spaces. Neither form clips.
  EXPECT_EQ(ApplyTextFormatTypographic(typographic).flags, kGpStringMeasureTrailingSpaces | kGpStringNoClip);
  EXPECT_EQ(ApplyTextFormat(LTextFormat{}).flags, kGpStringNoWrap | kGpStringNoClip);
}

TEST(DrawContext, CountedTextTakesASurrogatePairAsOneCharacter) {
  Canvas a(80, 30), b(80, 30);
  for (Canvas* c : {&a, &b}) c->context.SetFontSpec(Spec(u"DejaVu Sans", 16, kFontUnitPixel));
  LSolidBrush black(0);
  // The count of 2 covers "a" and the clef, which are three UTF-16 units. Counting units instead
  // would cut the pair in half and draw something other than canvas b.
  a.context.DrawStringCounted(u"a\U0001D11Eb", 2, {2, 2, 78, 28}, LTextFormat{}, black);
  b.context.DrawString(u"a\U0001D11E", {2, 2, 78, 28}, LTextFormat{}, black);
  // Without this, two blank canvases would pass the comparison below.
  EXPECT_GT(a.Changed(), 0);
  EXPECT_EQ(a.Pixels(), b.Pixels());
  Canvas all(80, 30);
  all.context.SetFontSpec(Spec(u"DejaVu Sans", 16, kFontUnitPixel));
  all.context.DrawStringCounted(u"ab", 50, {2, 2, 78, 28}, LTextFormat{}, black);
  Canvas whole(80, 30);
  whole.context.SetFontSpec(Spec(u"DejaVu Sans", 16, kFontUnitPixel));
  whole.context.DrawString(u"ab", {2, 2, 78, 28}, LTextFormat{}, black);
  EXPECT_EQ(all.Pixels(), whole.Pixels()) << "a count beyond the text draws the whole text";
}

TEST(DrawContext, TheMeasurerGivesAnEmptyTextTheHeightOfA) {
  LTextMeasurer m(Spec(u"Liberation Sans", 13, kFontUnitPixel));
  float w = -1, h = -1, aw = 0, ah = 0;
  // An empty text has no width but keeps the height of a line, so a layout built on it doesn't
  // collapse. The later check that "A" is over 10 high rules out both heights being 0.
  m.Measure(u"", 0, &w, &h);
  m.Measure(u"A", 1, &aw, &ah);
  EXPECT_EQ(w, 0);
  EXPECT_GT(ah, 10);
  EXPECT_EQ(h, ah);
  float hw = 0, hh = 0;
  m.Measure(u"Hello", 5, &hw, &hh);
  EXPECT_GT(hw, aw);
}

TEST(DrawContext, GdiTextModeCentresABlockByItsMeasuredHeight) {
  Canvas c(120, 100);
  LLogFont f;
  f.height = -13;
  std::char_traits<char16_t>::copy(f.faceName, u"Liberation Sans", 15);
  PlatformGdiObject font = PlatformCreateFontIndirect(f);
  c.context.gdiTextMode = true;
  c.context.SetFont(font);
  LTextFormat centred;
  centred.vertical = 1;
  // GDI honours DT_VCENTER just for single lines, so a wrapped block has to be measured first and
  // its rectangle moved down by half the space left.
  centred.wrap = 1;
  LSolidBrush black(0);
  c.context.DrawString(u"one two three four five six", {0, 0, 60, 100}, centred, black);
  // Starting values that cross over: if nothing is drawn, bottom stays below top and the assertion
  // stops the test.
  int32_t top = 100, bottom = -1;
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 120; ++x)
      if (c.At(x, y) != 0xFFFFFFFFu) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GT(bottom, top);
  // The ink is not centred exactly, as the space above the capitals and below the baseline
  // differs, hence the 4 pixels of tolerance.
  EXPECT_NEAR((top + bottom) / 2.0, 50, 4) << "the block sits in the middle";
  EXPECT_GT(bottom - top, 20) << "several lines";
  PlatformDeleteObject(font);
}

TEST(DrawContextImages, PlanarBuffersDrawNothingAndAlphaHalvesOpacity) {
  // Both formats keep luma and chroma in separate planes. The draw call must leave the canvas
  // alone instead of reading such a buffer as packed pixels.
  for (LPixelFormat format : {kPixelNv12, kPixelI420}) {
    LImageBuffer planar;
    ASSERT_TRUE(planar.Create(16, 16, format));
    Canvas c(16, 16);
    c.context.DrawImageBuffer(planar, 0, 0, 16, 16, 1.0f, 1);
    EXPECT_EQ(c.Changed(), 0);
  }
  LImageBuffer black;
  ASSERT_TRUE(black.Create(8, 8, kPixelBgra32));
  uint8_t opaque[4] = {0, 0, 0, 255};
  black.FillColor(opaque);
  Canvas c(8, 8);
  c.context.DrawImageBuffer(black, 0, 0, 8, 8, 0.5f, 1);
  // Half of 255 is 127.5, so either neighbouring value is accepted.
  EXPECT_NEAR(static_cast<int>(c.At(4, 4) & 0xFF), 128, 1) << "half of black over white";
  Canvas full(8, 8);
  full.context.DrawImageBuffer(black, 0, 0, 8, 8, 1.0f, 1);
  EXPECT_EQ(full.At(4, 4), 0xFF000000u);
}

TEST(DrawContextImages, ATwentyFourBitImageBoundForDrawingRoundTripsUnchanged) {
  LImageBuffer image;
  ASSERT_TRUE(image.Create(13, 7, kPixelBgr24));
  uint8_t* bits = image.GetBits();
  // Fills whole rows, any padding included, with bytes that differ from their neighbours (11, 48,
  // 85, ...), so a shifted row or swapped channel would show up.
  for (uint64_t i = 0; i < image.stride0 * 7; ++i) bits[i] = static_cast<uint8_t>(i * 37 + 11);
  std::vector<uint8_t> before(bits, bits + image.stride0 * 7);
  {
    // The scope ends the context before the bits are read, so whatever its destruction does to the
    // buffer is part of the check.
    LImageDrawContext context(image);
    ASSERT_TRUE(context.Bound());
    context.FillRectangle(0x00FF00, 100, 100, 5, 5);  // off the image
  }
  EXPECT_EQ(std::vector<uint8_t>(image.GetBits(), image.GetBits() + image.stride0 * 7), before);
  {
    LImageDrawContext context(image);
    // With these two modes the fill covers whole pixels without blending at its edges, which is
    // why the byte after the first pixel can be compared exactly.
    context.graphics->SetPixelOffsetMode(4);
    context.graphics->SetSmoothingMode(3);
    context.FillRectangle(0x0000FF, 0, 0, 1, 1);
  }
  EXPECT_EQ(image.GetBits()[2], 255);  // red of the first pixel
  EXPECT_EQ(image.GetBits()[0], 0);
  EXPECT_EQ(image.GetBits()[3], before[3]) << "the next pixel is untouched";
}

TEST(DrawContextShapes, CheckerboardPhasesWrapAndTinyCellsCountAsOne) {
  Canvas a(40, 16), b(40, 16);
  for (Canvas* c : {&a, &b}) {
    c->context.graphics->SetSmoothingMode(3);
    c->context.graphics->SetPixelOffsetMode(4);
  }
  a.context.FillCheckerboard(0, 0, 40, 16, 8, 0xFFFFFF, 0x000000, -1, 0);
  // Two cells of 8 make a period of 16, so a phase of -1 has to wrap to 15. A plain remainder in
  // C++ would keep the minus sign.
  b.context.FillCheckerboard(0, 0, 40, 16, 8, 0xFFFFFF, 0x000000, 15, 0);
  EXPECT_EQ(a.Pixels(), b.Pixels());
  // The first column is one pixel wide: column 0 differs from column 1.
  EXPECT_NE(a.At(0, 0), a.At(1, 0));
  // The phase is added to the column: 15 + 1 = 16 and 15 + 8 = 23 fall in the same cell, and 15 +
  // 9 = 24 starts the next one.
  EXPECT_EQ(a.At(1, 0), a.At(8, 0));
  EXPECT_NE(a.At(8, 0), a.At(9, 0));

  Canvas tiny(4, 4);
  tiny.context.graphics->SetSmoothingMode(3);
  tiny.context.graphics->SetPixelOffsetMode(4);
  // 4 / 5 is an integer division, so the cell size passed in is 0, and it has to count as 1.
  tiny.context.FillCheckerboard(0, 0, 4, 4, 4 / 5, 0xFFFFFF, 0x000000, 0, 0);
  EXPECT_NE(tiny.At(0, 0), tiny.At(1, 0)) << "one-pixel cells";
}

TEST(DrawContextShapes, NonFiniteCoordinatesAndSingularTransformsDrawNothing) {
  Canvas c(20, 20);
  c.context.FillRectangle(0, NAN, 0, 10, 10);
  c.context.FillRectangle(0, 0, 0, INFINITY, 10);
  c.context.DrawLineColour(0, 0, 0, NAN, 10, 1);
  LGpMatrix flat;
  // With the other elements those of the identity, the determinant becomes 1 * 0 - 0 * 0 = 0, so
  // the matrix can't be inverted.
  flat.m[3] = 0;  // a squashed axis
  c.context.SetTransform(flat);
  c.context.FillRectangle(0, 0, 0, 10, 10);
  LGpMatrix broken;
  broken.m[0] = NAN;
  c.context.SetTransform(broken);
  c.context.FillRectangle(0, 0, 0, 10, 10);
  EXPECT_EQ(c.Changed(), 0);
  // Drawing must work again after a good matrix is set: the rejected calls above may not leave the
  // context in a lasting error state.
  c.context.SetTransform(LGpMatrix{});
  c.context.FillRectangle(0, 0, 0, 10, 10);
  EXPECT_GT(c.Changed(), 0);
}

TEST(DrawContextShapes, ArrowsEndInATipWithTheHeadBaseEightPixelsBack) {
  LGraphicsPath arrow;
  arrow.AddArrow(0, 0, 100, 0);
  LGpRectF box = arrow.path.Bounds();
  EXPECT_NEAR(box.x, 0, 1e-4);
  EXPECT_NEAR(box.x + box.width, 100, 1e-4);
  EXPECT_NEAR(box.height, 16, 1e-4);
  // The head narrows from 8 either side at x 92 to nothing at x 100, so at 92.5 it still reaches
  // 7.5 and takes in y = 6.
  EXPECT_TRUE(arrow.HitTest(92.5f, 6.0f)) << "the head starts at x 92, 8 either side";
  EXPECT_FALSE(arrow.HitTest(91.5f, 6.0f)) << "before it only the shaft";
  EXPECT_FALSE(arrow.HitTest(50, 5)) << "the shaft is 4 either side";
  EXPECT_TRUE(arrow.HitTest(50, 3));
}

TEST(DrawContextShapes, SavedClipsAndStatesComeBackInReverseOrder) {
  Canvas c(30, 10);
  LDrawContext& d = c.context;
  d.graphics->SetSmoothingMode(3);
  d.graphics->SetPixelOffsetMode(4);
  d.SaveClip();
  d.SetClipRect({0, 0, 20, 10});
  d.SaveClip();
  d.SetClipRect({0, 0, 10, 10});
  // The saved clips are now the full canvas, 20 wide and 10 wide. The first restore gives 10 wide
  // again and the second 20 wide, so the fill reaches x = 15 but not x = 25.
  d.SaveClip();
  d.RestoreClip();
  d.RestoreClip();
  d.FillRectangle(0, 0, 0, 30, 10);
  EXPECT_EQ(c.At(15, 5), 0xFF000000u);
  EXPECT_EQ(c.At(25, 5), 0xFFFFFFFFu);
  d.RestoreClip();
  d.RestoreClip();  // nothing left: no change
  d.FillRectangle(0, 0, 0, 30, 10);
  EXPECT_EQ(c.At(25, 5), 0xFF000000u);

  d.SaveState();
  d.graphics->TranslateTransform(5, 0);
  d.SaveState();
  d.graphics->TranslateTransform(5, 0);
  // The offset was 10 here; the inner save was made at 5 and the outer at 0, so the restores step
  // back through those values.
  d.RestoreState();
  EXPECT_EQ(d.GetTransform().m[4], 5);
  d.RestoreState();
  EXPECT_EQ(d.GetTransform().m[4], 0);
  // One restore more than there were saves has to leave the transform as it is.
  d.RestoreState();
  EXPECT_EQ(d.GetTransform().m[4], 0);
}

TEST(FontEditing, EditsReplaceOnlyWhatChanges) {
  PlatformGdiObject font = 0;
  CreateFontFromSpec(&font, Spec(u"Liberation Sans", 30, kFontUnitPoint, 1));
  LLogFont f;
  ASSERT_TRUE(PlatformGetLogFont(font, &f));
  EXPECT_EQ(f.height, -11) << "point sizes give 11 pixels";
  EXPECT_EQ(f.weight, FW_BOLD);
  // An equal handle after the call shows that no new font was made. Code that has the old font
  // selected relies on that when nothing changes.
  PlatformGdiObject before = font;
  SetFontBold(&font);
  EXPECT_EQ(font, before) << "already bold";
  // The name has 40 characters and a LOGFONT face holds 32 with its terminator, so it is cut to
  // 31.
  SetFontFace(&font, u"0123456789012345678901234567890123456789");
  ASSERT_TRUE(PlatformGetLogFont(font, &f));
  EXPECT_EQ(std::u16string(f.faceName), u"0123456789012345678901234567890");
  CreateFontFromSpec(&font, Spec(u"Liberation Sans", 15.5f, kFontUnitPixel));
  ASSERT_TRUE(PlatformGetLogFont(font, &f));
  // 15.5 becomes 16 and is stored negated, as an em height.
  EXPECT_EQ(f.height, -16);
  PlatformDeleteObject(font);
}

TEST(FontEditing, ARunOfChineseIsMeasuredWithTheFallbackFace) {
  Canvas c(10, 10);
  LLogFont f;
  f.height = -16;
  std::char_traits<char16_t>::copy(f.faceName, u"Liberation Sans", 15);
  PlatformGdiObject latin = PlatformCreateFontIndirect(f);
  PlatformGdiObject old = PlatformSelectObject(c.dc(), latin);
  // The two leading spaces exist in the Latin face too, so they must not decide the choice; the
  // ideographs after them do. The new font keeps the height of the one passed in, and the test
  // deletes it as its own.
  PlatformGdiObject fallback = FindFallbackFont(c.dc(), u"  \u4E2D\u6587", 4, latin);
  LLogFont got;
  ASSERT_TRUE(PlatformGetLogFont(fallback, &got));
  EXPECT_EQ(std::u16string(got.faceName), u"WenQuanYi Micro Hei");
  EXPECT_EQ(got.height, -16);
  float w = 0, h = 0;
  c.context.MeasureStringWithFallback(latin, u"ab\u4E2D\u6587", 4, {0, 0, 1000, 1000}, LTextFormat{}, &w, &h);
  EXPECT_GT(w, 32) << "two ideographs of about an em each and two letters";
  // Puts the DC's former font back first, because a font must not be deleted while it is selected
  // into a DC.
  PlatformSelectObject(c.dc(), old);
  PlatformDeleteObject(fallback);
  PlatformDeleteObject(latin);
}

TEST(FontFaces, ListsAreOrdinalWithoutVerticalOrHiddenFaces) {
  LFaceNameList list;
  ListFontFamilies(&list);
  ASSERT_NE(list.head, nullptr);
  EXPECT_EQ(list.cursor, list.head);
  std::vector<std::u16string> names;
  for (auto* n = list.head; n; n = n->next) names.push_back(n->name);
  // A strict comparison, so it rules out duplicates as well as wrong order.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1], names[i]);
  AddUniqueFontName(&list, names[0].c_str());
  EXPECT_EQ(std::u16string(list.head->name), names[0]);
  EXPECT_NE(list.head->next ? std::u16string(list.head->next->name) : u"", names[0]) << "added once";
  LFaceNameList ordered;
  AddUniqueFontName(&ordered, u"apple");
  AddUniqueFontName(&ordered, u"Zebra");
  // The second "apple" is dropped, which leaves two entries. "Zebra" comes first because the order
  // is by code unit, and Z (0x5A) is below a (0x61).
  AddUniqueFontName(&ordered, u"apple");
  EXPECT_EQ(std::u16string(ordered.head->name), u"Zebra");
  EXPECT_EQ(ordered.head->next->next, nullptr);

  EXPECT_EQ(std::u16string(GetFontFallbackName(u"Georgia")), u"Verdana");
  // The lookup is case-sensitive, and a face without an entry gives an empty string, not a null
  // pointer.
  EXPECT_EQ(std::u16string(GetFontFallbackName(u"georgia")), u"");
  EXPECT_EQ(std::u16string(GetFontFallbackName(u"Liberation Sans")), u"");
  uint8_t traits[4];
  GetFontFaceTraits(traits, u"DejaVu Sans Mono");
  EXPECT_EQ(traits[0], 1);
  EXPECT_EQ(traits[3], FF_MODERN);
  LFontDescription d{u"Liberation Sans", 100, 0};
  // At size 100 the results read as percentages of the em: 90.5 above the baseline and 21.2 below
  // it.
  EXPECT_NEAR(GetFontAscent(d), 90.5, 0.1);
  EXPECT_NEAR(GetFontDescent(d), 21.2, 0.1);
}

TEST(DrawContextImages, OpaqueBlitsCopyAtMostTheBuffersWidthAndMemoryContextsAddOne) {
  LImageBuffer red;
  ASSERT_TRUE(red.Create(4, 3, kPixelBgr24));
  uint8_t* p = red.GetBits();
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      p[red.stride0 * y + 3 * x] = 0;
      p[red.stride0 * y + 3 * x + 1] = 0;
      p[red.stride0 * y + 3 * x + 2] = 255;
    }
  Canvas c(10, 5, false);
  // Asks for 9 by 9 pixels from a buffer of 4 by 3, so the copy ends after columns 1 to 4 and rows
  // 1 to 3.
  c.context.BlitImageBuffer(red, 1, 1, 9, 9, 0, 0);
  EXPECT_EQ(c.At(1, 1), 0xFFFF0000u);
  EXPECT_EQ(c.At(4, 3), 0xFFFF0000u);
  EXPECT_EQ(c.At(5, 1), 0xFFFFFFFFu) << "only the buffer's width";
  EXPECT_EQ(c.At(1, 4), 0xFFFFFFFFu);
  int32_t w = 0, h = 0;
  // The attached rectangle is 10 by 5, and the size comes back one larger each way, so it must not
  // serve as a bound for pixel access.
  c.context.GetSize(&w, &h);
  EXPECT_EQ(w, 11);
  EXPECT_EQ(h, 6);
}

TEST(DrawContextImages, StraightAlphaBuffersDrawAsTheirPremultipliedFormWithoutSeams) {
  // 300 rows: several bands of conversion, scaled by half with a filter.
  LImageBuffer straight;
  ASSERT_TRUE(straight.Create(64, 300, kPixelBgra32));
  std::vector<uint8_t> premultiplied(64 * 300 * 4);
  for (int32_t y = 0; y < 300; ++y)
    for (int32_t x = 0; x < 64; ++x) {
      uint8_t* p = straight.GetBits() + straight.stride0 * y + 4 * x;
      // The upper half is opaque and the lower has alphas from 60 to 249, so both kinds of rows
      // pass through the conversion.
      uint8_t a = static_cast<uint8_t>(y < 150 ? 255 : 60 + (x * 3 + y) % 190);
      p[0] = static_cast<uint8_t>(x * 4);
      p[1] = static_cast<uint8_t>(y);
      p[2] = 200;
      p[3] = a;
      uint8_t* q = &premultiplied[(static_cast<size_t>(y) * 64 + x) * 4];
      // Adding 127 rounds to the nearest value: 200 at alpha 60 gives 12127 / 255 = 47. The
      // conversion under test has to round the same way, since the canvases are compared for
      // equality.
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
      q[3] = a;
    }
  Canvas ours(32, 150), reference(32, 150);
  // Halving the size makes the filter mix neighbouring rows. If a band were filtered without the
  // rows of the next one, its edge would differ from the reference.
  ours.context.DrawImageBuffer(straight, 0, 0, 32, 150, 1.0f, 1);
  LGpImage image;
  ASSERT_TRUE(image.FromMemory(premultiplied.data(), 64, 300, 64 * 4, LGpPixelFormat::Pargb32));
  reference.context.DrawImageScaled(image, 0, 0, 32, 150, 1.0f, 1);
  EXPECT_EQ(ours.Pixels(), reference.Pixels());

  Canvas half(2, 2);
  LImageBuffer red;
  ASSERT_TRUE(red.Create(2, 2, kPixelBgra32));
  uint8_t translucent[4] = {0, 0, 255, 128};
  red.FillColor(translucent);
  half.context.DrawImageBuffer(red, 0, 0, 2, 2, 1.0f, 0);
  // Red keeps 128 + 127 = 255, while green and blue get just the white's share of 127, which is
  // 0x7F.
  EXPECT_EQ(half.At(0, 0), 0xFFFF7F7Fu) << "half red over white";
}

namespace {

// The frame's lines sit on the top row, the bottom row, column 1 (not 0) and
// the last column, in the highlight colour; edges turned off stay white.
TEST(HighlightFrame, DrawsTheEdgesAskedForInTheHighlightColour) {
  const uint32_t colorref = PlatformGetSysColor(COLOR_HIGHLIGHT);
  // Swaps red and blue and sets full alpha: a COLORREF of 0x00D77800 becomes 0xFF0078D7.
  const uint32_t argb = 0xFF000000u | (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
  {
    Canvas c(20, 12);
    LHighlightFrame frame;
    PaintHighlightFrame(c.context, frame, 20, 12);
    EXPECT_EQ(c.Changed(), 0) << "not enabled";
    frame.enabled = true;
    PaintHighlightFrame(c.context, frame, 20, 12);
    // The loops leave the corners out, where two edges meet, and row 5 shows that the inside is
    // not filled.
    for (int32_t x = 2; x < 19; ++x) {
      EXPECT_EQ(c.At(x, 0), argb) << x;
      EXPECT_EQ(c.At(x, 11), argb) << x;
      EXPECT_EQ(c.At(x, 5), 0xFFFFFFFFu) << x;
    }
    for (int32_t y = 1; y < 11; ++y) {
      EXPECT_EQ(c.At(1, y), argb) << y;
      EXPECT_EQ(c.At(19, y), argb) << y;
      EXPECT_EQ(c.At(0, y), 0xFFFFFFFFu) << "column 0 stays clear, row " << y;
    }
  }
  Canvas c(20, 12);
  LHighlightFrame frame;
  frame.enabled = true;
  // Each edge has its own switch, so turning two off must not move or shorten the others.
  frame.top = frame.left = false;
  PaintHighlightFrame(c.context, frame, 20, 12);
  EXPECT_EQ(c.At(8, 0), 0xFFFFFFFFu);
  EXPECT_EQ(c.At(1, 5), 0xFFFFFFFFu);
  EXPECT_EQ(c.At(8, 11), argb);
  EXPECT_EQ(c.At(19, 5), argb);
}

}  // namespace
