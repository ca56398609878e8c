// Dragging the selected rows of a dialog's list view 101 inside the
// dialog: an image of the visible selected rows stacked one above the other,
// an insert mark under the cursor (0xF3A800 in the dark theme), scrolling
// one line every 150 ms while the cursor is above or below the list, and the
// drop reported as the index the rows go before. (A list's hot-track and
// leave notices reach a hover handler through AttachListViewHover.)
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;

inline constexpr int32_t kDragListId = 101;
inline constexpr uint32_t kDarkInsertMarkColour = 0xF3A800;
inline constexpr uint32_t kDragScrollMs = 150;

class LListDragger {
 public:
  virtual ~LListDragger();
  virtual void OnDragEnd(int32_t listId, int32_t x, int32_t y) { (void)listId, (void)x, (void)y; }
  virtual void OnDrop(int32_t listId, int32_t index) { (void)listId, (void)index; }
  virtual void OnBeginDrag(int32_t listId) { (void)listId; }
  virtual void OnDragMove(int32_t listId, int32_t x, int32_t y) { (void)listId, (void)x, (void)y; }

  void Attach(LWindowBase* owner);
  void Detach();
  // Ends a running drag without reporting it.
  void Cancel();
  void OnAutoScrollTimer();
  bool Dragging() const;
  // The rows of the drag image (a count of stacked visible rows).
  int32_t DragImageRows() const { return imageRows; }

  LWindowBase* window = nullptr;
  int32_t listId = kDragListId;
  LPoint cursor;
  bool insertMark = true;
  int32_t imageRows = 0;
  bool timerRunning = false;

  PlatformWindow List() const;
  void StartTimer();
  void StopTimer();
  void EndDrag();
};
