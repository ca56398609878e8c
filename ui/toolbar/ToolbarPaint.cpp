/*
 * Draws lines, single pixels, down triangles and text through a context's GDI handle, and swaps a
 * font in for a scope. The line and font helpers put back the object that was selected before
 * them, while ToolbarText leaves its text colour and transparent background mode set in the
 * context.
 */
#include "ui/toolbar/ToolbarPaint.h"

#include <string>
#include <vector>

#include "ui/draw/DrawContext.h"

void ToolbarLine(LDrawContext& context, uint32_t colour, std::initializer_list<LPoint> points) {
  const PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, colour);
  const PlatformGdiObject old = PlatformSelectObject(context.hdc, pen);
  const std::vector<LPoint> p(points);
  PlatformPolyline(context.hdc, p.data(), static_cast<int32_t>(p.size()));
  // The old pen goes back first, since GDI does not delete a pen properly while it is selected.
  PlatformSelectObject(context.hdc, old);
  PlatformDeleteObject(pen);
}

void ToolbarPixel(LDrawContext& context, uint32_t colour, int32_t x, int32_t y) {
  context.FillRectGdi(colour, x, y, 1, 1);
}

void ToolbarDownTriangle(LDrawContext& context, uint32_t fill, int32_t cx, int32_t y, int32_t width, int32_t height) {
  // Row by row, so the shape is exact at every size.
  for (int32_t row = 0; row < height; ++row) {
    // With width 4 and height 2, half is 2 and then 1, giving rows of 5 and 3 pixels.
    const int32_t half = (width / 2) * (height - row) / height;
    context.FillRectGdi(fill, cx - half, y + row, 2 * half + 1, 1);
  }
}

void ToolbarText(LDrawContext& context, const char16_t* text, uint32_t colour, const LRect& rect, uint32_t flags) {
  std::u16string copy = text ? text : u"";
  if (copy.empty()) return;
  PlatformSetTextColor(context.hdc, colour);
  PlatformSetBkMode(context.hdc, TRANSPARENT);
  LRect r = rect;
  PlatformDrawText(context.hdc, copy.data(), static_cast<int32_t>(copy.size()), &r, flags);
}

LToolbarFontScope::LToolbarFontScope(PlatformDc dc, PlatformGdiObject font) : dc_(dc) {
  if (font) old_ = PlatformSelectObject(dc, font);
}

LToolbarFontScope::~LToolbarFontScope() {
  if (old_) PlatformSelectObject(dc_, old_);
}
