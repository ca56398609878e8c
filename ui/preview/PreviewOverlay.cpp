/*
 * Gives overlays their tooltip cleanup, the live Shift test and a host repaint that counts
 * requests even without a window.
 */
#include "ui/preview/PreviewOverlay.h"

#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"

LPreviewOverlay::~LPreviewOverlay() {
  if (tooltip) PlatformDestroyWindow(tooltip);
}

// 0x10 is the Shift virtual key; a negative state means it is down.
bool LPreviewOverlay::ShiftDown() const { return PlatformGetKeyState(0x10) < 0; }

void InvalidateOverlayHost(LPreviewOverlay& overlay) {
  ++overlay.invalidations;
  if (!overlay.hostWindow) return;
  const PlatformWindow control = PlatformGetDlgItem(overlay.hostWindow, overlay.hostControlId);
  if (control) PlatformInvalidateRect(control, nullptr, false);
}
