#include "ui/window/DrawnBackground.h"

#include "ui/draw/DrawContext.h"

namespace {

// The DC's pen, brush and font as they were before Draw, so that nothing
// Draw selected stays selected once its context is gone.
struct LSelectedObjects {
  explicit LSelectedObjects(PlatformDc on) : dc(on) {
    for (int32_t kind : {kGdiObjectPen, kGdiObjectBrush, kGdiObjectFont})
      held[count++] = PlatformGetCurrentObject(dc, kind);
  }
  ~LSelectedObjects() {
    for (int32_t i = 0; i < count; ++i) {
      if (held[i]) PlatformSelectObject(dc, held[i]);
    }
  }
  PlatformDc dc;
  PlatformGdiObject held[3] = {};
  int32_t count = 0;
};

}  // namespace

void LGdiBackground::Paint(LWindowBase* on, PlatformDc dc, const LRect& rect) {
  LBackground::Paint(on, dc, rect);
  LSelectedObjects restore(dc);
  LDrawContext context;
  context.gdiTextMode = true;
  context.Attach(dc, rect);
  PlatformSetBkMode(dc, TRANSPARENT);
  Draw(context);
}

void LGdiplusBackground::Paint(LWindowBase* on, PlatformDc dc, const LRect& rect) {
  LBackground::Paint(on, dc, rect);
  LSelectedObjects restore(dc);
  LDrawContext context;
  context.Attach(dc, rect);
  PlatformSetBkMode(dc, TRANSPARENT);
  context.EnableGdiplus();
  Draw(context);
  context.ReleaseGdiplus();
}
