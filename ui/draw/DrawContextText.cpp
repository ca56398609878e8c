// The text half of the drawing context: GDI+ text by default, DrawTextW in
// GDI text mode, and the measurer.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "base/text/Utf16Units.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/FontEditing.h"

namespace {

// Turns edges into origin and size, so {10, 5, 110, 25} becomes x 10, y 5, width 100, height 20.
// Nothing is normalised: a right edge left of the left edge gives a negative width.
LGpRectF Box(const LFloatRect& r) { return {r.left, r.top, r.right - r.left, r.bottom - r.top}; }

// A negative length means the text ends at its terminator. Zero or more is taken as given without
// looking for a terminator, so the caller must own that many units. Null counts as 0 whatever the
// length.
int32_t Units(const char16_t* text, int32_t length) {
  if (!text) return 0;
  return length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
}

// Converting NaN, an infinity or an out-of-range float to an integer is undefined, hence the two
// steps before the cast. The huge finite sizes used for unlimited boxes become 32767; fractions
// are cut towards zero, so -3.7 gives -3.
int32_t ClampCoordinate(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -32768.0f, 32767.0f));
}

// The reverse of ArgbOf with the alpha dropped: 0xFF112233 becomes 0x00332211.
uint32_t ColorrefOfArgb(uint32_t argb) { return (argb >> 16 & 0xFF) | (argb & 0xFF00) | (argb & 0xFF) << 16; }

}  // namespace

// An all-zero format gives DT_LEFT, DT_SINGLELINE and DT_NOPREFIX. Horizontal values other than 1
// and 2 count as left, and vertical values other than 1 and 2 add no flag, which means top.
uint32_t TextFormatToDrawTextFlags(const LTextFormat& f) {
  uint32_t flags = f.horizontal == 1 ? DT_CENTER : f.horizontal == 2 ? DT_RIGHT : DT_LEFT;
  if (f.vertical == 1) flags |= DT_VCENTER;
  else if (f.vertical == 2) flags |= DT_BOTTOM;
  if (f.wrap == 0) flags |= DT_SINGLELINE;
  else if (f.wrap == 1) flags |= DT_WORDBREAK;
  // Word trimming asks for DT_WORDBREAK whatever wrap says. Character trimming has no flag here,
  // so 1 behaves like 0.
  if (f.trimming == 2) flags |= DT_WORDBREAK;
  else if (f.trimming == 3) flags |= DT_END_ELLIPSIS;
  // Value 1 adds neither flag, which leaves DrawText's default: an ampersand underlines the
  // character after it.
  if (f.hotkeyPrefix == 0) flags |= DT_NOPREFIX;
  else if (f.hotkeyPrefix == 2) flags |= DT_HIDEPREFIX;
  return flags;
}

// Both flags meet when wrap is 1 and trimming is 3. DT_EDITCONTROL then keeps DrawText from
// showing a last line that fits only in part. MeasureTextGdi uses the plain flags instead, so this
// one affects drawing only.
uint32_t GdiTextModeFlags(const LTextFormat& f) {
  uint32_t flags = TextFormatToDrawTextFlags(f);
  if ((flags & DT_WORDBREAK) && (flags & DT_END_ELLIPSIS)) flags |= DT_EDITCONTROL;
  return flags;
}

namespace {

// Fills the fields both GDI+ formats share; the numbers pass through unchanged, and any value out
// of range falls back to 0. The flags are left to the callers, because the two formats start from
// different ones.
void CommonFormat(LGpStringFormat& s, const LTextFormat& f) {
  auto three = [](int32_t v) { return v >= 0 && v <= 2 ? v : 0; };
  s.alignment = three(f.horizontal);
  s.lineAlignment = three(f.vertical);
  s.trimming = f.trimming >= 0 && f.trimming <= 3 ? f.trimming : 0;
  s.hotkeyPrefix = three(f.hotkeyPrefix);
}

}  // namespace

// The flags are assigned whole, so nothing of the default format's flags survives. Any nonzero
// wrap allows wrapping here, whereas the GDI flags wrap only for 1.
LGpStringFormat ApplyTextFormat(const LTextFormat& f) {
  LGpStringFormat s;
  CommonFormat(s, f);
  s.flags = (f.wrap == 0 ? kGpStringNoWrap : 0) | (f.clip ? 0 : kGpStringNoClip);
  return s;
}

// Starts from the typographic format and edits single bits, so flags not named here keep their
// typographic setting.
LGpStringFormat ApplyTextFormatTypographic(const LTextFormat& f) {
  LGpStringFormat s = LGpStringFormat::Typographic();
  CommonFormat(s, f);
  // Without the line limit, a last line that only partly fits the height is still laid out.
  s.flags &= ~kGpStringLineLimit;
  // GDI+ leaves trailing spaces out of a measured width unless told otherwise; with this flag "a "
  // measures wider than "a".
  s.flags |= kGpStringMeasureTrailingSpaces;
  if (f.wrap) s.flags &= ~(kGpStringNoWrap | kGpStringLineLimit);
  else s.flags |= kGpStringNoWrap;
  if (f.clip) s.flags &= ~kGpStringNoClip;
  else s.flags |= kGpStringNoClip;
  return s;
}

// Returns a copy, and a nameless font of size 0 when none is set, so callers can pass the result
// on without a null check.
LGpFont LDrawContext::CurrentFont() const { return font ? *font : LGpFont{u"", 0, 0, LGpUnit::Pixel}; }

// Draws with the text colour already set in the device context; a caller wanting another must set
// it first. The origin, clip, font and background mode changed below are all undone by the single
// restore at the end.
void LDrawContext::DrawTextGdi(const char16_t* text, int32_t length, const LFloatRect& rect, const LTextFormat& format) {
  if (!text || !*text || length == 0) return;
  int32_t n = Units(text, length);
  // A failed save returns before anything is changed, since the changes could not be taken back.
  int32_t saved = PlatformSaveDc(hdc);
  if (!saved) return;
  // The GDI+ world translation and clip hold for the GDI text too.
  if (graphics) {
    // Only the translation, elements 4 and 5, is carried over; scaling and rotation do not reach
    // GDI text.
    const LGpMatrix& m = graphics->Transform();
    LPoint old;
    PlatformGetViewportOrg(hdc, &old);
    // The offset is added to the existing origin, not put in its place: an origin of 100 and a
    // translation of 12.8 give 112. A translation that is not finite cannot be cast and leaves the
    // origin alone.
    if (std::isfinite(m.m[4]) && std::isfinite(m.m[5]))
      PlatformSetViewportOrg(hdc, old.x + static_cast<int32_t>(m.m[4]), old.y + static_cast<int32_t>(m.m[5]), nullptr);
    LGpRectF clip = graphics->ClipBounds();
    // The origin has just moved by the translation, so the clip edges are moved back by it: with a
    // translation of 10, an edge at 30 is passed as 20 and lands at 30 from the old origin.
    // Intersecting can only shrink a clip that is already there.
    PlatformIntersectClipRect(hdc, ClampCoordinate(clip.x - static_cast<float>(m.m[4])),
                              ClampCoordinate(clip.y - static_cast<float>(m.m[5])),
                              ClampCoordinate(clip.x + clip.width - static_cast<float>(m.m[4])),
                              ClampCoordinate(clip.y + clip.height - static_cast<float>(m.m[5])));
  }
  if (gdiFont) PlatformSelectObject(hdc, gdiFont);
  PlatformSetBkMode(hdc, TRANSPARENT);
  LRect r{ClampCoordinate(rect.left), ClampCoordinate(rect.top), ClampCoordinate(rect.right),
          ClampCoordinate(rect.bottom)};
  uint32_t flags = GdiTextModeFlags(format);
  if (!(flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM))) {
    // GDI centres single lines only: place a block by its measured height.
    float w = 0, h = 0;
    MeasureTextGdi(text, -1, rect, format, &w, &h);
    int32_t height = static_cast<int32_t>(std::ceil(h));
    // With top 10, bottom 110 and a block 40 high, centring moves the top to 40 and bottom
    // alignment moves it to 70. A block higher than the box gets a top above the box: at 140 high,
    // centring gives -10.
    if (flags & DT_VCENTER) r.top = r.top + (r.bottom - r.top - height) / 2;
    else r.top = r.bottom - height;
  }
  // The copy gives PlatformDrawText a writable buffer that holds exactly n units and a terminator,
  // so the caller's constant text is never handed over.
  std::u16string copy(text, static_cast<size_t>(n));
  PlatformDrawText(hdc, copy.data(), n, &r, flags);
  PlatformRestoreDc(hdc, saved);
}

// DT_CALCRECT makes DrawText lay the text out without drawing and write the extent back into r.
// The width passed in is what wrapped text breaks at. Null text is measured as empty.
void LDrawContext::MeasureTextGdi(const char16_t* text, int32_t length, const LFloatRect& rect,
                                  const LTextFormat& format, float* width, float* height) {
  PlatformGdiObject old = gdiFont ? PlatformSelectObject(hdc, gdiFont) : 0;
  LRect r{ClampCoordinate(rect.left), ClampCoordinate(rect.top), ClampCoordinate(rect.right),
          ClampCoordinate(rect.bottom)};
  std::u16string copy(text ? text : u"", static_cast<size_t>(Units(text, length)));
  PlatformDrawText(hdc, copy.data(), static_cast<int32_t>(copy.size()), &r,
                   TextFormatToDrawTextFlags(format) | DT_CALCRECT);
  // DrawTextGdi calls this in the middle of its own work, so the font selected before must be back
  // on return.
  if (old) PlatformSelectObject(hdc, old);
  if (width) *width = static_cast<float>(r.right - r.left);
  if (height) *height = static_cast<float>(r.bottom - r.top);
}

// GDI+ paints with the brush itself. GDI text takes its colour from the device context, so that
// path turns the brush into a text colour and puts the previous one back afterwards.
void LDrawContext::DrawString(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                              const LBrushHolder& brush) {
  if (!graphics || !text) return;
  if (gdiTextMode) {
    uint32_t colour = textColour.color;
    // Only a solid brush has one colour to give; other kinds fall back to textColour. The brush's
    // alpha is lost on this path.
    if (brush.hasGpBrush && brush.gpBrush.kind == LGpBrush::kSolid) colour = ColorrefOfArgb(brush.gpBrush.argb);
    uint32_t previous = PlatformGetTextColor(hdc);
    bool changed = colour != previous;
    if (changed) PlatformSetTextColor(hdc, colour);
    DrawTextGdi(text, -1, rect, format);
    if (changed) PlatformSetTextColor(hdc, previous);
    return;
  }
  graphics->DrawString(text, -1, CurrentFont(), Box(rect), ApplyTextFormatTypographic(format), brush.gpBrush);
}

// Differs from DrawString in using the plain format instead of the typographic one, and in GDI
// text mode the device context's current text colour applies, not the brush.
void LDrawContext::DrawStringDefaultFormat(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                                           const LBrushHolder& brush) {
  if (!graphics || !text) return;
  if (gdiTextMode) {
    DrawTextGdi(text, -1, rect, format);
    return;
  }
  graphics->DrawString(text, -1, CurrentFont(), Box(rect), ApplyTextFormat(format), brush.gpBrush);
}

void LDrawContext::DrawStringInTextColor(const char16_t* text, const LFloatRect& rect, const LTextFormat& format) {
  LSolidBrush brush(textColour);
  DrawString(text, rect, format, brush);
}

void LDrawContext::DrawStringCounted(const char16_t* text, int64_t count, const LFloatRect& rect,
                                     const LTextFormat& format, const LBrushHolder& brush) {
  if (!graphics || !text) return;
  // Both text calls below take a length in UTF-16 units, so the count is converted once for the
  // two paths.
  int32_t units = static_cast<int32_t>(CountUtf16Units(text, count));
  if (gdiTextMode) {
    DrawTextGdi(text, units, rect, format);
    return;
  }
  graphics->DrawString(text, units, CurrentFont(), Box(rect), ApplyTextFormatTypographic(format), brush.gpBrush);
}

// The GDI+ box has no size, which is why wrapping and clipping are switched off: the text runs on
// from x, y. GDI would clip to an empty rectangle, so its box reaches to the right and bottom of
// paintRect.
void LDrawContext::DrawStringAt(const char16_t* text, int64_t count, float x, float y, const LBrushHolder& brush) {
  if (!graphics || !text) return;
  int32_t units = static_cast<int32_t>(CountUtf16Units(text, count));
  if (gdiTextMode) {
    DrawTextGdi(text, units, {x, y, float(paintRect.right), float(paintRect.bottom)}, LTextFormat{});
    return;
  }
  LGpStringFormat f = LGpStringFormat::Typographic();
  f.flags = (f.flags & ~kGpStringLineLimit) | kGpStringNoClip | kGpStringNoWrap | kGpStringMeasureTrailingSpaces;
  graphics->DrawString(text, units, CurrentFont(), {x, y, 0, 0}, f, brush.gpBrush);
}

void LDrawContext::DrawStringOutlined(const char16_t* text, const LFloatRect& rect, const LTextFormat&,
                                      const LBrushHolder* outline, const LBrushHolder* fill, float outlineWidth) {
  if (!graphics || !font || !text) return;
  LGpPath path;
  path.AddString(text, -1, font->family.c_str(), font->style, font->size,
                 {std::ceil(rect.left), std::ceil(rect.top)});
  if (outline && outline->hasGpBrush) {
    LGpPen pen;
    pen.brush = outline->gpBrush;
    pen.width = outlineWidth;
    graphics->DrawPath(pen, path);
  }
  // The stroke lies half inside the glyph edge. Filling afterwards covers that half, so an opaque
  // fill leaves 2 pixels visible of an outline 4 wide.
  if (fill && fill->hasGpBrush) graphics->FillPath(fill->gpBrush, path);
}

void LDrawContext::DrawStringHighlighted(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                                         const LColorAlpha* highlight) {
  if (!graphics || !text) return;
  // The same format and box serve measuring and drawing; if they differed, the highlight would not
  // sit under the glyphs.
  LGpStringFormat f = ApplyTextFormat(format);
  int32_t n = Units(text, -1);
  if (highlight) {
    std::vector<std::vector<LGpRectF>> rects;
    int32_t range[2] = {0, n};
    // One range covers the whole text, so its rectangles are in rects[0], and wrapped text can
    // give several. If measuring fails, the highlight is left out and the text is still drawn.
    if (graphics->MeasureCharacterRanges(text, n, CurrentFont(), Box(rect), f, range, 1, &rects))
      for (const LGpRectF& r : rects[0])
        graphics->FillRectangle(LGpBrush::Solid(ArgbOf(*highlight)), r.x, r.y, r.width, r.height);
  }
  graphics->DrawString(text, n, CurrentFont(), Box(rect), f, LGpBrush::Solid(ArgbOf(textColour)));
}

void LDrawContext::MeasureString(const char16_t* text, const LFloatRect& rect, const LTextFormat& format, float* width,
                                 float* height) {
  if (!graphics || !text) return;
  if (gdiTextMode) {
    MeasureTextGdi(text, -1, rect, format, width, height);
    return;
  }
  LGpStringFormat f = ApplyTextFormat(format);
  // With prefix processing off, ampersands are measured as ordinary characters, even when the
  // format would hide them or turn them into underlines.
  f.hotkeyPrefix = 0;
  LGpRectF box = graphics->MeasureString(text, -1, CurrentFont(), Box(rect), f);
  if (width) *width = box.width;
  if (height) *height = box.height;
}

void LDrawContext::MeasureStringTypographic(const char16_t* text, const LFloatRect& rect, const LTextFormat& format,
                                            float* width, float* height) {
  MeasureStringCounted(text, INT64_MAX, rect, format, width, height);
}

void LDrawContext::MeasureStringCounted(const char16_t* text, int64_t count, const LFloatRect& rect,
                                        const LTextFormat& format, float* width, float* height) {
  if (!graphics || !text) return;
  int32_t units = static_cast<int32_t>(CountUtf16Units(text, count));
  if (gdiTextMode) {
    MeasureTextGdi(text, units, rect, format, width, height);
    return;
  }
  LGpRectF box = graphics->MeasureString(text, units, CurrentFont(), Box(rect), ApplyTextFormatTypographic(format));
  if (width) *width = box.width;
  if (height) *height = box.height;
}

// Measures text that hfont cannot show completely by splitting it into runs, each measured in one
// font. Widths add up and the tallest run sets the height: runs of 20 by 16 and 15 by 19 give 35
// by 19. Unlike the other measurements, it zeroes the outputs before any check.
void LDrawContext::MeasureStringWithFallback(PlatformGdiObject hfont, const char16_t* text, int64_t count,
                                             const LFloatRect& rect, const LTextFormat& format, float* width,
                                             float* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  if (!graphics || !text) return;
  int32_t units = static_cast<int32_t>(CountUtf16Units(text, count));
  // Missing glyphs are looked up in the font selected into a device context. A separate one is
  // used, so the context's own hdc keeps its font.
  PlatformDc screen = PlatformCreateDisplayDc();
  PlatformGdiObject old = PlatformSelectObject(screen, hfont);
  if (!old || !PlatformHasMissingGlyphs(screen, text, units)) {
    // Text the font shows whole is measured in one call.
    if (old) PlatformSelectObject(screen, old);
    PlatformDeleteDc(screen);
    MeasureStringCounted(text, count, rect, format, width, height);
    return;
  }
  LLogFont logFont;
  PlatformGetLogFont(hfont, &logFont);
  LGpStringFormat f = ApplyTextFormatTypographic(format);
  float total = 0, tallest = 0;
  int32_t start = 0;
  while (start < units) {
    // A run of characters that are all shown, or all missing.
    int32_t step = (text[start] >= 0xD800 && text[start] <= 0xDBFF && start + 1 < units) ? 2 : 1;
    bool missing = PlatformHasMissingGlyphs(screen, text + start, step);
    int32_t end = start + step;
    while (end < units) {
      // A high surrogate is taken together with the unit after it, so a run never ends inside a
      // pair. As the last unit of the text it counts alone.
      int32_t s = (text[end] >= 0xD800 && text[end] <= 0xDBFF && end + 1 < units) ? 2 : 1;
      if (PlatformHasMissingGlyphs(screen, text + end, s) != missing) break;
      end += s;
    }
    LGpFont runFont = LGpFont::FromLogFont(logFont);
    if (missing) {
      // The fallback handle is owned here: its description is copied into runFont and the handle
      // is deleted in the same pass. Without a usable fallback, the run is measured in the font of
      // hfont.
      PlatformGdiObject fallback = FindFallbackFont(screen, text + start, end - start, hfont);
      LLogFont fallbackFont;
      if (fallback && PlatformGetLogFont(fallback, &fallbackFont)) runFont = LGpFont::FromLogFont(fallbackFont);
      if (fallback) PlatformDeleteObject(fallback);
    }
    // Each run is laid out from the start of the full rectangle, so line breaks do not take the
    // width of earlier runs into account.
    LGpRectF box = graphics->MeasureString(text + start, end - start, runFont, Box(rect), f);
    total += box.width;
    tallest = std::max(tallest, box.height);
    start = end;
  }
  // Puts the first font back before the device context goes, so that hfont, which belongs to the
  // caller, is not left selected.
  PlatformSelectObject(screen, old);
  PlatformDeleteDc(screen);
  if (width) *width = total;
  if (height) *height = tallest;
}

// Lays the text out in an empty box at the origin, so region and bounds are relative to the start
// of the text. Either output may be null; on false both stay untouched.
bool LDrawContext::MeasureCharacterRange(const char16_t* text, int32_t length, const LTextFormat& format, int32_t first,
                                         int32_t rangeLength, LGpRegion* region, LFloatRect* bounds) {
  if (!graphics || !font || !text) return false;
  std::vector<std::vector<LGpRectF>> rects;
  int32_t range[2] = {first, rangeLength};
  if (!graphics->MeasureCharacterRanges(text, Units(text, length), *font, {0, 0, 0, 0},
                                        ApplyTextFormatTypographic(format), range, 1, &rects))
    return false;
  // The box starts inside out, so the first rectangle replaces all four edges. Rectangles 0 to 10
  // and 10 to 15 wide then join into 0 to 15.
  LFloatRect box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  LGpPath path;
  for (const LGpRectF& r : rects[0]) {
    box = {std::min(box.left, r.x), std::min(box.top, r.y), std::max(box.right, r.x + r.width),
           std::max(box.bottom, r.y + r.height)};
    path.AddRectangle(r.x, r.y, r.width, r.height);
  }
  // Without rectangles the box would stay inside out and give a nonsensical size, so it becomes
  // all zero.
  if (rects[0].empty()) box = {};
  if (region) {
    region->steps.clear();
    region->steps.push_back({LGpCombine::Replace, std::make_shared<LGpPath>(path)});
  }
  if (bounds) *bounds = box;
  return true;
}

void LDrawContext::DrawText(const char16_t* text, float x, float y) {
  if (!graphics || !text) return;
  if (gdiTextMode) {
    DrawTextGdi(text, -1, {x, y, float(paintRect.right), float(paintRect.bottom)}, LTextFormat{});
    return;
  }
  graphics->DrawString(text, -1, CurrentFont(), {x, y, 0, 0}, LGpStringFormat{}, LGpBrush::Solid(ArgbOf(textColour)));
}

// Sets the colour twice because GDI+ text reads textColour while GDI text reads the device
// context. Both settings remain after the call, with alpha back at 255.
void LDrawContext::DrawTextInColour(uint32_t colorref, const char16_t* text, float x, float y) {
  textColour = {colorref, 255};
  PlatformSetTextColor(hdc, colorref);
  DrawText(text, x, y);
}

namespace {

// The shared format of the boxed text calls: clipped to the rectangle, with ampersands drawn as
// they are because hotkeyPrefix stays 0.
LTextFormat Boxed(int32_t horizontal, int32_t vertical, bool wrap, int32_t trimming) {
  LTextFormat f;
  f.horizontal = horizontal;
  f.vertical = vertical;
  f.wrap = wrap ? 1 : 0;
  f.trimming = trimming;
  f.clip = true;
  return f;
}

}  // namespace

// Position and size become edges here: x 10 and w 100 give a right edge of 110.
void LDrawContext::DrawTextInRect(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  DrawStringInTextColor(text, {float(x), float(y), float(x + w), float(y + h)}, Boxed(0, 0, true, 1));
}

void LDrawContext::DrawTextHCentered(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  DrawStringInTextColor(text, {float(x), float(y), float(x + w), float(y + h)}, Boxed(1, 0, true, 1));
}

void LDrawContext::DrawTextAligned(const char16_t* text, int32_t vertical, float x, float y, float w, float h) {
  DrawStringInTextColor(text, {x, y, x + w, y + h}, Boxed(1, vertical, true, 1));
}

void LDrawContext::DrawTextCentered(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  DrawStringInTextColor(text, {float(x), float(y), float(x + w), float(y + h)}, Boxed(1, 1, true, 1));
}

void LDrawContext::DrawTextEllipsis(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  DrawStringInTextColor(text, {float(x), float(y), float(x + w), float(y + h)}, Boxed(0, 0, false, 3));
}

// The range check is done in double because INT32_MAX has no exact float: it would round up to
// 2147483648 and let that value through to the cast. 12.1 gives 13, -1.5 gives -1, and NaN gives
// INT32_MIN.
int32_t RoundUpMeasure(float v) {
  double c = std::ceil(static_cast<double>(v));
  if (!std::isfinite(c) || c > INT32_MAX || c < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(c);
}

// The box is the largest finite float, so it sets no limit; in GDI text mode it is clamped to
// 32767. Null text or missing GDI+ leaves w at its initial 0, which is then the result.
int32_t LDrawContext::MeasureTextWidth(const char16_t* text) {
  float w = 0, h = 0;
  MeasureString(text, {0, 0, 3.4028235e38f, 3.4028235e38f}, LTextFormat{}, &w, &h);
  return RoundUpMeasure(w);
}

// Only the width limits the layout: lines wrap at it and the height is free to grow.
int32_t LDrawContext::MeasureTextHeight(const char16_t* text, float width) {
  float w = 0, h = 0;
  LTextFormat f;
  f.wrap = 1;
  MeasureString(text, {0, 0, width, 3.4028235e38f}, f, &w, &h);
  return RoundUpMeasure(h);
}

// The measurer.

LTextMeasurer::LTextMeasurer(const LFontSpec& spec) : LTextMeasurer(spec, true, false, false) {}

// The graphics is made from the same display device context that hdc holds, so GDI and GDI+ text
// are measured on one device. Both must be in place before the setup calls that follow.
LTextMeasurer::LTextMeasurer(const LFontSpec& spec, bool antialias, bool clearType, bool gdiText) {
  screen_ = PlatformCreateDisplayDc();
  hdc = screen_;
  graphics = LGpGraphics::FromDc(screen_);
  InitGdiplusDefaults();
  gdiTextMode = gdiText;
  SetFontSpec(spec);
  SetAntialias(antialias);
  // Greyscale in every backend: a ClearType request keeps the same hint.
  if (graphics) graphics->SetTextRenderingHint(clearType ? 5 : 4);
}

// The graphics goes first and the device context it was made from last. gdiFont is cleared because
// the base destructor still runs after this one and must not find a deleted handle.
LTextMeasurer::~LTextMeasurer() {
  ReleaseGdiplus();
  if (gdiFont) PlatformDeleteObject(gdiFont);
  gdiFont = 0;
  PlatformDeleteDc(screen_);
}

void LTextMeasurer::Measure(const char16_t* text, int64_t count, float* width, float* height) {
  if (!text || count == 0 || !*text) {
    float w = 0;
    // Calls itself once with a text that is not empty, so it cannot recurse further. The width of
    // "A" goes into a throwaway variable and only its height is passed on.
    Measure(u"A", 1, &w, height);
    if (width) *width = 0;
    return;
  }
  if (!graphics) return;
  if (gdiTextMode) {
    // 32767 is the largest edge ClampCoordinate lets through, so this is the widest box GDI text
    // can have.
    MeasureStringCounted(text, count, {0, 0, 32767, 32767}, format, width, height);
    return;
  }
  LFloatRect bounds;
  int32_t units = static_cast<int32_t>(CountUtf16Units(text, count));
  // The size comes from the joined rectangles of all units, as right minus left and bottom minus
  // top, so an offset of the first glyph does not count. A failed measurement gives 0 by 0.
  if (MeasureCharacterRange(text, units, format, 0, units, nullptr, &bounds)) {
    if (width) *width = bounds.right - bounds.left;
    if (height) *height = bounds.bottom - bounds.top;
  } else {
    if (width) *width = 0;
    if (height) *height = 0;
  }
}
