/*
 * Draws through two routes: the `graphics` object for transforms, gradients, paths and clearing,
 * and the GDI device context for text, image blits, pen frames and theme parts. Members that need
 * `graphics` test it first and do nothing without it. Matrices arrive as 16 floats and are cut
 * down to six values before `graphics` or a path sees them. Colours go through ArgbOf on the
 * `graphics` side, while the GDI calls take them as they come.
 */
#include <algorithm>

#include "frame/ImageBuffer.h"
#include "platform/Dialog.h"
#include "platform/Window.h"
#include "ui/ThemeApi.h"
#include "ui/draw/DrawContext.h"

namespace {

// The 2-D affine part of a row-major 4 x 4 matrix.
LGpMatrix AffineOf(const float* m) {
  // Points are row vectors, so x' = m[0] * x + m[4] * y + m[12], and a shift by (5, 7) sits in
  // m[12] and m[13]. The z and w entries are dropped.
  LGpMatrix out;
  out.m[0] = m[0];
  out.m[1] = m[1];
  out.m[2] = m[4];
  out.m[3] = m[5];
  out.m[4] = m[12];
  out.m[5] = m[13];
  return out;
}

// All three bytes are equal, so the grey is the same whichever end red is stored at.
constexpr uint32_t kNoParentColour = 0x808080;

// Entry points of the theme library as the theme binding holds them.
using LDrawBackgroundProc = int32_t (*)(LThemeHandle, PlatformDc, int32_t part, int32_t state, const LRect*,
                                        const LRect* clip);
using LPartlyTransparentProc = int32_t (*)(LThemeHandle, int32_t part, int32_t state);
using LParentBackgroundProc = int32_t (*)(PlatformWindow, PlatformDc, const LRect*);
using LThemeColorProc = int32_t (*)(LThemeHandle, int32_t part, int32_t state, int32_t property, uint32_t* colour);
constexpr int32_t kTextColorProperty = 3803;

}  // namespace

void LGraphicsPath::CopyFrom(const LGraphicsPath& other) {
  path = other.path;
  lastStatus = other.lastStatus;
}

void LGraphicsPath::AddEllipse(float cx, float cy, float rx, float ry) {
  // The path wants a bounding box: centre 50 with radius 10 becomes left 40 and width 20.
  path.AddEllipse(cx - rx, cy - ry, 2 * rx, 2 * ry);
}

void LGraphicsPath::Transform(const float* matrix16) {
  if (matrix16) path.Transform(AffineOf(matrix16));
}

void GetPathData(LPathData* out, const LGraphicsPath& path) {
  if (!out) return;
  *out = {};
  // The result was emptied above, so an empty path yields no points and a count of 0 rather than
  // what an earlier call left.
  if (path.path.Empty()) return;
  std::vector<int32_t> starts;
  path.path.Flatten(0.25f, &out->points, &starts);
  // Curves are already flattened to lines, so each point is first marked 1, a line point, and the
  // first point of each figure is then set to 0, a start point. Two triangles with starts 0 and 3
  // give 0 1 1 0 1 1.
  out->types.assign(out->points.size(), 1);
  for (int32_t s : starts)
    if (s >= 0 && static_cast<size_t>(s) < out->types.size()) out->types[static_cast<size_t>(s)] = 0;
  out->count = static_cast<int32_t>(out->points.size());
}

void LDrawContext::SetGraphicsTransform(const float* matrix16) {
  if (graphics && matrix16) graphics->SetTransform(AffineOf(matrix16));
}

// Writes just the six affine entries. The other ten keep the caller's values, so a caller who
// needs a full 4 x 4 matrix has to pass in an identity.
void LDrawContext::GetGraphicsTransform(float* matrix16) const {
  if (!graphics || !matrix16) return;
  const LGpMatrix& t = graphics->Transform();
  matrix16[0] = static_cast<float>(t.m[0]);
  matrix16[1] = static_cast<float>(t.m[1]);
  matrix16[4] = static_cast<float>(t.m[2]);
  matrix16[5] = static_cast<float>(t.m[3]);
  matrix16[12] = static_cast<float>(t.m[4]);
  matrix16[13] = static_cast<float>(t.m[5]);
}

void LDrawContext::MultiplyGraphicsTransform(const float* matrix16) {
  // Prepending makes the new matrix act before the current transform: a shift by 10 under a
  // current scale of 2 moves the drawing by 20.
  if (graphics && matrix16) graphics->MultiplyTransform(AffineOf(matrix16), LGpMatrixOrder::Prepend);
}

void LDrawContext::GradientFillHorizontal(uint32_t left, uint32_t right, float x, float y, float w, float h) {
  if (!graphics) return;
  // The gradient line is as long as the rectangle is wide, so the fill shows a single run from
  // left to right.
  LGpBrush brush = LGpBrush::Linear({x, y}, {x + w, y}, ArgbOf(left), ArgbOf(right));
  brush.wrap = LGpWrap::Tile;
  graphics->FillRectangle(brush, x, y, w, h);
}

void LDrawContext::GradientFillTopDown(uint32_t top, uint32_t bottom, int32_t w, int32_t h) {
  if (!graphics) return;
  LGpBrush brush = LGpBrush::Linear({0, 0}, {0, static_cast<float>(h)}, ArgbOf(top), ArgbOf(bottom));
  graphics->FillRectangle(brush, 0, 0, static_cast<float>(w), static_cast<float>(h));
}

void LDrawContext::DrawPathOutline(uint32_t colorref, const LGraphicsPath& path) {
  if (graphics) graphics->DrawPath(LGpPen::Of(ArgbOf(colorref), 1), path.path);
}

void LDrawContext::FillPolygonF(uint32_t colorref, const LGpPointF* points, int32_t count) {
  if (!graphics || !points || count < 2) return;
  LGraphicsPath path;
  path.path.AddLines(points, count);
  // Closing joins the last point to the first, so callers need not repeat the first one.
  path.path.CloseFigure();
  FillPath(colorref, path);
}

// Asks the parent for a background brush as a static control does, and clears with that brush's
// colour. The grey stays in force when there is no parent, no brush comes back or its colour
// cannot be read. The brush remains the parent's, so it is not deleted here.
void LDrawContext::ClearWithParentBackground(PlatformWindow control) {
  if (!graphics) return;
  uint32_t colour = kNoParentColour;
  PlatformWindow parent = PlatformGetParent(control);
  int64_t brush = parent ? PlatformSendMessage(parent, WM_CTLCOLORSTATIC, hdc, static_cast<int64_t>(control)) : 0;
  uint32_t given = 0;
  if (brush && PlatformGetBrushColor(static_cast<PlatformGdiObject>(brush), &given)) colour = given;
  graphics->Clear(ArgbOf(colour));
}

void LDrawContext::ClearBlack() { FillClientRect(0); }

void LDrawContext::GradientFillHorizontalGdi(uint32_t left, uint32_t right, int32_t w, int32_t h) {
  // The fill begins one row down and keeps its height: h = 20 covers rows 1 to 20, the bottom edge
  // being exclusive.
  GradientFillRect(true, left, right, {0, 1, w, h + 1});
}

void LDrawContext::DrawTextTransparentGdi(const char16_t* text, int32_t x, int32_t y) {
  if (!text) return;
  // The old mode is put back after the text, as the DC outlives this call and later text may need
  // an opaque background.
  int32_t old = PlatformSetBkMode(hdc, TRANSPARENT);
  int32_t length = 0;
  while (text[length]) ++length;
  PlatformExtTextOut(hdc, x, y, 0, nullptr, text, length);
  PlatformSetBkMode(hdc, old);
}

void LDrawContext::DrawTextCenteredWrappedGdi(const char16_t* text, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!text) return;
  // The call gets a writable buffer of its own, which keeps the caller's const text out of its
  // reach.
  std::u16string copy(text);
  LRect r{x, y, x + w, y + h};
  // DT_NOPREFIX draws '&' as itself instead of underlining the next character.
  PlatformDrawText(hdc, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_NOPREFIX | DT_WORDBREAK | DT_CENTER);
}

void LDrawContext::DrawImageBufferGdi(LImageBuffer& buffer, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                      int32_t sy) {
  // The GDI blit reads pixels from CPU memory, so they must be there first; if that fails, nothing
  // is drawn.
  if (!buffer.EnsureCpuMemory()) return;
  BlitImageBuffer(buffer, x, y, std::min(w, buffer.width), std::min(h, buffer.height), sx, sy);
}

void DrawInsetFrame(PlatformDc dc, const LRect& rect, uint32_t colorref) {
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, colorref);
  PlatformGdiObject old = PlatformSelectObject(dc, pen);
  // Right and bottom are exclusive, hence the 2: a rectangle from 0 to 10 has its last column at 9
  // and gets its frame from 1 to 8. The fifth point repeats the first to close the outline.
  const LPoint points[5] = {{rect.left + 1, rect.top + 1},
                            {rect.right - 2, rect.top + 1},
                            {rect.right - 2, rect.bottom - 2},
                            {rect.left + 1, rect.bottom - 2},
                            {rect.left + 1, rect.top + 1}};
  PlatformPolyline(dc, points, 5);
  // A pen still selected into a DC cannot be deleted properly, so the old one goes back first.
  PlatformSelectObject(dc, old);
  PlatformDeleteObject(pen);
}

void DrawThemePart(const LThemeApi& theme, PlatformDc dc, int32_t state, const LRect& rect) {
  if (!theme.theme || !theme.drawThemeBackground) return;
  auto partly = reinterpret_cast<LPartlyTransparentProc>(theme.isThemeBackgroundPartiallyTransparent);
  auto parent = reinterpret_cast<LParentBackgroundProc>(theme.drawThemeParentBackground);
  // A partly transparent part lets the parent show through, so the parent's background has to be
  // painted before the part, not over it. If either entry point is null this step is skipped and
  // the part is still drawn.
  if (partly && parent && partly(theme.theme, 1, state)) parent(theme.window, dc, &rect);
  reinterpret_cast<LDrawBackgroundProc>(theme.drawThemeBackground)(theme.theme, dc, 1, state, &rect, nullptr);
}

uint32_t GetThemeTextColor(const LThemeApi& theme) {
  auto color = reinterpret_cast<LThemeColorProc>(theme.getThemeColor);
  uint32_t out = 0;
  // The handle and the entry point are tested before the call, and a negative result means
  // failure. Failure returns 0, which is also black, so a caller cannot tell the two apart.
  if (!theme.theme || !color || color(theme.theme, 6, 1, kTextColorProperty, &out) < 0) return 0;
  return out;
}
