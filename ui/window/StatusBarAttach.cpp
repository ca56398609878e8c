/*
 * Creates the control, records its handle in the bar, then subclasses it and registers the part
 * drawing, stopping at the first step that fails.
 */
#include "ui/window/StatusBarAttach.h"

#include "platform/controls/StatusBar.h"
#include "ui/window/DarkStatusBar.h"
#include "ui/window/WindowBase.h"

bool AttachStatusBar(LStatusBar* bar, LWindowBase* window) {
  if (!bar || !window || !window->hwnd) return false;
  PlatformWindow control =
      PlatformCreateWindow(0, kStatusBarClassName, u"", WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS | SBARS_SIZEGRIP | CCS_NOMOVEY,
                           0, 0, 0, 0, window->hwnd, static_cast<uint64_t>(-1) & 0xFFFF, nullptr);
  if (!control) return false;
  bar->window = control;
  // A failure from here on leaves the control and bar->window in place.
  if (!SubclassDarkStatusBar(bar, control)) return false;
  return AddStatusBarPartDrawing(bar, window);
}
