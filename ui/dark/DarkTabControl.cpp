/*
 * Prepares a dialog's tab control for the dark tab strip and draws the dark size grip. The tab
 * control is handed to InstallDarkTabStrip, which does its painting from then on. The grip is
 * subclassed here: its own paint runs first, then a shared pattern brush covers it, or the dots
 * are painted directly when no brush could be made.
 */
#include "ui/dark/DarkTabControl.h"

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkInstallers.h"
#include "ui/dark/DarkTabStrip.h"
#include "ui/window/WindowBase.h"

namespace {

// Shared by every dark grip: all grips draw the same dots, so one brush of
// the pattern serves them; it lives for the process (a grip going away
// does not take it from the others).
PlatformGdiObject g_gripBrush = 0;

// The first successful call sets the tile's size from its client area; later calls return that
// brush whatever they pass, relying on grips of equal size. After a failure the result is 0 and
// the next call tries again.
PlatformGdiObject GripBrush(const LRect& client) {
  if (g_gripBrush) return g_gripBrush;
  PlatformDc screen = PlatformCreateDisplayDc();
  PlatformDc memory = PlatformCreateCompatibleDc(screen);
  PlatformGdiObject bitmap = PlatformCreateCompatibleBitmap(screen, client.Width(), client.Height());
  PlatformDeleteDc(screen);
  if (memory && bitmap) {
    PlatformGdiObject old = PlatformSelectObject(memory, bitmap);
    PaintSizeGripPattern(memory, {0, 0, client.Width(), client.Height()});
    PlatformSelectObject(memory, old);
    g_gripBrush = PlatformCreatePatternBrush(bitmap);
  }
  if (bitmap) PlatformDeleteObject(bitmap);
  if (memory) PlatformDeleteDc(memory);
  return g_gripBrush;
}

}  // namespace

void PaintSizeGripPattern(PlatformDc dc, const LRect& r) {
  PlatformFillRect(dc, r, SharedDarkBrush(kDarkDialog));
  for (int32_t i = 0; i < 3; ++i) {
    for (int32_t j = 0; j < 3; ++j) {
      // Leaves out the three squares nearest the top left, so the rows hold one, two and three. In
      // a 16 x 16 grip the columns start at x = 5, 8, 11 and the rows at y = 6, 9, 12.
      if (i + j <= 1) continue;
      const int32_t x = r.right - 11 + 3 * j, y = r.bottom - 10 + 3 * i;
      PlatformFillRect(dc, {x, y, x + 2, y + 2}, SharedDarkBrush(0xC8C8C8));
    }
  }
}

void DarkThemeTabControl(LWindowBase* window, int32_t id) {
  PlatformWindow tab = DarkControlOf(window, id);
  if (!tab) return;
  LRect r;
  PlatformGetWindowRect(tab, &r);
  LPoint at{r.left, r.top};
  PlatformScreenToClient(window->hwnd, &at);
  PlatformSetWindowPos(tab, 0, at.x, at.y, r.Width(), r.Height(), SWP_NOCOPYBITS | SWP_NOZORDER);
  // With -1 no tab shows as selected until one is inserted, chosen or clicked.
  InstallDarkTabStrip(tab, 0, -1);
}

void DarkThemeSizeGrip(LWindowBase* window, PlatformWindow grip) {
  // The property marks a grip that is already subclassed, so a repeated call changes nothing.
  if (!window || !window->darkTheme || !grip || PlatformGetProp(grip, kOldWndProcProp)) return;
  SubclassControl(grip, &DarkSizeGripProc);
  PlatformInvalidateRect(grip, nullptr, true);
}

int64_t DarkSizeGripProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      UnsubclassControl(w);
      return r;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      // The grip's own paint first (it validates), then the dots over it.
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      LRect client;
      PlatformGetClientRect(w, &client);
      if (_cairo* cr = PlatformGetWindowContext(w)) {
        if (PlatformDc dc = PlatformCreateDcOverCairo(cr)) {
          PlatformGdiObject brush = GripBrush(client);
          if (brush) PlatformFillRect(dc, client, brush);
          else PaintSizeGripPattern(dc, client);
          PlatformDeleteDc(dc);
        }
        PlatformReleaseWindowContext(cr);
      }
      return r;
    }
    default:
      return CallKeptProc(w, message, wparam, lparam);
  }
}
