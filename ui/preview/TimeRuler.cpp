/*
 * Maps pixels to milliseconds over the visible range and lets a drag move the cursor. Only mouse
 * movement of the cursor reaches the owner; SetCursor just repaints, so the owner can call it
 * without being called back.
 */
#include "ui/preview/TimeRuler.h"

#include <algorithm>

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/draw/DrawContext.h"

void LTimeRuler::SetLength(int64_t lengthMs) {
  length_ = std::max<int64_t>(0, lengthMs);
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LTimeRuler::SetVisibleRange(int64_t startMs, int64_t endMs) {
  visibleStart_ = std::max<int64_t>(0, startMs);
  visibleEnd_ = std::max(visibleStart_, endMs);
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LTimeRuler::SetCursor(int64_t positionMs) {
  cursor_ = std::max<int64_t>(0, positionMs);
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

int64_t LTimeRuler::PositionAt(int32_t x) const {
  const int64_t span = visibleEnd_ - visibleStart_;
  if (width <= 1 || span <= 0) return visibleStart_;
  const int64_t clamped = std::clamp<int64_t>(x, 0, width - 1);
  // Adding half the divisor rounds to the nearest millisecond: at width 101 over 0 to 250, x = 33
  // gives (8250 + 50) / 100 = 83.
  return visibleStart_ + (clamped * span + (width - 1) / 2) / (width - 1);
}

void LTimeRuler::MoveCursorTo(int32_t x) {
  const int64_t at = PositionAt(x);
  // Moves that stay on the same millisecond cause no repaint and no further seek.
  if (at == cursor_) return;
  SetCursor(at);
  if (ownerCallback) ownerCallback->OnRulerCursorMoved(at);
}

void LTimeRuler::OnLButtonDown(int32_t x, int32_t) {
  dragging_ = true;
  // Capture keeps the moves and the release coming when the pointer leaves the ruler; PositionAt
  // then holds the cursor at the nearer end.
  if (hwnd) PlatformSetCapture(hwnd);
  MoveCursorTo(x);
}

void LTimeRuler::OnMouseMove(int32_t x, int32_t) {
  if (dragging_) MoveCursorTo(x);
}

void LTimeRuler::OnLButtonUp(int32_t x, int32_t) {
  if (!dragging_) return;
  MoveCursorTo(x);
  dragging_ = false;
  PlatformReleaseCapture();
}

void LTimeRuler::Draw(LDrawContext& context) {
  context.FillRectGdi(0x282828, 0, 0, width, height);
  const int64_t span = visibleEnd_ - visibleStart_;
  if (span <= 0 || width <= 1) return;
  // Ten ticks across, the cursor as a bright line.
  for (int32_t i = 0; i <= 10; ++i) {
    // Dividing width - 1 puts the last tick on the last pixel column.
    const int32_t x = i * (width - 1) / 10;
    context.FillRectGdi(0x707070, x, height / 2, 1, height - height / 2);
  }
  if (cursor_ >= visibleStart_ && cursor_ <= visibleEnd_) {
    const int32_t x = static_cast<int32_t>((cursor_ - visibleStart_) * (width - 1) / span);
    context.FillRectGdi(0x30A0FF, x, 0, 2, height);
  }
}
