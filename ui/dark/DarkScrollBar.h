// Dark scroll bars: the "ScrollBar" control stays the working control but
// hidden, and an owner-drawn "Button" overlay of the same place paints the
// dark bar from the control's own geometry and hands the mouse to it, so
// tracking, paging and repeating stay the control's.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

class LWindowBase;

class LDarkScrollBar {
 public:
  LDarkScrollBar(PlatformWindow control, bool vertical);
  ~LDarkScrollBar();
  LDarkScrollBar(const LDarkScrollBar&) = delete;
  LDarkScrollBar& operator=(const LDarkScrollBar&) = delete;

  void ShowOverlay(bool visible);
  void Layout();
  // Invalidates what changed since the last call: the ends whose state
  // changed and the bands the thumb's edges moved over; everything when
  // the size or the thumb's presence changed.
  void InvalidateChanges();
  // force, Layout, InvalidateChanges.
  void Refresh();
  void OnMouseMove(int64_t lparam);
  void OnBarSize(int32_t width, int32_t height);
  void Paint();

  PlatformWindow bar = 0;
  PlatformWindow overlay = 0;
  bool vertical = true;
  bool thumbHot = false;
  bool hover = false;
  int32_t margin = 2;
  LRect client, arrow1, arrow2, end1, end2, thumb, strip1, strip2;
  int32_t thumbLength = 0;
  bool thumbValid = false;
  bool force = true;
  bool end1Dirty = true;
  bool end2Dirty = true;
  bool layoutValid = false;

  struct LSnapshot {
    LRect client;
    bool thumbHot = false;
    bool hover = false;
    int32_t thumbLength = 0;
    bool thumbValid = false;
    LRect arrow1, arrow2, thumb;
  } snapshot;
};

// Themes the owning window's scroll bar control of that id; nothing when
// the window's dark theme is off.
void DarkThemeScrollBar(LWindowBase* window, int32_t id, bool vertical);
// The state of a themed control (its "ScrollBarPointer"), or null.
LDarkScrollBar* DarkScrollBarOf(PlatformWindow control);
