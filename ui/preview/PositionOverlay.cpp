/*
 * Turns a mouse drag into offsets that are fractions of the picture size. DrawOverlay records the
 * picture rectangle, which OnPress and OnDrag then measure against, so a draw has to come before
 * the first press. OnPress fixes the starting frame, OnDrag derives the offsets from it and tells
 * the listener, and OnRelease makes the result the reference that the next drag snaps to.
 */
#include "ui/preview/PositionOverlay.h"

#include <algorithm>
#include <cmath>

#include "ui/draw/DrawContext.h"
#include "ui/preview/OverlayShapes.h"

namespace {

constexpr uint32_t kFrameColour = 0x404040;
constexpr uint32_t kGuideColour = 0xD0DE61;  // RGB 0x61DED0 as a COLORREF
constexpr uint32_t kSizeAllCursor = 32646;

}  // namespace

double SnapOverlayOffset(double v, double reference, bool free) {
  v = std::clamp(v, -1.0, 1.0);
  if (free) return v;
  if (std::fabs(v) <= kOverlaySnap) v = 0;
  // Tested after the snap to 0, so a reference close to the centre wins: v = 0.045 with reference
  // 0.03 first becomes 0, then 0.03.
  if (std::fabs(v - reference) <= kOverlaySnap) v = reference;
  return v;
}

bool LPositionOverlay::OnPress(int32_t x, int32_t y) {
  active = true;
  moved = false;
  pressX = x;
  pressY = y;
  const int32_t w = picture.Width(), h = picture.Height();
  // The frame starts from the present offset, so a new drag goes on from where the last one ended.
  const int32_t left = int32_t(w * offX) + picture.left, top = int32_t(h * offY) + picture.top;
  pressRect = {left, top, left + w, top + h};
  return true;
}

bool LPositionOverlay::OnDrag(int32_t x, int32_t y) {
  if (x == lastX && y == lastY) return false;
  if (lockX) x = pressX;
  if (lockY) y = pressY;
  lastX = x;
  lastY = y;
  if (active) {
    moved = true;
    const double w = picture.Width(), h = picture.Height();
    const bool free = ShiftDown();
    // Measured from the press, so rounding does not add up over a drag. With an 800 wide picture
    // at 100, pressRect.left = 300 and a drag of 80 to the right, the offset is (380 - 100) / 800
    // = 0.35.
    if (w > 0) offX = float(SnapOverlayOffset((pressRect.left + x - pressX - picture.left) / w, refX, free));
    if (h > 0) offY = float(SnapOverlayOffset((pressRect.top + y - pressY - picture.top) / h, refY, free));
    if (listener) listener->OnPositionChanging(*this);
    InvalidateOverlayHost(*this);
  }
  cursor = kSizeAllCursor;
  return true;
}

bool LPositionOverlay::OnRelease(int32_t x, int32_t y) {
  active = false;
  if (moved && listener) listener->OnPositionChanged(*this, x, y);
  refX = offX;
  refY = offY;
  return moved;
}

bool LPositionOverlay::OnCancel() {
  active = false;
  return false;
}

LRect LPositionOverlay::MovedFrame() const {
  const int32_t w = picture.Width(), h = picture.Height();
  LRect r = picture;
  const int32_t dx = lockX ? 0 : int32_t(w * offX);
  const int32_t dy = (lockY && !lockX) ? 0 : int32_t(h * offY);
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
  return r;
}

void LPositionOverlay::DrawOverlay(LDrawContext& context, const LRect& p) {
  // Recorded even when no drag is active, since OnPress needs it.
  picture = p;
  if (!active) return;
  const LRect r = MovedFrame();
  DrawRectangleOutline(context, kFrameColour, r.left, r.top, r.right, r.bottom, 1.0f);
  if (ShiftDown()) return;
  const int32_t w = p.Width(), h = p.Height();
  // The guides cross at the centre of the reference position: refX = 0.25 on an 800 wide picture
  // puts the upright one 600 from its left edge.
  const float gx = float(p.left + int32_t(w * (refX + 0.5))), gy = float(p.top + int32_t(h * (refY + 0.5)));
  context.DrawLineColour(kGuideColour, gx, float(p.top), gx, float(p.bottom), 1.0f);
  context.DrawLineColour(kGuideColour, float(p.left), gy, float(p.right), gy, 1.0f);
}

LRect LBandMarker::BandIn(const LRect& p) const {
  const double w = p.Width(), h = p.Height();
  // Thickness is a fraction of the height in both directions, and at least one pixel. With
  // vertical set and the other defaults, an 800 x 600 picture at the origin gives {0, 297, 800,
  // 303}.
  const double t = std::max(h * thickness, 1.0);
  if (vertical) {
    const double top = p.top + h * position - t / 2;
    return {int32_t(p.left + w * from), int32_t(top), int32_t(p.left + w * to), int32_t(top + t)};
  }
  const double left = p.left + w * position - t / 2;
  return {int32_t(left), int32_t(p.top + h * from), int32_t(left + t), int32_t(p.top + h * to)};
}

void LBandMarker::DrawOverlay(LDrawContext& context, const LRect& p) {
  const LRect r = BandIn(p);
  DrawRectangleOutline(context, kFrameColour, r.left, r.top, r.right, r.bottom, 1.0f);
}
