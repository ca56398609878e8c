// LPreviewOverlay: the editors drawn over the video preview (positions,
// crops, masks, split screens) get the preview's mouse events through this
// interface and draw over each frame. The answers tell the preview whether
// the event was taken (press, cancel, drag) or changed something (release).
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LDrawContext;

class LPreviewOverlay {
 public:
  virtual ~LPreviewOverlay();
  virtual bool OnPress(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnRelease(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnCancel() { return false; }
  virtual bool OnDrag(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual void OnSetCursor() {}
  virtual void DrawOverlay(LDrawContext& context, const LRect& picture) = 0;

  // The control the overlay draws over; changes repaint it.
  PlatformWindow hostWindow = 0;
  int32_t hostControlId = 0;
  PlatformWindow tooltip = 0;
  uint64_t invalidations = 0;
  // Shift disables snapping and guides; tests set it.
  virtual bool ShiftDown() const;
};

// Repaints the overlay's host control (no erase) when the host exists.
void InvalidateOverlayHost(LPreviewOverlay& overlay);
