// Window backgrounds: a framework window's background (a colour, a brush,
// a stretched image, a gradient across or down, nothing, or the parent's)
// rendered once per client size into a pattern brush that answers both
// WM_ERASEBKGND and its static controls' and buttons' colour messages, so
// the controls sit seamlessly on it.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

class LDrawContext;
class LWindowBase;
class LSolidBrush;

class LBackground {
 public:
  enum Kind : int32_t {
    kSolid = 1,
    kBrush = 2,
    kImage = 3,
    kGradientAcross = 4,
    kGradientDown = 5,
    kNone = 6,
    kParent = 7,
  };

  LBackground() = default;
  virtual ~LBackground();
  LBackground(const LBackground&) = delete;
  LBackground& operator=(const LBackground&) = delete;

  // Adds the erase and colour handlers to the window's handler list.
  void Attach(LWindowBase* window);
  // Frees the window's whole handler list (it is being torn down).
  void Detach(LWindowBase* window);
  // Drops the rendered brush and repaints the window (now, for the Now form).
  void ResetBrush();
  void ResetBrushNow();
  void InvalidateArea(int32_t x, int32_t y, int32_t width, int32_t height);

  // Renders the kind over the rectangle of the DC.
  virtual void Paint(LWindowBase* window, PlatformDc dc, const LRect& rect);
  // Derived painters' own drawing over the fill (ui/window/DrawnBackground.h).
  virtual void Draw(LDrawContext& context);

  // Answers WM_ERASEBKGND (wparam the paint context) and the colour messages.
  int64_t Erase(LWindowBase* window, uint64_t context);
  int64_t ControlColour(LWindowBase* window, PlatformDc dc, PlatformWindow control);

  int32_t width = 0;
  int32_t height = 0;
  PlatformGdiObject image = 0;       // kind 3, not owned
  const LSolidBrush* brush = nullptr;  // kind 2
  PlatformGdiObject cachedBrush = 0;   // owned
  int32_t kind = kSolid;
  uint32_t colour1 = 0;
  uint32_t colour2 = 0;
  LWindowBase* window = nullptr;
};
