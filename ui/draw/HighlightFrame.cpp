/*
 * Draws up to four edge lines with a pen taken from the system's highlight colour, or nothing when
 * the frame is disabled.
 */
#include "ui/draw/HighlightFrame.h"

#include "platform/SystemMetrics.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"

void PaintHighlightFrame(LDrawContext& context, const LHighlightFrame& frame, int32_t width, int32_t height) {
  if (!frame.enabled) return;
  // Colour, width and style as a GDI pen of the highlight colour has them.
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, PlatformGetSysColor(COLOR_HIGHLIGHT));
  context.SetPenFromGdiPen(pen);
  PlatformDeleteObject(pen);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (frame.top) context.DrawLine(0, 0, w, 0);
  // The last row inside the panel is h - 1: a height of 100 puts the line at 99.
  if (frame.bottom) context.DrawLine(0, h - 1, w, h - 1);
  if (frame.left) context.DrawLine(1, 0, 1, h);
  if (frame.right) context.DrawLine(w - 1, 0, w - 1, h);
}
