/*
 * Draws into small memory bitmaps and compares exact pixels, and measures text against pango or
 * against equivalent strings. Most tests build a DibDc, draw through its DC and read the result
 * back with At or All; text tests add a SelectedFont, declared after the DibDc so that it is
 * destroyed while the DC still exists. Objects are deselected before they are deleted, because a
 * selected object refuses deletion. Colours go in as 0x00BBGGRR and pixels come out as 0xAARRGGBB,
 * so a brush of 0x0000FF reads back as 0xFFFF0000.
 */
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/gdi/Fonts.h"
#include "platform/gdi/PangoText.h"

namespace {

// A memory DC with a DIB section of the size, selected; the pixels as
// premultiplied B, G, R, A rows.
class DibDc {
 public:
  // The height is negated to get top-down rows, so that y = 0 is the first row in memory and At
  // can count downwards from the start.
  DibDc(int32_t w, int32_t h) : w_(w), h_(h) {
    dc_ = PlatformCreateCompatibleDc(0);
    bitmap_ = PlatformCreateDibSection(w, -h, &bits_);
    old_ = PlatformSelectObject(dc_, bitmap_);
  }
  // The order matters: the bitmap can be deleted once the old one is back in the DC, and the DC
  // goes last.
  ~DibDc() {
    PlatformSelectObject(dc_, old_);
    PlatformDeleteObject(bitmap_);
    PlatformDeleteDc(dc_);
  }
  PlatformDc dc() const { return dc_; }
  // Asks the bitmap for its address and stride instead of assuming w * 4 bytes a row. x and y must
  // lie inside the bitmap, as nothing checks them.
  uint32_t At(int32_t x, int32_t y) const {
    LBitmapFacts facts;
    PlatformGetBitmapFacts(bitmap_, &facts);
    return reinterpret_cast<const uint32_t*>(facts.bits + facts.stride * y)[x];
  }
  // Copies the pixels row by row, so (x, y) is element y * w + x. Tests keep such a copy to
  // compare whole pictures before and after.
  std::vector<uint32_t> All() const {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x) out.push_back(At(x, y));
    return out;
  }
  // Fills the bitmap with opaque random colours. Full alpha keeps them valid as premultiplied
  // pixels, and a given seed gives the same picture on each run, so a failure can be repeated.
  void Noise(uint32_t seed) {
    std::mt19937 random(seed);
    LBitmapFacts facts;
    PlatformGetBitmapFacts(bitmap_, &facts);
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x)
        reinterpret_cast<uint32_t*>(facts.bits + facts.stride * y)[x] = 0xFF000000u | (random() & 0xFFFFFF);
  }

 private:
  int32_t w_, h_;
  PlatformDc dc_ = 0;
  PlatformGdiObject bitmap_ = 0, old_ = 0;
  uint8_t* bits_ = nullptr;
};

// A negative height means the character height rather than the cell height, as in GDI. The face
// must fit faceName; its terminator is not copied, so the array has to be zeroed by LLogFont
// itself.
LLogFont FontOf(const char16_t* face, int32_t height, int32_t weight = FW_NORMAL, bool italic = false) {
  LLogFont f;
  f.height = height;
  f.weight = weight;
  f.italic = italic;
  std::char_traits<char16_t>::copy(f.faceName, face, std::char_traits<char16_t>::length(face));
  return f;
}

// A font made and selected into a DC for one test, then deselected and deleted.
class SelectedFont {
 public:
  SelectedFont(PlatformDc dc, const LLogFont& font) : dc_(dc) {
    font_ = PlatformCreateFontIndirect(font);
    old_ = PlatformSelectObject(dc, font_);
  }
  // Runs before the DC is deleted as long as this object is declared after the DibDc it uses.
  ~SelectedFont() {
    PlatformSelectObject(dc_, old_);
    PlatformDeleteObject(font_);
  }

 private:
  PlatformDc dc_;
  PlatformGdiObject font_ = 0, old_ = 0;
};

}  // namespace

TEST(GdiObjects, HandlesOfDeletedObjectsResolveToNothingAndSelectedOnesStay) {
  // A baseline instead of zero, since other objects may already exist in the process. The final
  // comparison then shows that neither the brush nor the DC leaks.
  int64_t before = PlatformGdiObjectCount();
  PlatformGdiObject brush = PlatformCreateSolidBrush(0x0000FF);
  EXPECT_EQ(PlatformGdiObjectType(brush), kGdiObjectBrush);
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  PlatformGdiObject old = PlatformSelectObject(dc, brush);
  EXPECT_FALSE(PlatformDeleteObject(brush)) << "a selected object is not deleted";
  PlatformSelectObject(dc, old);
  EXPECT_TRUE(PlatformDeleteObject(brush));
  // The handle value is still held here, but it has to resolve to type 0 after deletion, and a
  // second delete has to fail rather than hit another object.
  EXPECT_EQ(PlatformGdiObjectType(brush), 0);
  EXPECT_FALSE(PlatformDeleteObject(brush));
  EXPECT_FALSE(PlatformDeleteObject(PlatformGetStockObject(BLACK_BRUSH)));
  EXPECT_TRUE(PlatformDeleteDc(dc));
  EXPECT_EQ(PlatformGdiObjectCount(), before);
}

TEST(GdiRaster, FillRectIsRightAndBottomExclusiveAndFrameRectIsOnePixel) {
  DibDc d(8, 8);
  PlatformGdiObject red = PlatformCreateSolidBrush(0x0000FF);
  ASSERT_TRUE(PlatformFillRect(d.dc(), {1, 2, 4, 5}, red));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The rectangle {1, 2, 4, 5} covers x 1 to 3 and y 2 to 4, nine pixels. The rest must stay
      // 0, which also catches drawing outside it.
      bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
      EXPECT_EQ(d.At(x, y), inside ? 0xFFFF0000u : 0u) << x << "," << y;
    }
  DibDc f(8, 8);
  ASSERT_TRUE(PlatformFrameRect(f.dc(), {1, 1, 6, 5}, red));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool inRect = x >= 1 && x < 6 && y >= 1 && y < 5;
      // The frame lies inside the rectangle {1, 1, 6, 5}: since right and bottom are exclusive,
      // its last column is 5 and its last row is 4.
      bool edge = inRect && (x == 1 || x == 5 || y == 1 || y == 4);
      EXPECT_EQ(f.At(x, y), edge ? 0xFFFF0000u : 0u) << x << "," << y;
    }
  PlatformDeleteObject(red);
}

TEST(GdiRaster, OnePixelLinesLeaveOutTheirEndPoint) {
  DibDc d(10, 10);
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, 0xFFFFFF);
  PlatformGdiObject old = PlatformSelectObject(d.dc(), pen);
  // MoveTo sets the current position, and each LineTo draws from there and moves it to its own
  // end. The second line therefore starts at (6, 1), the point the first one left out.
  PlatformMoveTo(d.dc(), 1, 1, nullptr);
  PlatformLineTo(d.dc(), 6, 1);
  PlatformLineTo(d.dc(), 6, 6);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(d.At(x, 1) != 0, x >= 1 && x <= 6) << x;  // (6,1) drawn by the second line
  EXPECT_EQ(d.At(6, 5), 0xFFFFFFFFu);
  EXPECT_EQ(d.At(6, 6), 0u) << "the last end point stays undrawn";
  PlatformSelectObject(d.dc(), old);
  PlatformDeleteObject(pen);
}

// XOR with the same operand twice gives the old bits back, for a brush as well as for a source
// bitmap. Noise is used because a flat colour could hide a shifted or skipped pixel.
TEST(GdiRaster, InvertingOperationsTwiceRestoreEveryPixel) {
  DibDc d(37, 23), s(37, 23);
  d.Noise(1);
  s.Noise(2);
  std::vector<uint32_t> before = d.All();
  PlatformGdiObject brush = PlatformCreateSolidBrush(0x3C7A15);
  PlatformGdiObject old = PlatformSelectObject(d.dc(), brush);
  ASSERT_TRUE(PlatformPatBlt(d.dc(), 3, 2, 30, 19, PATINVERT));
  EXPECT_NE(d.All(), before);
  ASSERT_TRUE(PlatformPatBlt(d.dc(), 3, 2, 30, 19, PATINVERT));
  EXPECT_EQ(d.All(), before);
  ASSERT_TRUE(PlatformBitBlt(d.dc(), 0, 0, 37, 23, s.dc(), 0, 0, SRCINVERT));
  EXPECT_NE(d.All(), before);
  ASSERT_TRUE(PlatformBitBlt(d.dc(), 0, 0, 37, 23, s.dc(), 0, 0, SRCINVERT));
  EXPECT_EQ(d.All(), before);
  // The plain copy comes last because it overwrites the picture that the comparisons before it
  // rely on.
  ASSERT_TRUE(PlatformBitBlt(d.dc(), 0, 0, 37, 23, s.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(d.All(), s.All());
  PlatformSelectObject(d.dc(), old);
  PlatformDeleteObject(brush);
}

// The three operands hold bit patterns that tell the operations apart, with equal bytes so that
// channel order plays no part. For one byte, PATINVERT is 0x0F ^ 0x55 = 0x5A, MERGECOPY is 0x0F &
// 0x33 = 0x03, and SRCERASE is 0x33 & ~0x55 = 0x22.
TEST(GdiRaster, RasterOperationsAreBitwise) {
  struct Case {
    uint32_t rop;
    uint32_t expect;  // for pattern 0x0F0F0F, source 0x333333, destination 0x555555
  } cases[] = {
      {SRCCOPY, 0x333333}, {SRCAND, 0x111111}, {SRCPAINT, 0x777777}, {SRCINVERT, 0x666666},
      {NOTSRCCOPY, 0xCCCCCC}, {MERGECOPY, 0x030303}, {PATCOPY, 0x0F0F0F}, {PATINVERT, 0x5A5A5A},
      {DSTINVERT, 0xAAAAAA}, {BLACKNESS, 0}, {WHITENESS, 0xFFFFFF}, {SRCERASE, 0x222222},
  };
  for (const Case& c : cases) {
    DibDc d(2, 1), s(2, 1);
    PlatformGdiObject b = PlatformCreateSolidBrush(0x333333);
    PlatformFillRect(s.dc(), {0, 0, 2, 1}, b);
    // FillRect takes the brush as an argument and leaves none selected, so it can be deleted right
    // after. The pattern brush below stays selected during the blit and is deselected first.
    PlatformDeleteObject(b);
    b = PlatformCreateSolidBrush(0x555555);
    PlatformFillRect(d.dc(), {0, 0, 2, 1}, b);
    PlatformDeleteObject(b);
    PlatformGdiObject pattern = PlatformCreateSolidBrush(0x0F0F0F);
    PlatformGdiObject old = PlatformSelectObject(d.dc(), pattern);
    ASSERT_TRUE(PlatformBitBlt(d.dc(), 0, 0, 2, 1, s.dc(), 0, 0, c.rop));
    // The mask drops the alpha byte, so the table speaks for the colour bits alone.
    EXPECT_EQ(d.At(1, 0) & 0xFFFFFF, c.expect) << std::hex << c.rop;
    PlatformSelectObject(d.dc(), old);
    PlatformDeleteObject(pattern);
  }
}

TEST(GdiRaster, HalftoneStretchingAveragesAndGradientsRunEdgeToEdge) {
  DibDc s(2, 2), d(1, 1);
  PlatformGdiObject white = PlatformCreateSolidBrush(0xFFFFFF);
  PlatformFillRect(s.dc(), {0, 0, 1, 2}, white);  // left column white, right black (alpha 0)
  PlatformGdiObject black = PlatformCreateSolidBrush(0);
  PlatformFillRect(s.dc(), {1, 0, 2, 2}, black);
  PlatformSetStretchBltMode(d.dc(), HALFTONE);
  ASSERT_TRUE(PlatformStretchBlt(d.dc(), 0, 0, 1, 1, s.dc(), 0, 0, 2, 2, SRCCOPY));
  // Two white and two black pixels average to 2 * 255 / 4 = 127.5, which is expected rounded up to
  // 0x80.
  EXPECT_EQ(d.At(0, 0), 0xFF808080u);
  PlatformDeleteObject(white);
  PlatformDeleteObject(black);

  DibDc g(4, 1);
  // Vertices hold x, y and 16-bit red, green, blue and alpha, with the 8-bit colour in the high
  // byte. The white vertex sits at x = 4, just outside the bitmap, so no pixel reaches full white:
  // x = 2 gives 255 * 2 / 4, cut to 0x7F, and x = 3 gives 255 * 3 / 4, cut to 0xBF.
  LTriVertex v[2] = {{0, 0, 0, 0, 0, 0}, {4, 1, 0xFF00, 0xFF00, 0xFF00, 0}};
  uint32_t pair[2] = {0, 1};
  ASSERT_TRUE(PlatformGradientFill(g.dc(), v, 2, pair, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(g.At(0, 0), 0xFF000000u);
  EXPECT_EQ(g.At(2, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(g.At(3, 0) & 0xFF, 0xBFu);
}

TEST(GdiRaster, ClippingAndViewportMoveWhatIsDrawn) {
  DibDc d(10, 10);
  PlatformGdiObject red = PlatformCreateSolidBrush(0x0000FF);
  PlatformSetViewportOrg(d.dc(), 2, 2, nullptr);
  // The clip rectangle is in logical units, so with the origin at (2, 2) it covers device pixels 2
  // to 4 both ways. The fill is far larger and has to be cut to that square.
  PlatformIntersectClipRect(d.dc(), 0, 0, 3, 3);
  PlatformFillRect(d.dc(), {0, 0, 10, 10}, red);
  EXPECT_EQ(d.At(2, 2), 0xFFFF0000u);
  EXPECT_EQ(d.At(4, 4), 0xFFFF0000u);
  EXPECT_EQ(d.At(5, 5), 0u);
  EXPECT_EQ(d.At(1, 1), 0u);
  LRect box;
  ASSERT_TRUE(PlatformGetClipBox(d.dc(), &box));
  // The box comes back in logical units too: 3, not the device value 5.
  EXPECT_EQ(box.right, 3);
  PlatformDeleteObject(red);
}

TEST(GdiText, TheDialogFontGivesBaseUnitsOfSixByThirteen) {
  DibDc d(4, 4);
  SelectedFont font(d.dc(), FontOf(u"MS Shell Dlg 2", -11));
  // Dialog layouts are scaled by these units, horizontally in quarters and vertically in eighths,
  // so a change here would resize dialogs.
  LSize units = PlatformGetDcBaseUnits(d.dc());
  EXPECT_EQ(units.cx, 6);
  EXPECT_EQ(units.cy, 13);
  char16_t face[32];
  PlatformGetTextFace(d.dc(), face, 32);
  EXPECT_EQ(std::u16string(face), u"Liberation Sans");
}

TEST(GdiText, WordBreakNeverBreaksInsideAWord) {
  DibDc d(4, 4);
  SelectedFont font(d.dc(), FontOf(u"Liberation Sans", -13));
  std::u16string word = u"Incomprehensibilities";
  LSize wordSize;
  PlatformGetTextExtentPoint(d.dc(), word.c_str(), static_cast<int32_t>(word.size()), &wordSize);
  std::u16string text = u"a " + word + u" b";
  LRect r{0, 0, 30, 100};
  // A length of -1 means the text ends at its terminator. With DT_CALCRECT nothing is drawn; the
  // rectangle is resized to the text, so a right edge beyond 30 shows that the word was not split.
  int32_t h = PlatformDrawText(d.dc(), text.data(), -1, &r, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_EQ(r.right, wordSize.cx) << "the long word sticks out whole";
  // The same three lines with explicit breaks and no wrapping give the height to compare with,
  // without fixing a line height in pixels.
  std::u16string lines = u"a\n" + word + u"\nb";
  LRect three{0, 0, 1000, 100};
  EXPECT_EQ(h, PlatformDrawText(d.dc(), lines.data(), -1, &three, DT_CALCRECT | DT_NOPREFIX))
      << "three lines: a, the word, b";
}

TEST(GdiText, ModifyStringWritesWithinTheCallersLength) {
  DibDc d(200, 20);
  SelectedFont font(d.dc(), FontOf(u"Liberation Sans", -13));
  std::u16string source = u"A rather long label that cannot fit";
  // A heap block of exactly the text and its terminator: ASan reports any
  // write beyond.
  std::unique_ptr<char16_t[]> buffer(new char16_t[source.size() + 1]);
  std::copy(source.begin(), source.end(), buffer.get());
  buffer[source.size()] = 0;
  LRect r{0, 0, 60, 20};
  PlatformDrawText(d.dc(), buffer.get(), static_cast<int32_t>(source.size()), &r,
                   DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
  std::u16string shown(buffer.get());
  // Stops the test before the subtractions below, which would wrap around for a string shorter
  // than three units.
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  // What stands before the dots must be an unchanged beginning of the source text.
  EXPECT_EQ(source.compare(0, shown.size() - 3, shown.substr(0, shown.size() - 3)), 0);
  LSize size;
  PlatformGetTextExtentPoint(d.dc(), shown.c_str(), -1, &size);
  EXPECT_LE(size.cx, 60);
  // Two characters in a rectangle narrower than "...": the ellipsis is cut
  // at the caller's two units.
  std::unique_ptr<char16_t[]> tiny(new char16_t[3]{u'a', u'b', 0});
  LRect narrow{0, 0, 2, 20};
  PlatformDrawText(d.dc(), tiny.get(), 2, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
  EXPECT_EQ(std::u16string(tiny.get()), u"..");
}

TEST(GdiText, PrefixesUnderlineOrHideAndDoubleAmpersandsShowOne) {
  DibDc d(4, 4);
  SelectedFont font(d.dc(), FontOf(u"Liberation Sans", -13));
  // Measures text in a rectangle wide enough for it. The string is taken by value because DrawText
  // wants a writable buffer, and widths are compared with each other so that no pixel numbers of
  // the font are needed.
  auto width = [&](std::u16string text, uint32_t flags) {
    LRect r{0, 0, 1000, 100};
    PlatformDrawText(d.dc(), text.data(), -1, &r, flags | DT_CALCRECT | DT_SINGLELINE);
    return r.right;
  };
  EXPECT_EQ(width(u"&Open", 0), width(u"Open", DT_NOPREFIX));
  EXPECT_EQ(width(u"&Open", DT_HIDEPREFIX), width(u"Open", DT_NOPREFIX));
  EXPECT_EQ(width(u"A&&B", 0), width(u"A&B", DT_NOPREFIX));
  // With DT_NOPREFIX the ampersand is an ordinary character and takes up room of its own.
  EXPECT_GT(width(u"&Open", DT_NOPREFIX), width(u"Open", DT_NOPREFIX));
}

TEST(Fonts, FaceListsAreSortedOrdinalAndHoldTheProgramsFaces) {
  std::vector<std::u16string> faces = PlatformListFontFamilies();
  ASSERT_FALSE(faces.empty());
  // The strict comparison rejects duplicates as well as wrong order. It compares UTF-16 code
  // units, not the rules of a language.
  for (size_t i = 1; i < faces.size(); ++i) EXPECT_LT(faces[i - 1], faces[i]);
  for (const std::u16string& f : faces) EXPECT_TRUE(f[0] != u'@' && f[0] != u'.');
  for (const char16_t* wanted : {u"DejaVu Sans", u"Liberation Sans", u"WenQuanYi Micro Hei"})
    EXPECT_NE(std::find(faces.begin(), faces.end(), wanted), faces.end());
  // Windows faces resolve to a substitute, yet PlatformFaceFacts below says that Tahoma does not
  // exist: resolving a name and having the face are separate questions.
  EXPECT_EQ(PlatformResolveFace(u"Segoe UI"), u"Liberation Sans");
  EXPECT_EQ(PlatformResolveFace(u"Tahoma"), u"Liberation Sans");
  LFaceFacts facts = PlatformFaceFacts(u"DejaVu Sans");
  EXPECT_TRUE(facts.exists && facts.hasBold && facts.hasItalic);
  EXPECT_FALSE(PlatformFaceFacts(u"Tahoma").exists);
}

TEST(Fonts, ChineseFallsBackToWenQuanYi) {
  EXPECT_EQ(PlatformFallbackFace(u"DejaVu Sans", u"\u4E2D\u6587", 2), u"WenQuanYi Micro Hei");
  // Blanks call for no other font, so the answer is an empty name.
  EXPECT_EQ(PlatformFallbackFace(u"DejaVu Sans", u"  ", 2), u"");
  DibDc d(4, 4);
  SelectedFont font(d.dc(), FontOf(u"Liberation Sans", -13));
  // One character without a glyph among three is enough.
  EXPECT_TRUE(PlatformHasMissingGlyphs(d.dc(), u"ab\u4E2D", 3));
  EXPECT_FALSE(PlatformHasMissingGlyphs(d.dc(), u"abc", 3));
}

TEST(GdiRaster, DibRowsFocusRectanglesAndEdges) {
  DibDc d(4, 2);
  // Bottom-up 24-bit rows padded to 4 bytes: the first row given is the bottom one.
  uint8_t rows[2][12] = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}};
  LDibRows header{4, 2, 24};
  PlatformGdiObject bitmap = PlatformGetCurrentObject(d.dc(), kGdiObjectBitmap);
  EXPECT_EQ(PlatformSetDiBits(bitmap, 0, 2, rows, header), 2);
  EXPECT_EQ(d.At(0, 1), 0xFF030201u);
  EXPECT_EQ(d.At(3, 0), 0xFF201F1Eu);

  DibDc f(9, 7);
  f.Noise(5);
  std::vector<uint32_t> before = f.All();
  // The focus rectangle is drawn by inverting, which is why a second call with the same rectangle
  // removes it whatever lies beneath.
  PlatformDrawFocusRect(f.dc(), {1, 1, 8, 6});
  EXPECT_NE(f.All(), before);
  EXPECT_EQ(f.At(4, 3), before[3 * 9 + 4]) << "the inside stays";
  PlatformDrawFocusRect(f.dc(), {1, 1, 8, 6});
  EXPECT_EQ(f.All(), before) << "drawn twice it is gone";

  DibDc e(6, 6);
  LRect r{0, 0, 6, 6};
  // A sunken edge is two lines thick, an outer and an inner one, and BF_ADJUST shrinks the
  // rectangle by both: left goes from 0 to 2, bottom from 6 to 4. Without BF_MIDDLE the inside
  // stays unpainted.
  PlatformDrawEdge(e.dc(), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 4);
  EXPECT_NE(e.At(0, 0), e.At(5, 5)) << "shadow top left, light bottom right";
  EXPECT_EQ(e.At(3, 3), 0u);
}

namespace {

// pango's own extents of a text laid out as DrawTextW's flags ask.
LSize PangoExtents(const LLogFont& font, const std::string& text, int32_t wrapWidth) {
  PangoFontDescription* d = GdiFontDescription(font, nullptr);
  PangoLayout* layout = pango_layout_new(GdiPangoContext());
  pango_layout_set_font_description(layout, d);
  pango_layout_set_text(layout, text.c_str(), -1);
  if (wrapWidth > 0) {
    // Pango measures in units of 1 / PANGO_SCALE of a pixel.
    pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  pango_font_description_free(d);
  return {logical.x + logical.width, logical.height};
}

}  // namespace

TEST(GdiText, CalcRectGivesPangosExtentsForEveryFlagSet) {
  LLogFont font = FontOf(u"Liberation Sans", -13);
  DibDc d(4, 4);
  SelectedFont selected(d.dc(), font);
  struct Case {
    std::u16string text;
    uint32_t flags;
    int32_t width;            // of the rectangle
    std::string pangoText;    // as pango is given it
    int32_t pangoWrap;        // 0: one paragraph, unwrapped
  } cases[] = {
      {u"Save project", DT_SINGLELINE | DT_NOPREFIX, 500, "Save project", 0},
      {u"Save project", DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX, 500, "Save project", 0},
      {u"&Save project", DT_SINGLELINE, 500, "Save project", 0},
      {u"A&&B", DT_SINGLELINE, 500, "A&B", 0},
      {u"Two\nlines", DT_NOPREFIX, 500, "Two\nlines", 0},
      {u"The quick brown fox jumps over the lazy dog", DT_WORDBREAK | DT_NOPREFIX, 90,
       "The quick brown fox jumps over the lazy dog", 90},
      {u"The quick brown fox jumps over the lazy dog", DT_WORDBREAK | DT_RIGHT | DT_NOPREFIX, 120,
       "The quick brown fox jumps over the lazy dog", 120},
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    // The rectangle starts away from zero so that a size returned as a coordinate, or a moved
    // corner, would be noticed. Alignment flags must not shift left or top while measuring.
    LRect r{10, 20, 10 + c.width, 400};
    int32_t h = PlatformDrawText(d.dc(), text.data(), -1, &r, c.flags | DT_CALCRECT);
    LSize pango = PangoExtents(font, c.pangoText, c.pangoWrap);
    EXPECT_EQ(r.right - r.left, pango.cx) << c.pangoText;
    EXPECT_EQ(r.bottom - r.top, pango.cy) << c.pangoText;
    EXPECT_EQ(h, pango.cy);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
  }
}

// The squares cover 0 to 5 and 3 to 8 and overlap at 3 to 5. So (1, 1) lies in a alone, (4, 4) in
// both and (7, 7) in b alone, which tells the modes apart. Results that are one rectangle are
// simple; the L shapes and pairs of pieces are complex.
TEST(GdiRegions, CombinedRegionsClipDrawing) {
  PlatformGdiObject a = PlatformCreateRectRgn(0, 0, 6, 6);
  PlatformGdiObject b = PlatformCreateRectRgn(3, 3, 9, 9);
  // The destination region has to exist before it is combined into; its empty area is replaced.
  PlatformGdiObject r = PlatformCreateRectRgn(0, 0, 0, 0);
  struct Case {
    int32_t mode, result;
    bool in11, in44, in77;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, false, true, false},
      {RGN_OR, COMPLEXREGION, true, true, true},
      {RGN_XOR, COMPLEXREGION, true, false, true},
      {RGN_DIFF, COMPLEXREGION, true, false, false},
      {RGN_COPY, SIMPLEREGION, true, true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformCombineRgn(r, a, b, c.mode), c.result) << c.mode;
    EXPECT_EQ(PlatformPtInRegion(r, 1, 1), c.in11) << c.mode;
    EXPECT_EQ(PlatformPtInRegion(r, 4, 4), c.in44) << c.mode;
    EXPECT_EQ(PlatformPtInRegion(r, 7, 7), c.in77) << c.mode;
  }
  // The loop ended with RGN_COPY, so the region is rebuilt with a hole at the overlap for the
  // drawing below.
  PlatformCombineRgn(r, a, b, RGN_XOR);
  DibDc d(10, 10);
  PlatformSetViewportOrg(d.dc(), 1, 0, nullptr);  // regions stay in device units
  ASSERT_EQ(PlatformSelectClipRgn(d.dc(), r), COMPLEXREGION);
  EXPECT_TRUE(PlatformDeleteObject(r)) << "the DC keeps a copy";
  PlatformGdiObject red = PlatformCreateSolidBrush(0x0000FF);
  // With the origin at x 1, logical -1 to 9 is device 0 to 10, the whole bitmap. What stays blank
  // is therefore due to the clip region alone.
  PlatformFillRect(d.dc(), {-1, 0, 9, 10}, red);
  EXPECT_NE(d.At(1, 1), 0u);
  EXPECT_EQ(d.At(4, 4), 0u);
  EXPECT_NE(d.At(7, 7), 0u);
  EXPECT_EQ(d.At(9, 9), 0u);
  // Region 0 removes the clipping, and the same fill now reaches the former hole.
  PlatformSelectClipRgn(d.dc(), 0);
  PlatformFillRect(d.dc(), {-1, 0, 9, 10}, red);
  EXPECT_NE(d.At(4, 4), 0u);
  LRect box;
  EXPECT_EQ(PlatformGetRgnBox(a, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 6);
  PlatformDeleteObject(red);
  PlatformDeleteObject(a);
  PlatformDeleteObject(b);
}

TEST(GdiRaster, DisabledIconsAreEmbossedInTheShadowAndHighlightColours) {
  DibDc art(4, 4);
  PlatformGdiObject black = PlatformCreateSolidBrush(0);
  PlatformFillRect(art.dc(), {1, 1, 3, 3}, black);  // an opaque 2 x 2 shape, transparent around it
  PlatformDeleteObject(black);
  PlatformGdiObject icon = PlatformCreateIconFromBitmap(PlatformGetCurrentObject(art.dc(), kGdiObjectBitmap));
  ASSERT_NE(icon, 0u);
  DibDc normal(6, 6), disabled(6, 6);
  // A width and height of 0 take the icon's own size.
  ASSERT_TRUE(PlatformDrawState(normal.dc(), icon, 0, 0, 0, 0, DST_ICON));
  EXPECT_EQ(normal.At(1, 1), 0xFF000000u);
  EXPECT_EQ(normal.At(0, 0), 0u);
  ASSERT_TRUE(PlatformDrawState(disabled.dc(), icon, 0, 0, 0, 0, DST_ICON | DSS_DISABLED));
  uint32_t shadow = PlatformGetSysColor(COLOR_BTNSHADOW);
  // Turns the system colour from 0x00BBGGRR into the pixel's 0xAARRGGBB by swapping the red and
  // blue bytes and adding full alpha.
  EXPECT_EQ(disabled.At(1, 1), 0xFF000000u | (shadow & 0xFF) << 16 | (shadow & 0xFF00) | (shadow >> 16 & 0xFF))
      << "the shape in the shadow colour";
  // The shape covers 1 to 2, and its highlight copy 2 to 3. At (3, 3) the highlight lies alone,
  // while (1, 1) has the shadow alone.
  EXPECT_EQ(disabled.At(3, 3), 0xFFFFFFFFu) << "the highlight one pixel down and right";
  EXPECT_EQ(disabled.At(0, 0), 0u);
  PlatformDeleteObject(icon);
}
