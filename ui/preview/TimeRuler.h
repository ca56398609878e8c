// LTimeRuler: the time ruler under a small preview: a length, the visible
// part of it and a cursor the user drags. A plain stand-in for the
// sequence window's ruler, with the same three setters.
#pragma once

#include <cstdint>

#include "ui/control/Control.h"

class LTimeRulerOwner {
 public:
  virtual ~LTimeRulerOwner() = default;
  // The user moved the cursor to the position (ms).
  virtual void OnRulerCursorMoved(int64_t position) = 0;
};

class LTimeRuler : public LBufferedControl {
 public:
  void SetLength(int64_t lengthMs);
  void SetVisibleRange(int64_t startMs, int64_t endMs);
  void SetCursor(int64_t positionMs);

  int64_t Length() const { return length_; }
  int64_t VisibleStart() const { return visibleStart_; }
  int64_t VisibleEnd() const { return visibleEnd_; }
  int64_t Cursor() const { return cursor_; }
  // The position under a client x (clamped to the visible range).
  int64_t PositionAt(int32_t x) const;

  LTimeRulerOwner* ownerCallback = nullptr;

  void Draw(LDrawContext& context) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

 private:
  void MoveCursorTo(int32_t x);
  int64_t length_ = 0;
  int64_t visibleStart_ = 0;
  int64_t visibleEnd_ = 0;
  int64_t cursor_ = 0;
  bool dragging_ = false;
};
