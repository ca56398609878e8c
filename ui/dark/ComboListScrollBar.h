// The dark scroll bar of a combo box's drop-down list: the list's own bar
// is hidden and a dark strip at its right edge (arrow boxes, track, thumb)
// scrolls it by whole items through the list's WM_VSCROLL.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

struct LComboListState {
  int32_t min = 0;
  int32_t max = 0;   // the item count
  int32_t page = 0;  // items visible
  int32_t position = 0;  // the top item
};

class LComboListScrollBar {
 public:
  explicit LComboListScrollBar(PlatformWindow list);

  // The strip: the list's rectangle from (0, 0), its left edge one bar
  // width in from the right.
  void UpdateRect();
  void Paint(PlatformDc dc);
  LRect GetThumbRect();
  int32_t GetThumbLength();
  // A press in the strip: a line up or down, or the start of a drag.
  bool Click(LPoint point);
  bool DragThumb(LPoint point);
  void Invalidate();
  LComboListState GetState();

  PlatformWindow list = 0;
  LRect bar;
  uint8_t dragging = 0;
  int32_t grabOffset = 0;
};

// Items visible in the list: its client height over the item height (an
// item height below 2 counts as 1).
int32_t ComboListVisibleItems(PlatformWindow list);
// Thumb length and top along a track from trackTop to trackBottom.
int32_t ComboListThumbLength(int32_t visible, int32_t count, int32_t trackTop, int32_t trackBottom);
int32_t ComboListThumbTop(int32_t visible, int32_t count, int32_t top, int32_t trackTop, int32_t trackBottom);
bool ComboListNeedsScrollBar(PlatformWindow list);
// Subclasses the list with the dark bar; false when it has one already.
bool InstallComboListScrollBar(PlatformWindow list);
