/*
 * Reads and changes small pieces of window state for controls. The two toggle functions keep a
 * button's checked bit in its window data and repaint only when needed.
 */
#include "ui/control/ControlUtilities.h"

#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kDarkControlBack = 0x4B4B4B;
constexpr uint32_t kStateOffscreen = 0x10000;

PlatformWindow Item(LWindowBase* owner, int32_t itemId) {
  // Gives 0 for a missing owner or window, which the callers treat as nothing to do.
  return owner && owner->hwnd ? PlatformGetDlgItem(owner->hwnd, itemId) : 0;
}

}  // namespace

void ClearToggleButton(LWindowBase* owner, int32_t itemId) {
  const PlatformWindow button = Item(owner, itemId);
  if (!button) return;
  const int64_t data = PlatformGetWindowLong(button, GWLP_USERDATA);
  // The repaint bit is tested but not cleared: data 4 stays 4 and repaints on each call.
  if (!(data & (kToggleChecked | kToggleForceRepaint))) return;
  PlatformSetWindowLong(button, GWLP_USERDATA, data & ~kToggleChecked);
  PlatformInvalidateRect(button, nullptr, false);
}

void SetToggleButton(LWindowBase* owner, int32_t itemId, bool checked) {
  const PlatformWindow button = Item(owner, itemId);
  if (!button) return;
  const int64_t data = PlatformGetWindowLong(button, GWLP_USERDATA);
  // With data 2 and checked true nothing happens; with data 6 the state is equal too, yet the
  // button repaints.
  if (((data & kToggleChecked) != 0) == checked && !(data & kToggleForceRepaint)) return;
  PlatformSetWindowLong(button, GWLP_USERDATA, checked ? data | kToggleChecked : data & ~kToggleChecked);
  PlatformInvalidateRect(button, nullptr, false);
}

uint32_t GetControlBackColour(const LWindowBase* owner) {
  if (owner && owner->darkTheme) return kDarkControlBack;
  return PlatformGetSysColor(COLOR_BTNFACE);
}

bool IsVScrollBarShown(PlatformWindow window) {
  // The style is tested first, so a window without the bar is never queried.
  if (!window || !(PlatformGetWindowLong(window, GWL_STYLE) & WS_VSCROLL)) return false;
  LScrollBarInfo info;
  if (!PlatformGetScrollBarInfo(window, OBJID_VSCROLL, &info)) return false;
  return !(info.state & (STATE_SYSTEM_INVISIBLE | kStateOffscreen));
}

uint32_t GetCurrentCursorHandle() { return PlatformGetCursor(); }
