#include "effectsui/RectanglePicker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/WindowInput.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"
#include "ui/window/WindowHooks.h"

namespace {

constexpr uint32_t kBackground = 0xEBEBEB;
constexpr uint32_t kCentreFill = 0x969696;
constexpr uint32_t kCentreBorder = 0x646464;
constexpr uint32_t kRectangleFill = 0xFF8755;
constexpr uint32_t kOutlineHover = 0x0000FF;
constexpr uint32_t kOutline = 0xFF461E;
constexpr uint32_t kGuide = 0x007FFF;
constexpr uint32_t kArrow = 0x60FF00;
constexpr uint32_t kShiftKey = 16;
constexpr int32_t kSnapReach = 3;  // snaps within 2 pixels

// A dashed line of 4-pixel dashes, horizontal or vertical.
void DashedLine(LDrawContext& context, int32_t x, int32_t y, int32_t length, bool vertical) {
  for (int32_t at = 0; at < length; at += 8) {
    const int32_t dash = std::min(4, length - at);
    if (vertical)
      context.FillRectInt(kGuide, x, y + at, 1, dash);
    else
      context.FillRectInt(kGuide, x + at, y, dash, 1);
  }
}

// A dotted outline, one pixel in two.
void DottedOutline(LDrawContext& context, uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t b) {
  for (int32_t x = l; x < r; x += 2) {
    context.FillRectInt(colour, x, t, 1, 1);
    context.FillRectInt(colour, x, b - 1, 1, 1);
  }
  for (int32_t y = t; y < b; y += 2) {
    context.FillRectInt(colour, l, y, 1, 1);
    context.FillRectInt(colour, r - 1, y, 1, 1);
  }
}

}  // namespace

LRectanglePicker::LRectanglePicker(std::u16string tipText, bool arrowOutward, bool zoomValues)
    : tip(std::move(tipText)), arrowOutward_(arrowOutward), zoomValues_(zoomValues) {
  if (tip.size() > 259) tip.resize(259);

}

LRectanglePicker::~LRectanglePicker() {
  if (dragging && PlatformGetCapture() == hwnd && hwnd) PlatformReleaseCapture();
}

void LRectanglePicker::LayoutFromPercent() {
  const double c = width * 0.3333333333333333, r = height * 0.3333333333333333;
  left = static_cast<int32_t>(std::floor(x * 0.01 * c * 2));
  top = static_cast<int32_t>(std::floor(y * 0.01 * r * 2));
  right = left + static_cast<int32_t>(std::floor(c));
  bottom = top + static_cast<int32_t>(std::floor(r));
}

void LRectanglePicker::LayoutFromValues() {
  x = (x + 100) / 2;
  y = (100 - y) / 2;
  LayoutFromPercent();
}

int32_t LRectanglePicker::ValueX() const { return 2 * x - 100; }
int32_t LRectanglePicker::ValueY() const { return 2 * y - 100; }

void LRectanglePicker::Draw(LDrawContext& context) {
  const int32_t w = width, h = height, cw = w / 3, ch = h / 3;
  context.FillRectInt(kBackground, 0, 0, w, h);
  if (dragging) {
    if (guideX >= 0) {
      DashedLine(context, guideX, 0, h, true);
      DashedLine(context, guideX + cw, 0, h, true);
    }
    if (guideY >= 0) {
      DashedLine(context, 0, guideY, w, false);
      DashedLine(context, 0, guideY + ch, w, false);
    }
  }
  context.FillRectInt(kCentreFill, cw, ch, cw, ch);
  context.DrawRectangleColour(kCentreBorder, float(cw), float(ch), float(cw - 1), float(ch - 1), 1.f);
  context.FillRectInt(kRectangleFill, left, top, right - left, bottom - top);
  DottedOutline(context, hover ? kOutlineHover : kOutline, left, top, right, bottom);
  const double fx = w / 2, fy = h / 2;
  const double rx = left + (right - left) / 2, ry = top + (bottom - top) / 2;
  const double sx = arrowOutward_ ? fx : rx, sy = arrowOutward_ ? fy : ry;
  const double ex = arrowOutward_ ? rx : fx, ey = arrowOutward_ ? ry : fy;
  const double length = std::hypot(ex - sx, ey - sy);
  if (length < 10) return;
  const double k = std::max(0.15 * length, 5.0);
  const double ux = (ex - sx) / length, uy = (ey - sy) / length;
  const double bx = ex - ux * k, by = ey - uy * k;  // where the head starts
  context.DrawLineColour(kArrow, float(sx), float(sy), float(bx), float(by), 2.f);
  const LGpPointF head[3] = {{float(ex), float(ey)},
                             {float(bx - uy * k / 2), float(by + ux * k / 2)},
                             {float(bx + uy * k / 2), float(by - ux * k / 2)}};
  context.FillPolygonF(kArrow, head, 3);
}

void LRectanglePicker::OnLButtonDown(int32_t mx, int32_t my) {
  if (mx < left || mx >= right || my < top || my >= bottom) return;
  dragging = true;
  if (hwnd) PlatformSetCapture(hwnd);
  grabX_ = mx - left;
  grabY_ = my - top;
  Repaint();
}

void LRectanglePicker::OnLButtonUp(int32_t, int32_t) {
  if (dragging && hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
  dragging = false;
  Repaint();
}

void LRectanglePicker::OnMouseMove(int32_t mx, int32_t my) {
  if (hwnd) shiftHeld = (PlatformGetKeyState(kShiftKey) & 0x8000) != 0;
  MoveTo(mx, my);
}

void LRectanglePicker::MoveTo(int32_t mx, int32_t my) {
  lastX_ = mx;
  lastY_ = my;
  hover = mx >= left && mx < right && my >= top && my < bottom;
  cursor = hover || dragging ? 32646 : 32512;
  if (dragging) {
    const int32_t w = width, h = height, cw = w / 3, ch = h / 3;
    left = std::clamp(std::clamp(mx, 0, w) - grabX_, 0, 2 * cw);
    top = std::clamp(std::clamp(my, 0, h) - grabY_, 0, 2 * ch);
    guideX = guideY = -1;
    if (!shiftHeld) {
      for (int32_t target : {0, cw, 2 * cw})
        if (std::abs(left - target) < kSnapReach) {
          left = guideX = target;
          break;
        }
      for (int32_t target : {0, ch, 2 * ch})
        if (std::abs(top - target) < kSnapReach) {
          top = guideY = target;
          break;
        }
    }
    right = left + cw;
    bottom = top + ch;
    x = cw > 0 ? static_cast<int32_t>(left / (2.0 * cw) * 100) : 0;
    y = ch > 0 ? static_cast<int32_t>(top / (2.0 * ch) * 100) : 0;
    if (owner && owner->hwnd)
      PlatformSendMessage(owner->hwnd, kPrivateNotifyBase + kPickerMovedCode, reinterpret_cast<uint64_t>(this), 0);
  }
  Repaint();
}

void LRectanglePicker::OnMouseLeave() {
  hover = false;
  if (!zoomValues_) Repaint();
}

// SHIFT switches snapping at once, at the last mouse position.
bool LRectanglePicker::OnKeyDown(uint32_t keyFlags) {
  if ((keyFlags & 0xFFFF) != kShiftKey || zoomValues_) return false;
  shiftHeld = true;
  MoveTo(lastX_, lastY_);
  return true;
}

bool LRectanglePicker::OnKeyUp(uint32_t key) {
  if ((key & 0xFFFF) != kShiftKey || zoomValues_) return false;
  shiftHeld = false;
  MoveTo(lastX_, lastY_);
  return true;
}

void LRectanglePicker::Repaint() {
  if (hwnd) Redraw();
}
