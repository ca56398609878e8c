// The paint handlers of the three control classes and the off-screen paint.
#include <algorithm>

#include "platform/WindowPaint.h"
#include "ui/control/Control.h"
#include "ui/draw/DrawContext.h"

namespace {

// BeginPaint into a context over the window; false when nothing is to paint.
bool BeginControlPaint(PlatformWindow window, LPaintStruct* paint, LDrawContext* context) {
  if (!PlatformBeginPaint(window, paint)) return false;
  if (!paint->cairo) {
    PlatformEndPaint(window, paint);
    return false;
  }
  context->Attach(PlatformCreateDcOverCairo(paint->cairo), paint->paint);
  PlatformSetBkMode(context->hdc, TRANSPARENT);
  return true;
}

void EndControlPaint(PlatformWindow window, LPaintStruct* paint, LDrawContext* context) {
  context->ReleaseGdiplus();
  PlatformDeleteDc(context->hdc);
  context->hdc = 0;
  PlatformEndPaint(window, paint);
}

// Draws through a bitmap as large as the paint rectangle's right and bottom
// (so the memory context keeps the window's coordinates) and copies the
// paint rectangle to the screen. Nothing reaches the screen without it.
void PaintOffscreen(LControl* control, LDrawContext& screen, bool gdiplus) {
  const LRect r = screen.paintRect;
  if (r.right <= 0 || r.bottom <= 0) return;
  PlatformDc memory = PlatformCreateCompatibleDc(screen.hdc);
  PlatformGdiObject bitmap = memory ? PlatformCreateCompatibleBitmap(screen.hdc, r.right, r.bottom) : 0;
  if (memory && bitmap) {
    PlatformGdiObject displaced = PlatformSelectObject(memory, bitmap);
    PlatformSetBkMode(memory, TRANSPARENT);
    {
      LDrawContext context;
      context.Attach(memory, r);
      if (gdiplus) context.EnableGdiplus();
      control->Draw(context);
      context.ReleaseGdiplus();
      context.hdc = 0;
    }
    PlatformBitBlt(screen.hdc, r.left, r.top, r.Width(), r.Height(), memory, r.left, r.top, SRCCOPY);
    PlatformSelectObject(memory, displaced);
    PlatformSelectObject(memory, PlatformGetStockObject(NULL_PEN));
    PlatformSelectObject(memory, PlatformGetStockObject(NULL_BRUSH));
  }
  if (bitmap) PlatformDeleteObject(bitmap);
  if (memory) PlatformDeleteDc(memory);
}

}  // namespace

void LControl::ClipPaintToControl(LDrawContext& context) const {
  context.paintRect.right = std::min(context.paintRect.right, width);
  context.paintRect.left = std::max(context.paintRect.left, 0);
}

void LControl::OnPaint() {
  LPaintStruct paint;
  LDrawContext context;
  if (!BeginControlPaint(hwnd, &paint, &context)) return;
  ClipPaintToControl(context);
  Paint(context);
  EndControlPaint(hwnd, &paint, &context);
}

void LGdiplusControl::OnPaint() {
  LPaintStruct paint;
  LDrawContext context;
  if (!BeginControlPaint(hwnd, &paint, &context)) return;
  ClipPaintToControl(context);
  context.EnableGdiplus();
  Paint(context);
  EndControlPaint(hwnd, &paint, &context);
}

void LBufferedControl::OnPaint() {
  LPaintStruct paint;
  LDrawContext context;
  if (!BeginControlPaint(hwnd, &paint, &context)) return;
  ClipPaintToControl(context);
  Paint(context);
  EndControlPaint(hwnd, &paint, &context);
}

void LBufferedControl::Paint(LDrawContext& context) { PaintOffscreen(this, context, true); }

void LControl::PaintBufferedGdi(LDrawContext& context) { PaintOffscreen(this, context, false); }
