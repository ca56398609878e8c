// Painting windows: each top-level or popup window has one ARGB32 image
// surface that it and its children draw into (a layered child has its own,
// composed over its parent with its alpha). Invalid parts collect in an
// update region per window; WM_PAINT comes when the thread's queue holds
// nothing else, and BeginPaint hands out a drawing context clipped to what
// is both invalid and visible (children and siblings clipped as the
// WS_CLIPCHILDREN and WS_CLIPSIBLINGS styles and window regions say).
#pragma once

#include <cstdint>

#include "platform/Window.h"

struct _cairo;

struct LPaintStruct {
  _cairo* cairo = nullptr;  // client coordinates, clipped
  bool erase = false;       // the background still wants erasing
  LRect paint;              // the bounds of the part to paint, client coordinates
};

// From any thread; rect null means the whole client area. Wakes the owner.
bool PlatformInvalidateRect(PlatformWindow window, const LRect* rect, bool erase);
bool PlatformValidateRect(PlatformWindow window, const LRect* rect);
// RDW_INVALIDATE, RDW_VALIDATE, RDW_ERASE, RDW_ALLCHILDREN, RDW_NOCHILDREN,
// RDW_UPDATENOW (paints the window and its children before returning),
// RDW_FRAME (with RDW_INVALIDATE the frame is painted again too).
bool PlatformRedrawWindow(PlatformWindow window, const LRect* rect, uint32_t flags);
// Sends WM_PAINT now when the update region is not empty.
bool PlatformUpdateWindow(PlatformWindow window);
// The bounds of the update region; false when it is empty.
bool PlatformGetUpdateRect(PlatformWindow window, LRect* rect);

// Validates the update region, erases through WM_ERASEBKGND (wparam: the
// context) when asked, and gives the context; null cairo when the window
// cannot paint (hidden, no surface, another thread's).
bool PlatformBeginPaint(PlatformWindow window, LPaintStruct* paint);
void PlatformEndPaint(PlatformWindow window, LPaintStruct* paint);

// A drawing context over the window's visible client area, clipped like
// painting but without touching the update region; release with
// PlatformReleaseWindowContext.
_cairo* PlatformGetWindowContext(PlatformWindow window);
void PlatformReleaseWindowContext(_cairo* context);
// A context over a window's frame (window coordinates, clipped to the
// frame: for a child, its visible part); release it the same way.
_cairo* PlatformGetWindowFrameContext(PlatformWindow window);

// Scrolls the client area (or the rectangle) by dx, dy: the pixels move
// within the visible part, and what scrolled in is invalidated. With
// moveChildren the children move too.
bool PlatformScrollWindow(PlatformWindow window, int32_t dx, int32_t dy, const LRect* rect, bool moveChildren);
