/*
 * Draws a line just above the client area of a window with a menu bar, by subclassing the window
 * and painting after the default frame. InstallDarkMenuBarLine attaches the procedure, and
 * DarkMenuBarLineRow works out the row anew at each frame paint.
 */
#include "ui/dark/DarkMenuBarLine.h"

#include "platform/Menu.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkThemeWalk.h"

namespace {

bool HasMenuBar(PlatformWindow window) {
  const auto style = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_STYLE));
  // Child windows are ruled out first, because their menu slot holds a control id.
  return !(style & WS_CHILD) && PlatformGetMenu(window) != 0;
}

}  // namespace

int32_t DarkMenuBarLineRow(PlatformWindow window) {
  LRect r;
  PlatformGetWindowRect(window, &r);
  r = {0, 0, r.Width(), r.Height()};
  const auto style = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_STYLE));
  const auto exStyle = static_cast<uint32_t>(PlatformGetWindowLong(window, GWL_EXSTYLE));
  // Growing the window's own rectangle by its frame puts r.top at minus the
  // height of everything above the client area.
  PlatformAdjustWindowRectEx(&r, style, HasMenuBar(window), exStyle);
  // If frame, caption and menu take 51 pixels, r.top is -51 and the line goes on row 50.
  return -r.top - 1;
}

int64_t DarkMenuBarLineProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY: {
      const int64_t r = CallKeptProc(window, message, wparam, lparam);
      UnsubclassControl(window);
      return r;
    }
    case WM_ACTIVATE:
      // Activation repaints the frame and the bar over the line.
      PlatformRedrawWindow(window, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
      return CallKeptProc(window, message, wparam, lparam);
    case WM_NCPAINT: {
      // The default painting comes first; done later, it would cover the line.
      PlatformDefWindowProc(window, message, wparam, lparam);
      LRect w;
      PlatformGetWindowRect(window, &w);
      const int32_t y = DarkMenuBarLineRow(window);
      if (_cairo* cr = PlatformGetWindowFrameContext(window)) {
        if (PlatformDc dc = PlatformCreateDcOverCairo(cr)) {
          DrawLine(dc, 0, y, w.Width(), y, DarkRgb(kDarkMenuBarLine));
          PlatformDeleteDc(dc);
        }
        PlatformReleaseWindowContext(cr);
      }
      return 0;
    }
    default:
      return CallKeptProc(window, message, wparam, lparam);
  }
}

bool InstallDarkMenuBarLine(PlatformWindow window) {
  // A taken property means another subclass is in place, and its saved procedure must not be
  // overwritten.
  if (!window || !HasMenuBar(window) || PlatformGetProp(window, kOldWndProcProp)) return false;
  SubclassControl(window, &DarkMenuBarLineProc);
  // Repaints the frame so the line shows without waiting for an activation.
  PlatformRedrawWindow(window, nullptr, RDW_FRAME | RDW_INVALIDATE);
  return true;
}
