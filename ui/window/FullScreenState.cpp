/*
 * Stretches a window over a monitor and later puts it back. Enter records the position, menu and
 * both style words before it changes each, and Leave writes the same fields back, so the two work
 * as a pair around one set of saved values. The fullScreen flag makes a repeated Enter harmless to
 * those values.
 */
#include "ui/window/FullScreenState.h"

#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"

namespace {

// WS_CAPTION, WS_THICKFRAME and DS_MODALFRAME.
constexpr int64_t kFrameStyles = 0xC40080;

// A window rectangle in the coordinates SetWindowPos takes for it.
LRect InPositionSpace(PlatformWindow window, LRect r) {
  // GetWindowRect answers in screen coordinates, but a child window is positioned in its parent's
  // client area. With the parent's client origin at (100, 50), a child at screen (130, 70) is
  // saved as (30, 20).
  const int64_t style = PlatformGetWindowLong(window, GWL_STYLE);
  const PlatformWindow parent = (style & WS_CHILD) ? PlatformGetParent(window) : 0;
  if (!parent) return r;
  LPoint origin{0, 0};
  PlatformClientToScreen(parent, &origin);
  return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

}  // namespace

void LFullScreenState::Enter(const LRect& monitor) {
  if (fullScreen || !window) return;
  LRect r;
  PlatformGetWindowRect(window, &r);
  saved = InPositionSpace(window, r);
  if (mainWindow) {
    savedMenu = PlatformGetMenu(mainWindow);
    PlatformSetMenu(mainWindow, 0);
  }
  savedStyle = PlatformGetWindowLong(window, GWL_STYLE);
  PlatformSetWindowLong(window, GWL_STYLE, (savedStyle & ~kFrameStyles) | WS_MAXIMIZE);
  savedExStyle = PlatformGetWindowLong(window, GWL_EXSTYLE);
  PlatformSetWindowLong(window, GWL_EXSTYLE, savedExStyle & ~int64_t{WS_EX_DLGMODALFRAME});
  PlatformSetWindowPos(window, 0, monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top,
                       SWP_NOSENDCHANGING | SWP_NOZORDER);
  PlatformSetActiveWindow(window);
  fullScreen = true;
}

void LFullScreenState::Leave() {
  if (!fullScreen || !window) return;
  // The frame styles return before the move, so the saved outer rectangle is applied to a framed
  // window again.
  PlatformSetWindowLong(window, GWL_STYLE, savedStyle);
  PlatformSetWindowLong(window, GWL_EXSTYLE, savedExStyle);
  PlatformShowWindow(window, SW_SHOWNORMAL);
  PlatformSetWindowPos(window, 0, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                       SWP_SHOWWINDOW | SWP_NOZORDER);
  if (mainWindow) PlatformSetMenu(mainWindow, savedMenu);
  fullScreen = false;
}
