// Window backgrounds with drawing of their own: the kind is painted first,
// then Draw gets a drawing context over the same device context, in GDI
// form (LGdiBackground) or with GDI+ enabled (LGdiplusBackground). The
// result is cached per size like any background, so a painter that changes
// what it draws calls ResetBrush.
#pragma once

#include "ui/window/WindowBackground.h"

class LGdiBackground : public LBackground {
 public:
  void Paint(LWindowBase* window, PlatformDc dc, const LRect& rect) override;
};

class LGdiplusBackground : public LBackground {
 public:
  void Paint(LWindowBase* window, PlatformDc dc, const LRect& rect) override;
};
