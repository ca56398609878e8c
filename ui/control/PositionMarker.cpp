/*
 * Turns a playback position into a pixel and draws a mark there. Update invalidates the old and
 * new bands and leaves the new place in pendingX_; Paint then moves it into markerX.
 */
#include "ui/control/PositionMarker.h"

#include "platform/WindowPaint.h"
#include "ui/draw/DrawContext.h"

int32_t PositionMarkerX(int32_t width, int64_t position, int64_t duration) {
  if (duration <= 0) return 0;
  const __int128 n = __int128(width - 1) * position;
  const __int128 twice = 2 * n;
  // Adding half the divisor before dividing rounds: width 101, position 1 and duration 8 give (200
  // + 8) / 16 = 13 for 12.5.
  const __int128 q = (twice + (twice >= 0 ? duration : -duration)) / (2 * __int128(duration));
  return int32_t(q);
}

LRect LPositionMarker::BandAt(int32_t x) const {
  const int32_t w = 4 * height / 3;
  return {x - w / 2, 0, x - w / 2 + w, height};
}

void LPositionMarker::Update() {
  const int32_t x = provider_ ? PositionMarkerX(width, provider_->Position(), provider_->Duration()) : 0;
  if (x == markerX) return;
  lastInvalidated[0] = BandAt(markerX);
  lastInvalidated[1] = BandAt(x);
  if (hwnd) {
    PlatformInvalidateRect(hwnd, &lastInvalidated[0], false);
    PlatformInvalidateRect(hwnd, &lastInvalidated[1], false);
  }
  pendingX_ = x;
}

void LPositionMarker::Paint(LDrawContext& context) {
  if (pendingX_ >= 0) markerX = pendingX_;
  context.FillRectInt(0x202020, 0, 0, width, height);
  if (markerX < 0) return;
  const int32_t w = 4 * height / 3;
  for (int32_t row = 0; row < height; ++row) {
    // Narrows row by row into a downward triangle: with height 12, half goes from 8 to 0.
    const int32_t half = (w / 2) * (height - row) / (height > 0 ? height : 1);
    context.FillRectInt(0xE0E0E0, markerX - half, row, 2 * half + 1, 1);
  }
}
