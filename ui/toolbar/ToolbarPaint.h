// Small GDI painters the tab row and the item row share.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/gdi/Gdi.h"

class LDrawContext;

// A polyline with a 1-px pen of the colour (the last point excluded, as
// GDI lines are).
void ToolbarLine(LDrawContext& context, uint32_t colour, std::initializer_list<LPoint> points);
void ToolbarPixel(LDrawContext& context, uint32_t colour, int32_t x, int32_t y);
// A filled triangle pointing down, `width` wide and `height` high, its top
// edge centred on cx at y.
void ToolbarDownTriangle(LDrawContext& context, uint32_t fill, int32_t cx, int32_t y, int32_t width, int32_t height);
// Text in the colour within the rectangle; DrawTextW flags.
void ToolbarText(LDrawContext& context, const char16_t* text, uint32_t colour, const LRect& rect, uint32_t flags);
// Selects the font for the life of the object.
class LToolbarFontScope {
 public:
  LToolbarFontScope(PlatformDc dc, PlatformGdiObject font);
  ~LToolbarFontScope();
  LToolbarFontScope(const LToolbarFontScope&) = delete;
  LToolbarFontScope& operator=(const LToolbarFontScope&) = delete;

 private:
  PlatformDc dc_;
  PlatformGdiObject old_ = 0;
};
