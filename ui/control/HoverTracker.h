// Mouse tracking over a framework window: a tracker attached to the window
// gets its mouse messages through the window's handler list (client
// coordinates, with mouse enter on the first move) and, from the message
// loops, through ForwardLoopMouseMessage (screen coordinates).
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

class LHoverTracker {
 public:
  virtual ~LHoverTracker() = default;
  // Each answers true when it handled the message.
  virtual bool OnLButtonDown(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnLButtonUp(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnLButtonDblClk(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnMouseMove(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnMouseEnter() { return false; }
  virtual bool OnMouseLeave() { return false; }
  virtual bool OnRButtonDown(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnRButtonUp(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnMButtonDown(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnMButtonUp(int32_t x, int32_t y) { return (void)x, (void)y, false; }
  virtual bool OnMouseWheel(int32_t x, int32_t y, int32_t delta) { return (void)x, (void)y, (void)delta, false; }
  virtual bool OnMouseHWheel(int32_t x, int32_t y, int32_t delta) { return (void)x, (void)y, (void)delta, false; }

  // Set when the pointer has entered and leave tracking is armed.
  bool entered = false;
  LWindowBase* window = nullptr;
};

// Appends the eleven mouse handlers (key: the tracker) to the window's list
// and makes the tracker the window's.
void AttachHoverTracker(LHoverTracker* tracker, LWindowBase* window);
// Removes them again; the tracker is not freed.
void DetachHoverTracker(LHoverTracker* tracker);
// For the message loops: a queued mouse message of the loop's window, with
// its screen point; true consumes it.
bool ForwardLoopMouseMessage(LHoverTracker* tracker, const LWindowMessage& message, LPoint screenPoint);
