/*
 * Draws by two routes that share one context. The GDI methods call the platform directly on the
 * device context, while the floating-point shapes go through a graphics object that EnableGdiplus
 * or the image context has to create first. Many shape methods build a path and end in DrawPenPath
 * or FillGpPath, which do nothing without that object. The pen colour and style, the fonts and the
 * stacks of saved clips, transforms and states persist between calls. Text measuring and wrapping
 * depend on the font currently selected into the device context.
 */
#include "ui/draw/DrawContext.h"

#include <algorithm>
#include <cmath>

#include "frame/ImageBuffer.h"
#include "frame/ImageGraphics.h"
#include "ui/draw/FontEditing.h"

LBrushHolder::~LBrushHolder() {
  if (gdiBrush) PlatformDeleteObject(gdiBrush);
}

// Makes the colour usable by both routes: a GDI brush, which the base destructor deletes, and a
// GDI+ brush that also carries the alpha. A temporary brush in a drawing method therefore frees
// its handle when the method returns.
LSolidBrush::LSolidBrush(uint32_t colorref, uint8_t alpha) {
  gdiBrush = PlatformCreateSolidBrush(colorref);
  gpBrush = LGpBrush::Solid(ArgbOf(colorref, alpha));
  hasGpBrush = true;
}

// Elements 4 and 5 of the matrix are the horizontal and vertical offsets. The points of the path
// are changed at once, so repeated calls add up.
void LGraphicsPath::Translate(float dx, float dy) {
  LGpMatrix m;
  m.m[4] = dx;
  m.m[5] = dy;
  path.Transform(m);
}

// Turns the path about the origin, not about its own centre, so a shape lying elsewhere also
// moves. With y pointing down, a positive angle is clockwise on the screen: at 90 degrees the
// point (1, 0) goes to (0, 1).
void LGraphicsPath::Rotate(float degrees) {
  float a = degrees * 0.017453292f;
  LGpMatrix m;
  m.m[0] = std::cos(a);
  m.m[1] = std::sin(a);
  m.m[2] = -std::sin(a);
  m.m[3] = std::cos(a);
  path.Transform(m);
}

// Goes clockwise from the top edge, each corner arc being a quarter of a circle whose bounding box
// is 2r wide. With x = 0, w = 100 and r = 10 the top line runs from 10 to 90 and the next arc sits
// in a box from 80 to 100. The last arc ends where the first line began. The radius should be at
// most half the shorter side, since beyond that the edge lines run backwards.
void LGraphicsPath::AddRoundedRectangle(float x, float y, float w, float h, float r) {
  path.AddLine(x + r, y, x + w - r, y);
  path.AddArc(x + w - 2 * r, y, 2 * r, 2 * r, -90, 90);
  path.AddLine(x + w, y + r, x + w, y + h - r);
  path.AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
  path.AddLine(x + w - r, y + h, x + r, y + h);
  path.AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
  path.AddLine(x, y + h - r, x, y + r);
  path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
  lastStatus = path.lastStatus;
}

void LGraphicsPath::AddArrow(float x1, float y1, float x2, float y2) {
  float length = std::hypot(x2 - x1, y2 - y1);
  float angle = std::atan2(y2 - y1, x2 - x1);
  // The arrow is first laid out along the x axis from the origin: a shaft 8 units thick and a head
  // 8 long and 16 wide with its tip at (length, 0). The head has a fixed size, so for an arrow
  // shorter than 8 its base lies behind the starting point.
  const LGpPointF frame[7] = {{0, 4}, {0, -4}, {length - 8, -4}, {length - 8, -8},
                              {length, 0}, {length - 8, 8}, {length - 8, 4}};
  LGpPointF points[7];
  float c = std::cos(angle), s = std::sin(angle);
  // Each point is rotated by the angle and then moved to the start. From (10, 10) to (10, 40) the
  // length is 30 and the angle 90 degrees, so the tip (30, 0) becomes (0, 30) and lands on (10,
  // 40).
  for (int i = 0; i < 7; ++i)
    points[i] = {frame[i].x * c - frame[i].y * s + x1, frame[i].x * s + frame[i].y * c + y1};
  path.AddLines(points, 7);
  lastStatus = path.lastStatus;
}

// gdiFont is the context's own copy, made by SetFont or SetFontSpec, so it is deleted here. The
// device context is not released.
LDrawContext::~LDrawContext() {
  if (gdiFont) PlatformDeleteObject(gdiFont);
}

void LDrawContext::GetSize(int32_t* width, int32_t* height) const {
  if (width) *width = paintRect.right - paintRect.left + 1;
  if (height) *height = paintRect.bottom - paintRect.top + 1;
}

void LDrawContext::Attach(PlatformDc dc, const LRect& paint) {
  hdc = dc;
  paintRect = paint;
}

// GDI+ life cycle.

void LDrawContext::EnableGdiplus() {
  // The old font goes before the new graphics object is made, and InitGdiplusDefaults then builds
  // another from the device context. A device context must have been attached before this call.
  if (graphics) font.reset();
  graphics = LGpGraphics::FromDc(hdc);
  if (graphics) InitGdiplusDefaults();
}

void LDrawContext::InitGdiplusDefaults() {
  if (!graphics) return;
  LLogFont logFont;
  PlatformGdiObject current = hdc ? PlatformGetCurrentObject(hdc, kGdiObjectFont) : 0;
  // The font selected into the device context is preferred; the stock GUI font stands in when
  // there is no device context or its font can't be read.
  if (!PlatformGetLogFont(current, &logFont)) PlatformGetLogFont(PlatformGetStockObject(DEFAULT_GUI_FONT), &logFont);
  font = std::make_unique<LGpFont>(LGpFont::FromLogFont(logFont));
  graphics->SetSmoothingMode(4);
  graphics->SetTextRenderingHint(4);
  graphics->SetPageUnit(LGpUnit::Pixel);
  // New, empty stacks replace the old ones, so clips and transforms saved before this point can no
  // longer be restored.
  savedClips = std::make_unique<LSaveStacks>();
}

// Drops the saved states along with the graphics object, because they can be restored only on the
// object that produced them.
void LDrawContext::ReleaseGdiplus() {
  font.reset();
  graphics.reset();
  savedClips.reset();
  savedStates.clear();
}

// State.

void LDrawContext::SetFontSpec(const LFontSpec& spec) {
  // In GDI text mode both fonts are made, so the two routes follow the same specification. An
  // empty face name falls back to a generic sans-serif family in the GDI+ font.
  if (gdiTextMode) CreateFontFromSpec(&gdiFont, spec);
  auto made = std::make_unique<LGpFont>();
  made->family = spec.faceName[0] ? std::u16string(spec.faceName) : std::u16string(u"sans-serif");
  made->style = static_cast<int32_t>(spec.style);
  switch (spec.sizeUnit) {
    case kFontUnitPoint: made->unit = LGpUnit::Point; made->size = spec.size; break;
    case kFontUnitPixel: made->unit = LGpUnit::Pixel; made->size = spec.size; break;
    case kFontUnitMillimetre: made->unit = LGpUnit::Millimeter; made->size = spec.size; break;
    case kFontUnitWorld: made->unit = LGpUnit::World; made->size = spec.size; break;
    default: made->unit = LGpUnit::Point; made->size = 8; break;  // an unknown unit gives 8 points
  }
  font = std::move(made);
}

// Never takes ownership of the handle passed in. GDI text mode builds its own font from the
// description and returns without touching the GDI+ font; otherwise only the GDI+ font is
// replaced.
void LDrawContext::SetFont(PlatformGdiObject hfont) {
  LLogFont logFont;
  if (gdiTextMode) {
    if (PlatformGetLogFont(hfont, &logFont)) {
      PlatformGdiObject made = PlatformCreateFontIndirect(logFont);
      // The old font is deleted only once the description has been read, so a handle that can't be
      // read leaves the current font in place.
      if (gdiFont) PlatformDeleteObject(gdiFont);
      gdiFont = made;
    }
    return;
  }
  if (!graphics || !hfont) return;
  // A handle that can't be described falls back to the font of the device context; if that fails
  // as well, the previous font stays.
  if (!PlatformGetLogFont(hfont, &logFont) &&
      !PlatformGetLogFont(PlatformGetCurrentObject(hdc, kGdiObjectFont), &logFont))
    return;
  font = std::make_unique<LGpFont>(LGpFont::FromLogFont(logFont));
}

void LDrawContext::SetPenFromGdiPen(PlatformGdiObject pen) {
  LLogPen p;
  if (!PlatformGetLogPen(pen, &p)) return;
  // A null pen gets alpha 0, so later strokes with it are still issued but leave no mark.
  penColour = {p.color, static_cast<uint8_t>(p.style == PS_NULL ? 0 : 255)};
  penStyle.width = static_cast<float>(p.width);
  switch (p.style) {
    case PS_DASH: penStyle.dashStyle = 1; break;
    case PS_DOT: penStyle.dashStyle = 2; break;
    case PS_DASHDOT: penStyle.dashStyle = 3; break;
    case PS_DASHDOTDOT: penStyle.dashStyle = 4; break;
    // Style 5 takes its pattern from penStyle.dashArray, which this method does not fill. With an
    // empty array ApplyPenStyle turns it into a solid line.
    case PS_USERSTYLE: penStyle.dashStyle = 5; break;
    default: penStyle.dashStyle = 0; break;  // solid, and the styles without dashes
  }
}

void LDrawContext::SetAntialias(bool on) {
  if (!graphics) return;
  graphics->SetSmoothingMode(on ? 4 : 3);
  graphics->SetTextRenderingHint(on ? 4 : 1);
}

void LDrawContext::SaveState() {
  if (graphics) savedStates.push_back(graphics->Save());
}

void LDrawContext::RestoreState() {
  // An extra restore without a matching save is ignored. States come back in reverse order of
  // saving.
  if (!graphics || savedStates.empty()) return;
  graphics->Restore(savedStates.back());
  savedStates.pop_back();
}

void LDrawContext::SaveClip() {
  if (!graphics || !savedClips) return;
  LGpRegion region;
  graphics->GetClip(&region);
  savedClips->clips.push_back(region);
}

void LDrawContext::RestoreClip() {
  if (!graphics || !savedClips || savedClips->clips.empty()) return;
  // Replace is needed here: intersecting with the current clip could only make it smaller and
  // never bring back the area cut away since the save.
  graphics->SetClipRegion(savedClips->clips.back(), LGpCombine::Replace);
  savedClips->clips.pop_back();
}

void LDrawContext::SaveTransform() {
  if (graphics && savedClips) savedClips->transforms.push_back(graphics->Transform());
}

void LDrawContext::RestoreTransform() {
  if (!graphics || !savedClips || savedClips->transforms.empty()) return;
  graphics->SetTransform(savedClips->transforms.back());
  savedClips->transforms.pop_back();
}

// Intersecting means that successive clips only narrow the drawing area; a caller that needs the
// wider area again saves the clip first and restores it afterwards.
void LDrawContext::SetClipPath(const LGraphicsPath& path) {
  if (graphics) graphics->SetClipPath(path.path, LGpCombine::Intersect);
}

void LDrawContext::ExcludeClipPath(const LGraphicsPath& path) {
  if (graphics) graphics->SetClipPath(path.path, LGpCombine::Exclude);
}

void LDrawContext::SetClipRect(const LFloatRect& r) {
  // The rectangle is held as edges but the graphics object wants an origin and a size, hence the
  // subtractions.
  if (graphics) graphics->SetClipRect({r.left, r.top, r.right - r.left, r.bottom - r.top}, LGpCombine::Intersect);
}

void LDrawContext::SetTransform(const LGpMatrix& m) {
  if (graphics) graphics->SetTransform(m);
}

LGpMatrix LDrawContext::GetTransform() const { return graphics ? graphics->Transform() : LGpMatrix{}; }

void LDrawContext::MultiplyTransform(const LGpMatrix& m) {
  if (graphics) graphics->MultiplyTransform(m);
}

void LDrawContext::Clear(uint32_t colorref) {
  if (graphics) graphics->Clear(ArgbOf(colorref));
}

// GDI operations.

void LDrawContext::FillClientRect(uint32_t colorref) {
  LSolidBrush brush(colorref);
  PlatformFillRect(hdc, paintRect, brush.gdiBrush);
}

void LDrawContext::FillRectGdi(uint32_t colorref, int32_t x, int32_t y, int32_t w, int32_t h) {
  LSolidBrush brush(colorref);
  PlatformFillRect(hdc, {x, y, x + w, y + h}, brush.gdiBrush);
}

namespace {

// Gradient vertices use 16 bits per channel with the 8-bit value in the high byte. A colorref
// keeps red lowest, so 0x00204080 gives red 0x8000, green 0x4000 and blue 0x2000. Green already
// lies in the high byte and needs no shift.
LTriVertex Vertex(int32_t x, int32_t y, uint32_t colorref) {
  return {x, y, static_cast<uint16_t>((colorref & 0xFF) << 8), static_cast<uint16_t>(colorref & 0xFF00),
          static_cast<uint16_t>((colorref >> 16 & 0xFF) << 8), 0};
}

}  // namespace

void LDrawContext::GradientFillV(uint32_t top, uint32_t bottom, int32_t x, int32_t y, int32_t w, int32_t h) {
  GradientFillRect(false, top, bottom, {x, y, x + w, y + h});
}

void LDrawContext::GradientFillRect(bool horizontal, uint32_t a, uint32_t b, const LRect& rect) {
  // Two opposite corners describe the whole rectangle, and the mode decides along which axis the
  // colours blend: left to right or top to bottom.
  LTriVertex v[2] = {Vertex(rect.left, rect.top, a), Vertex(rect.right, rect.bottom, b)};
  uint32_t pair[2] = {0, 1};
  PlatformGradientFill(hdc, v, 2, pair, 1, horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

void LDrawContext::FrameRectGdi(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // The first corner is repeated to close the outline. The pen selected into the device context
  // draws it, and the inside stays untouched.
  LPoint points[5] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  PlatformPolyline(hdc, points, 5);
}

namespace {

// A negative length means the text ends at its zero; otherwise exactly that many characters are
// taken. The call works on a writable copy, so the caller's text can't be altered. With
// DT_CALCRECT the result comes back through rect and nothing is drawn.
int32_t DrawTextOnDc(PlatformDc dc, const char16_t* text, int32_t length, LRect* rect, uint32_t flags) {
  if (!text) return 0;
  std::u16string copy = length < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(length));
  return PlatformDrawText(dc, copy.data(), static_cast<int32_t>(copy.size()), rect, flags);
}

bool DcFontItalic(PlatformDc dc) {
  LLogFont f;
  return PlatformGetLogFont(PlatformGetCurrentObject(dc, kGdiObjectFont), &f) && f.italic;
}

}  // namespace

void LDrawContext::DrawTextBoxGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  LRect r{x, y, x + w, y + h};
  DrawTextOnDc(hdc, text, -1, &r, DT_NOPREFIX | DT_WORDBREAK);
}

void LDrawContext::DrawTextCenteredGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  LRect r{x, y, x + w, y + h};
  DrawTextOnDc(hdc, text, -1, &r, DT_NOPREFIX | DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
}

int32_t LDrawContext::MeasureTextWidthGdi(const char16_t* text) {
  LRect r{0, 0, 32767, 32767};
  DrawTextOnDc(hdc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX);
  // Slanted letters lean past the measured box, so an italic font adds a sixth of the height,
  // rounded up. A text 100 wide and 16 high gives 100 + 21 / 6 = 103.
  return r.right + (DcFontItalic(hdc) ? (r.bottom + 5) / 6 : 0);
}

// Word breaking keeps the result within the width unless a single word is too long, in which case
// DrawText widens the rectangle. A result above the width is how the methods below recognise a
// word that has to be split; the italic allowance can also push it over.
int32_t LDrawContext::MeasureWrappedWidthGdi(const char16_t* text, int32_t width) {
  LRect r{0, 0, width, 32767};
  DrawTextOnDc(hdc, text, -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
  return r.right + (DcFontItalic(hdc) ? (r.bottom + 5) / 6 : 0);
}

// Finds the longest prefix that fits by halving the range. If 5 of 8 characters fit, it tries 4
// (fits), 6 (too wide) and 5 (fits), and stops with hi at 5. The search relies on a longer prefix
// never being narrower than a shorter one.
int32_t LDrawContext::FitTextPrefix(std::u16string* out, const char16_t* text, int32_t width) {
  std::u16string all = text ? text : u"";
  if (out) out->clear();
  if (all.empty()) return 0;
  int32_t lo = 1, hi = static_cast<int32_t>(all.size());
  while (hi >= lo) {
    int32_t mid = (lo + hi) / 2;
    if (MeasureWrappedWidthGdi(all.substr(0, static_cast<size_t>(mid)).c_str(), width) > width) hi = mid - 1;
    else lo = mid + 1;
  }
  // At least one character is returned even if it is wider than the space, because BrokenText
  // removes that many on each round and would otherwise never finish.
  int32_t n = std::max(hi, 1);
  if (out) *out = all.substr(0, static_cast<size_t>(n));
  return n;
}

namespace {

// The text broken into pieces that fit, joined by single spaces.
std::u16string BrokenText(LDrawContext& dc, const char16_t* text, int32_t width) {
  std::u16string rest = text ? text : u"", out;
  while (!rest.empty()) {
    std::u16string piece;
    int32_t n = dc.FitTextPrefix(&piece, rest.c_str(), width);
    // DrawText breaks lines at spaces, so the added space lets an overlong word continue on the
    // next line.
    if (!out.empty()) out += u" ";
    out += piece;
    rest.erase(0, static_cast<size_t>(n));
  }
  return out;
}

}  // namespace

// Makes the same choice between whole and broken text as DrawTextWrappedGdi, so the height agrees
// with what is drawn at that width. Change the two together.
int32_t LDrawContext::MeasureWrappedTextHeight(const char16_t* text, int32_t width) {
  std::u16string measured = MeasureWrappedWidthGdi(text, width) <= width ? std::u16string(text ? text : u"")
                                                                          : BrokenText(*this, text, width);
  LRect r{0, 0, width, 32768};
  DrawTextOnDc(hdc, measured.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
  return r.bottom - r.top;
}

void LDrawContext::DrawTextWrappedGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  std::u16string shown = MeasureWrappedWidthGdi(text, w) <= w ? std::u16string(text ? text : u"")
                                                               : BrokenText(*this, text, w);
  if (shown.empty()) return;
  LRect r{x, y, x + w, y + h};
  DrawTextOnDc(hdc, shown.c_str(), -1, &r, DT_NOPREFIX | DT_WORDBREAK);
}

namespace {

// Runs the copy with the bitmap selected into a memory DC of its own.
template <typename Copy>
void WithBitmapDc(PlatformDc target, PlatformGdiObject bitmap, Copy copy) {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap, &facts)) return;
  PlatformDc memory = PlatformCreateCompatibleDc(target);
  PlatformGdiObject old = PlatformSelectObject(memory, bitmap);
  // A bitmap can be selected into only one memory device context at a time. If selecting fails,
  // the copy is skipped but the temporary context is still deleted.
  if (old) {
    copy(memory, facts);
    // The bitmap has to be released from the memory context before that context goes away, so the
    // caller can use or delete it afterwards.
    PlatformSelectObject(memory, old);
  }
  PlatformDeleteDc(memory);
}

}  // namespace

void LDrawContext::StretchBitmap(PlatformGdiObject bitmap, int32_t x, int32_t y, int32_t w, int32_t h) {
  WithBitmapDc(hdc, bitmap, [&](PlatformDc memory, const LBitmapFacts& facts) {
    // HALFTONE averages source pixels when shrinking instead of dropping rows and columns. The
    // mode stays set on the target after the call.
    PlatformSetStretchBltMode(hdc, HALFTONE);
    PlatformStretchBlt(hdc, x, y, w, h, memory, 0, 0, facts.width, facts.height, SRCCOPY);
  });
}

void LDrawContext::AlphaBlendBitmap(PlatformGdiObject bitmap, int32_t x, int32_t y, int32_t w, int32_t h,
                                    uint8_t alpha) {
  WithBitmapDc(hdc, bitmap, [&](PlatformDc memory, const LBitmapFacts& facts) {
    // The constant alpha is applied on top of the alpha of each pixel, and AC_SRC_ALPHA expects
    // colours already multiplied by their alpha.
    PlatformAlphaBlend(hdc, x, y, w, h, memory, 0, 0, facts.width, facts.height,
                       {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA});
  });
}

// GDI+ shapes.

void LDrawContext::FillGpPath(const LGpPath& path, const LGpBrush& brush) {
  if (graphics) graphics->FillPath(brush, path);
}

// Common end of the outline methods. Without a style the pen keeps its default caps, joins and
// dashes, and only the brush and width are set.
void LDrawContext::DrawPenPath(const LGpPath& path, const LGpBrush& brush, float width, const LPenStyle* style) {
  if (!graphics) return;
  LGpPen pen;
  pen.brush = brush;
  pen.width = width;
  if (style) ApplyPenStyle(pen, *style);
  graphics->DrawPath(pen, path);
}

void LDrawContext::FillRectangle(uint32_t colorref, float x, float y, float w, float h) {
  if (graphics) graphics->FillRectangle(LGpBrush::Solid(ArgbOf(colorref)), x, y, w, h);
}

void LDrawContext::FillRectInt(uint32_t colorref, int32_t x, int32_t y, int32_t w, int32_t h) {
  FillRectangle(colorref, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void LDrawContext::FillRectangleWith(float x, float y, float w, float h, const LBrushHolder& brush) {
  if (graphics && brush.hasGpBrush) graphics->FillRectangle(brush.gpBrush, x, y, w, h);
}

void LDrawContext::FillTriangle(const LBrushHolder& brush, float x1, float y1, float x2, float y2, float x3,
                                float y3) {
  LGpPath path;
  path.AddLine(x1, y1, x2, y2);
  path.AddLine(x2, y2, x3, y3);
  path.CloseFigure();
  FillGpPath(path, brush.gpBrush);
}

void LDrawContext::FillPolygon(const LBrushHolder& brush, const LPoint* points, int32_t count) {
  std::vector<LGpPointF> f;
  for (int32_t i = 0; points && i < count; ++i)
    f.push_back({static_cast<float>(points[i].x), static_cast<float>(points[i].y)});
  FillPolygonF(brush, f.data(), count);
}

void LDrawContext::FillPolygonF(const LBrushHolder& brush, const LGpPointF* points, int32_t count) {
  // Fewer than two points give no line to close, so nothing is drawn.
  if (!graphics || !points || count < 2) return;
  LGpPath path;
  path.AddLines(points, count);
  path.CloseFigure();
  FillGpPath(path, brush.gpBrush);
}

void LDrawContext::DrawPolygon(const LBrushHolder& brush, const LGpPointF* points, int32_t count) {
  if (!graphics || !points || count < 2) return;
  LGpPath path;
  path.AddLines(points, count);
  path.CloseFigure();
  DrawPenPath(path, brush.gpBrush, 1, nullptr);
}

void LDrawContext::GradientFillRectGp(uint32_t top, uint32_t bottom, int32_t x, int32_t y, int32_t w, int32_t h) {
  GradientFillFloatRect(top, bottom, {float(x), float(y), float(x + w), float(y + h)});
}

void LDrawContext::GradientFillFloatRect(uint32_t top, uint32_t bottom, const LFloatRect& r) {
  if (!graphics) return;
  // Both ends of the gradient share the same x, which makes the blend purely vertical and
  // stretches it over the full height of the rectangle.
  LGpBrush brush = LGpBrush::Linear({r.left, r.top}, {r.left, r.bottom}, ArgbOf(top), ArgbOf(bottom));
  graphics->FillRectangle(brush, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void LDrawContext::FrameRectangleWith(const LBrushHolder& brush, float x, float y, float w, float h) {
  if (!graphics) return;
  LGpPath path;
  path.AddRectangle(x, y, w, h);
  DrawPenPath(path, brush.gpBrush, 1, nullptr);
}

void LDrawContext::FrameRectangleBlack(float x, float y, float w, float h) {
  LSolidBrush black(0);
  FrameRectangleWith(black, x, y, w, h);
}

void LDrawContext::DrawLine(float x1, float y1, float x2, float y2) {
  if (!graphics) return;
  LGpPath path;
  path.AddLine(x1, y1, x2, y2);
  // Uses the remembered pen colour and style, so an earlier SetPenFromGdiPen decides the look.
  // DrawPolyline and DrawRectangle do the same, while the methods ending in With or Colour ignore
  // that pen.
  DrawPenPath(path, LGpBrush::Solid(ArgbOf(penColour)), penStyle.width, &penStyle);
}

void LDrawContext::DrawPolyline(const LPoint* points, int32_t count) {
  if (!graphics || !points || count < 2) return;
  LGpPath path;
  for (int32_t i = 0; i < count; ++i) {
    LGpPointF p{static_cast<float>(points[i].x), static_cast<float>(points[i].y)};
    path.AddLines(&p, 1);
  }
  DrawPenPath(path, LGpBrush::Solid(ArgbOf(penColour)), penStyle.width, &penStyle);
}

void LDrawContext::DrawRectangle(float x1, float y1, float x2, float y2) {
  if (!graphics) return;
  LGpPath path;
  // The arguments are two corners, whereas the path takes an origin and a size.
  path.AddRectangle(x1, y1, x2 - x1, y2 - y1);
  DrawPenPath(path, LGpBrush::Solid(ArgbOf(penColour)), penStyle.width, &penStyle);
}

void LDrawContext::DrawLineWith(float x1, float y1, float x2, float y2, const LBrushHolder& brush, float width,
                                const LPenStyle* style) {
  if (!graphics) return;
  LGpPath path;
  path.AddLine(x1, y1, x2, y2);
  DrawPenPath(path, brush.gpBrush, width, style);
}

void LDrawContext::DrawRectangleWith(float x, float y, float w, float h, const LBrushHolder& brush, float width,
                                     const LPenStyle* style) {
  if (!graphics) return;
  LGpPath path;
  path.AddRectangle(x, y, w, h);
  DrawPenPath(path, brush.gpBrush, width, style);
}

void LDrawContext::DrawEllipseWith(float x, float y, float w, float h, const LBrushHolder& brush, float width) {
  if (!graphics) return;
  LGpPath path;
  path.AddEllipse(x, y, w, h);
  DrawPenPath(path, brush.gpBrush, width, nullptr);
}

void LDrawContext::DrawLineColour(uint32_t colorref, float x1, float y1, float x2, float y2, float width) {
  LSolidBrush brush(colorref);
  DrawLineWith(x1, y1, x2, y2, brush, width);
}

void LDrawContext::DrawRectangleColour(uint32_t colorref, float x, float y, float w, float h, float width) {
  LSolidBrush brush(colorref);
  DrawRectangleWith(x, y, w, h, brush, width);
}

void LDrawContext::DrawEllipse(uint32_t colorref, float x1, float y1, float x2, float y2) {
  LSolidBrush brush(colorref);
  // The corners may come in any order: (10, 8) and (4, 2) give an origin of (4, 2) and a size of 6
  // by 6.
  DrawEllipseWith(std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1), brush, 1);
}

void LDrawContext::FillEllipse(uint32_t colorref, float x1, float y1, float x2, float y2) {
  if (graphics)
    graphics->FillEllipse(LGpBrush::Solid(ArgbOf(colorref)), std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1),
                          std::fabs(y2 - y1));
}

// The marker has its top left corner at the given point and is not centred on it.
void LDrawContext::FillMarker(uint32_t colorref, float x, float y) { FillRectangle(colorref, x, y, 6, 6); }

void LDrawContext::DrawPath(uint32_t colorref, const LGraphicsPath& path, float width, const LPenStyle* style) {
  DrawPenPath(path.path, LGpBrush::Solid(ArgbOf(colorref)), width, style);
}

void LDrawContext::DrawPathWith(const LBrushHolder& brush, const LGraphicsPath& path, float width,
                                const LPenStyle* style) {
  DrawPenPath(path.path, brush.gpBrush, width, style);
}

void LDrawContext::FillPath(uint32_t colorref, const LGraphicsPath& path) {
  FillGpPath(path.path, LGpBrush::Solid(ArgbOf(colorref)));
}

void LDrawContext::FillArrow(uint32_t colorref, float x1, float y1, float x2, float y2) {
  if (!graphics) return;
  LGraphicsPath arrow;
  arrow.AddArrow(x1, y1, x2, y2);
  FillPath(colorref, arrow);
}

void LDrawContext::DrawArc(float x, float y, float w, float h, float start, float sweep, const LBrushHolder& brush,
                           float width) {
  if (!graphics) return;
  LGpPath path;
  path.AddArc(x, y, w, h, start, sweep);
  if (path.lastStatus != kGpOk) {
    // The path is local, so its error is copied to the graphics object, where a caller can still
    // read it after the call.
    graphics->lastStatus = path.lastStatus;
    return;
  }
  DrawPenPath(path, brush.gpBrush, width, nullptr);
}

void LDrawContext::FillRoundedRectangle(uint32_t colorref, float x, float y, float w, float h, float radius) {
  if (!graphics) return;
  LGraphicsPath path;
  path.AddRoundedRectangle(x, y, w, h, radius);
  FillPath(colorref, path);
}

// Fills the whole area with the background, then paints every second cell over it. The phase
// shifts the pattern under a fixed area, so cells at the border may be cut. With both phases at
// zero the top left cell has the cell colour.
void LDrawContext::FillCheckerboard(int32_t x0, int32_t y0, int32_t w, int32_t h, int32_t cell, uint32_t background,
                                    uint32_t cellColour, int32_t phaseX, int32_t phaseY) {
  if (!graphics || w <= 0 || h <= 0) return;
  // Callers pass a fraction of a control's size: tiny controls give cells
  // below one pixel, which count as one.
  int64_t c = std::max(cell, 1);
  int64_t px = phaseX, py = phaseY;
  // A negative phase is raised by whole pairs of cells, which makes it positive without swapping
  // the colours. With c = 4, -3 becomes -3 + 8 = 5 and -20 becomes -20 + 24 = 4.
  if (px < 0) px += (1 - px / (2 * c)) * 2 * c;
  if (py < 0) py += (1 - py / (2 * c)) * 2 * c;
  FillRectangle(background, static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(w),
                static_cast<float>(h));
  // The phase splits into whole cells skipped and pixels cut from the first cell. For c = 4, phase
  // 5 and width 10 that is one cell and one pixel, and (1 + 10) / 4 + 1 = 3 columns with widths 3,
  // 4 and 3.
  int64_t qx = px / c, rx = std::llabs(px % c), qy = py / c, ry = std::llabs(py % c);
  int64_t columns = (rx + w) / c + 1, rows = (ry + h) / c + 1;
  // Skipping an odd number of cells along just one axis swaps the colours; along both axes the two
  // swaps cancel out.
  int64_t parity = ((qx & 1) != (qy & 1)) ? 1 : 0;
  // Cell k of a row or column: its start and length, the first cell cut by
  // the phase and the last by the edge.
  auto span = [c](int64_t k, int64_t rest, int64_t origin, int64_t extent, int64_t* start, int64_t* length) {
    *start = k * c - rest + origin;
    *length = c;
    if (k == 0 && rest) {
      *start = origin;
      *length = c - rest;
    }
    *length = std::min(*length, origin + extent - *start);
    // The count of cells is one too high when the area ends exactly on a cell border. That last
    // cell has length 0 and is left out here.
    return *length > 0;
  };
  // Parity flips in the loop header so that it also changes after a row that is skipped.
  for (int64_t i = 0; i < rows; ++i, parity ^= 1) {
    int64_t top, height;
    if (!span(i, ry, y0, h, &top, &height)) continue;
    for (int64_t j = 0; j < columns; ++j) {
      int64_t left, width;
      if ((j & 1) != parity || !span(j, rx, x0, w, &left, &width)) continue;
      FillRectangle(cellColour, static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                    static_cast<float>(height));
    }
  }
}

// Images.

void LDrawContext::DrawImageScaled(const LGpImage& image, float x, float y, float w, float h, float alpha,
                                   int32_t quality) {
  if (!graphics) return;
  // A quality outside 0 to 4 is replaced by 1. The mode stays set on the graphics object for later
  // images.
  graphics->SetInterpolationMode(quality >= 0 && quality <= 4 ? quality : 1);
  graphics->DrawImage(image, {x, y, w, h}, {0, 0, float(image.Width()), float(image.Height())}, alpha);
}

void LDrawContext::DrawBitmap(PlatformGdiObject bitmap, float x, float y, float w, float h, float alpha,
                              int32_t quality) {
  if (!graphics) return;
  LGpImage image;
  // A bitmap that can't be turned into an image draws nothing, and no error is reported to the
  // caller.
  if (image.FromBitmap(bitmap)) DrawImageScaled(image, x, y, w, h, alpha, quality);
}

void LDrawContext::DrawBitmapAt(PlatformGdiObject bitmap, int32_t x, int32_t y) {
  LBitmapFacts facts;
  if (graphics && PlatformGetBitmapFacts(bitmap, &facts))
    DrawBitmap(bitmap, float(x), float(y), float(facts.width), float(facts.height), 1.0f, 1);
}

void LDrawContext::DrawBitmapScaled(PlatformGdiObject bitmap, float x, float y, float w, float h) {
  DrawBitmap(bitmap, x, y, w, h, 1.0f, 1);
}

// Describes the buffer's own memory to GDI+ by size, stride and format, without converting pixels
// first. Formats missing from the switch return before anything is drawn.
void LDrawContext::DrawImageBuffer(LImageBuffer& buffer, float x, float y, float w, float h, float alpha,
                                   int32_t quality) {
  if (!graphics || !buffer.IsValid()) return;
  LGpPixelFormat format;
  switch (buffer.format) {
    case kPixelBgra32: format = LGpPixelFormat::Argb32; break;
    case kPixelBgr24: format = LGpPixelFormat::Rgb24; break;
    case kPixelRgb565: format = LGpPixelFormat::Rgb565; break;
    case kPixelArgb1555: format = LGpPixelFormat::Argb1555; break;
    case kPixelRgb555: format = LGpPixelFormat::Rgb555; break;
    case kPixelBgrx32: format = LGpPixelFormat::Rgb32; break;  // opaque 32-bit: drawn as it lies
    default: return;  // planar and other formats have no GDI+ form
  }
  // The pixels must be in CPU memory before GetBits is read, so this step has to come before the
  // image is made.
  if (!buffer.EnsureCpuMemory()) return;
  LGpImage image;
  if (image.FromMemory(buffer.GetBits(), buffer.width, buffer.height, static_cast<int64_t>(buffer.stride0), format))
    DrawImageScaled(image, x, y, w, h, alpha, quality);
}

void LDrawContext::DrawImageBufferAt(LImageBuffer& buffer, float x, float y) {
  DrawImageBuffer(buffer, x, y, float(buffer.width), float(buffer.height), 1.0f, 1);
}

void LDrawContext::BlitBitmap(PlatformGdiObject bitmap, int32_t x, int32_t y) {
  WithBitmapDc(hdc, bitmap, [&](PlatformDc memory, const LBitmapFacts& facts) {
    PlatformBitBlt(hdc, x, y, facts.width, facts.height, memory, 0, 0, SRCCOPY);
  });
}

void LDrawContext::BlitImageBuffer(LImageBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                   int32_t sy) {
  if (!buffer.IsValid()) return;
  // An opaque copy through a 32-bit bitmap made for this one copy.
  LImageBuffer rows;
  // Converting to one 32-bit layout first lets a single copy loop below serve each source format
  // that ConvertFrom accepts.
  rows.Allocate(LImageFormat(kPixelBgra32, buffer.width, buffer.height));
  if (!rows.IsValid() || !rows.ConvertFrom(buffer)) return;
  uint8_t* bits = nullptr;
  // The negative height asks for a top-down bitmap, so row 0 is the top row in both the source and
  // the bitmap.
  PlatformGdiObject bitmap = PlatformCreateDibSection(buffer.width, -buffer.height, &bits);
  LBitmapFacts facts;
  if (!bitmap || !PlatformGetBitmapFacts(bitmap, &facts)) return;
  for (int32_t row = 0; row < buffer.height; ++row) {
    // The two strides are kept apart because the rows of the buffer and of the bitmap may be
    // padded differently.
    const uint8_t* in = rows.GetBits() + rows.stride0 * row;
    uint32_t* out = reinterpret_cast<uint32_t*>(facts.bits + facts.stride * row);
    // Source bytes lie as blue, green, red, alpha. The alpha is replaced by 0xFF, so bytes 10 20
    // 30 40 in hex become 0xFF302010.
    for (int32_t col = 0; col < buffer.width; ++col)
      out[col] = 0xFF000000u | uint32_t{in[4 * col + 2]} << 16 | uint32_t{in[4 * col + 1]} << 8 | in[4 * col];
  }
  WithBitmapDc(hdc, bitmap, [&](PlatformDc memory, const LBitmapFacts&) {
    // The copied size is capped at the size of the buffer; larger requests are not stretched.
    PlatformBitBlt(hdc, x, y, std::min(w, buffer.width), std::min(h, buffer.height), memory, sx, sy, SRCCOPY);
  });
  PlatformDeleteObject(bitmap);
}

void LDrawContext::DrawIcon(PlatformGdiObject icon, float x, float y, float w, float h) {
  if (!graphics) return;
  // Goes through the device context even though graphics is required, so the transform of the
  // graphics object is not applied here. Fractions are cut towards zero: 7.9 becomes 7.
  PlatformDrawIconEx(hdc, static_cast<int32_t>(x), static_cast<int32_t>(y), icon, static_cast<int32_t>(w),
                     static_cast<int32_t>(h));
}

// Pens.

void ApplyPenStyle(LGpPen& pen, const LPenStyle& s) {
  auto cap = [](int32_t v) { return v >= 0 && v <= 3 ? v : 0; };
  pen.startCap = cap(s.startCap);
  pen.endCap = cap(s.endCap);
  // Dash caps are numbered differently in the style and in the pen: 1 maps to 2, 2 maps to 3, and
  // other values to 0.
  pen.dashCap = s.dashCap == 1 ? 2 : s.dashCap == 2 ? 3 : 0;
  pen.lineJoin = s.lineJoin >= 0 && s.lineJoin <= 3 ? s.lineJoin : 0;
  pen.dashStyle = s.dashStyle >= 0 && s.dashStyle <= 5 ? s.dashStyle : 0;
  pen.miterLimit = s.miterLimit;
  pen.dashOffset = s.dashOffset;
  if (pen.dashStyle == 5) {
    // A custom dash style needs a pattern; without one the pen becomes solid.
    if (!s.dashArray.empty()) pen.dashPattern = s.dashArray;
    else pen.dashStyle = 0;
  }
}

void ApplyPenStyleNoOffset(LGpPen& pen, const LPenStyle& s) {
  // ApplyPenStyle overwrites the offset, so the pen's own value is kept aside and put back. The
  // dashes then keep the position they had before the call.
  float offset = pen.dashOffset;
  ApplyPenStyle(pen, s);
  pen.dashOffset = offset;
}

// The image context.

struct LImageDrawContext::Binding {
  explicit Binding(LImageBuffer& b) : image(b) {}
  LImageGraphics image;
};

// Opens the buffer for drawing and builds the graphics object on its surface. If either step
// fails, graphics stays empty and the shape methods that test it do nothing. The buffer is held
// through the binding and must outlive this context.
LImageDrawContext::LImageDrawContext(LImageBuffer& buffer) : binding_(std::make_unique<Binding>(buffer)) {
  binding_->image.Open();
  LDrawingSurface* surface = binding_->image.Surface();
  if (!surface) return;
  graphics = LGpGraphics::FromSurface(surface->CairoSurface());
  if (!graphics) return;
  InitGdiplusDefaults();
  paintRect = {0, 0, buffer.width, buffer.height};
}

LImageDrawContext::~LImageDrawContext() {
  // The graphics object draws on the surface owned by the binding, so it has to go before Close.
  // Leaving it to the base destructor would be too late, since that runs after the binding is
  // destroyed.
  ReleaseGdiplus();
  binding_->image.Close();
}

void LImageDrawContext::GetSize(int32_t* width, int32_t* height) const { LDrawContext::GetSize(width, height); }
