// The X window that has the keyboard focus, read on a connection of the
// test's own (0 when the display cannot be opened).
#pragma once

#include <X11/Xlib.h>

inline Window FocusedXWindow() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(d, &focus, &revert);
  XCloseDisplay(d);
  return focus;
}
