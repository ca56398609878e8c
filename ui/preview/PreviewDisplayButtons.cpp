/*
 * Keeps the two corner buttons' rectangles, hover state and shared tip, and draws them. Layout
 * gives each enabled button its rectangle, which both hit testing and Draw read, so nothing shows
 * or reacts until a layout with a real size has run. Changes of rectangle, hover or full-screen
 * state go to the owner as areas to repaint. Clicks are not handled here.
 */
#include "ui/preview/PreviewDisplayButtons.h"

#include <algorithm>

#include "platform/DrawingSurface.h"

namespace {

// The right and bottom edges are outside, so touching buttons never share a pixel and an empty
// rectangle holds no point.
bool Inside(const LRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// An empty side is skipped, as its zero coordinates would stretch the result to the client's
// origin.
LRect Union(const LRect& a, const LRect& b) {
  if (a.Empty()) return b;
  if (b.Empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool Same(const LRect& a, const LRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

LPreviewDisplayButtons::LPreviewDisplayButtons(LPreviewDisplayButtonsOwner* owner, bool fullscreenEnabled)
    : owner_(owner) {
  fullscreenButton.enabled = fullscreenEnabled;
}

LPreviewDisplayButtons::~LPreviewDisplayButtons() { DestroyTrackingToolTip(tooltip_); }

void LPreviewDisplayButtons::SetFullscreen(bool fullscreen) {
  fullscreen_ = fullscreen;
  if (owner_) owner_->InvalidateButton(fullscreenButton.rect);
  // An open tip is shown again where it stands with the new text, since no mouse move need follow
  // the switch.
  if (tooltip_.tip && fullscreenButton.hover) {
    LRect r;
    PlatformGetWindowRect(tooltip_.tip, &r);
    ShowTrackingToolTip(tooltip_, tooltip_.owner, FullscreenTip(), r.left, r.top);
  }
}

void LPreviewDisplayButtons::SetGridButtonEnabled(bool enabled) {
  gridButton.enabled = enabled;
  if (!enabled) gridButton.hover = false;
  // Reuses the sizes of the last Layout call; before the first one they are zero and both
  // rectangles stay empty.
  Layout(clientWidth_, size_, gap_);
}

void LPreviewDisplayButtons::HideTooltip() { DestroyTrackingToolTip(tooltip_); }

void LPreviewDisplayButtons::SetRect(LPreviewDisplayButton& button, const LRect& rect) {
  if (Same(button.rect, rect)) return;
  // Covers the old place as well as the new one, so a button that moves or disappears is also
  // erased where it was.
  const LRect changed = Union(button.rect, rect);
  button.rect = rect;
  if (owner_ && !changed.Empty()) owner_->InvalidateButton(changed);
}

// With width 400, size 30 and gap 4, full screen gets (370, 0, 400, 30) and the grid (370, 34,
// 400, 64). Without the full-screen button the grid moves up to (370, 0, 400, 30).
void LPreviewDisplayButtons::Layout(int32_t clientWidth, int32_t size, int32_t gap) {
  clientWidth_ = clientWidth, size_ = size, gap_ = gap;
  const int32_t W = clientWidth, s = size;
  SetRect(fullscreenButton, fullscreenButton.enabled ? LRect{W - s, 0, W, s} : LRect{});
  if (!gridButton.enabled)
    SetRect(gridButton, {});
  else if (fullscreenButton.enabled)
    SetRect(gridButton, {W - s, s + gap, W, 2 * s + gap});
  else
    SetRect(gridButton, {W - s, 0, W, s});
}

void LPreviewDisplayButtons::OnMouseMove(PlatformWindow window, int32_t x, int32_t y, int32_t tipDx, int32_t tipDy) {
  const char16_t* tip = nullptr;
  // Both buttons are tested on every move, so going straight from one to the other clears the
  // first; only a change of hover repaints.
  for (LPreviewDisplayButton* b : {&fullscreenButton, &gridButton}) {
    const bool hover = b->enabled && Inside(b->rect, x, y);
    if (hover != b->hover) {
      b->hover = hover;
      if (owner_) owner_->InvalidateButton(b->rect);
    }
    if (hover) tip = b == &fullscreenButton ? FullscreenTip() : kGridButtonTip;
  }
  if (!tip) {
    DestroyTrackingToolTip(tooltip_);
    return;
  }
  LPoint at{x - tipDx, y + tipDy};
  PlatformClientToScreen(window, &at);
  ShowTrackingToolTip(tooltip_, window, tip, at.x, at.y);
}

void LPreviewDisplayButtons::OnMouseLeave() {
  for (LPreviewDisplayButton* b : {&fullscreenButton, &gridButton}) {
    if (!b->hover) continue;
    b->hover = false;
    if (owner_) owner_->InvalidateButton(b->rect);
  }
  DestroyTrackingToolTip(tooltip_);
}

void LPreviewDisplayButtons::Draw(LDrawingSurface& surface) {
  const uint8_t white[4] = {255, 255, 255, 255};
  const uint8_t hoverFill[4] = {255, 255, 255, 0x20};
  if (fullscreenButton.enabled && !fullscreenButton.rect.Empty()) {
    const LRect& r = fullscreenButton.rect;
    if (fullscreenButton.hover) surface.FillRectangle(r.left, r.top, r.Width(), r.Height(), hoverFill);
    // Four corner brackets, pointing out to enter full screen and in to leave it.
    const double s = r.Width(), x0 = r.left + s * 0.25, y0 = r.top + s * 0.25, x1 = r.left + s * 0.75,
                 y1 = r.top + s * 0.75, k = s * 0.18, w = std::max(1.5, s / 15);
    // The vertex and the arms' direction swap together. For a 40-pixel button at left 0, the left
    // brackets have their vertex at 10 with arms to 17.2 when entering, and their vertex at 17.2
    // with arms back to 10 when leaving.
    const double sign = fullscreen_ ? -1 : 1;
    struct Corner {
      double x, y, dx, dy;
    } corners[] = {{x0, y0, 1, 1}, {x1, y0, -1, 1}, {x0, y1, 1, -1}, {x1, y1, -1, -1}};
    for (const Corner& c : corners) {
      const double cx = fullscreen_ ? c.x + c.dx * k : c.x, cy = fullscreen_ ? c.y + c.dy * k : c.y;
      surface.DrawLine(cx, cy, cx + c.dx * k * sign, cy, white, w);
      surface.DrawLine(cx, cy, cx, cy + c.dy * k * sign, white, w);
    }
  }
  if (gridButton.enabled && !gridButton.rect.Empty()) {
    const LRect& r = gridButton.rect;
    if (gridButton.hover) surface.FillRectangle(r.left, r.top, r.Width(), r.Height(), hoverFill);
    // A three-by-three grid.
    const double s = r.Width(), x0 = r.left + s * 0.22, y0 = r.top + s * 0.22, e = s * 0.56, w = std::max(1.0, s / 20);
    // Three cells need four lines each way: at size 50 they lie 11, 20.3, 29.7 and 39 pixels in.
    for (int i = 0; i <= 3; ++i) {
      surface.DrawLine(x0 + e * i / 3, y0, x0 + e * i / 3, y0 + e, white, w);
      surface.DrawLine(x0, y0 + e * i / 3, x0 + e, y0 + e * i / 3, white, w);
    }
  }
}
