/*
 * Turns pointer positions into a value from 0 to 1, and that value into a thumb rectangle and a
 * tip text. A button press starts a drag and runs the mouse move code at once, so the value jumps
 * to the pointer; moves then report through OnValueChanging, and the release reports the total
 * change through OnValueChanged.
 */
#include "ui/control/VolumePanSlider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/WindowInput.h"
#include "ui/draw/DrawContext.h"

namespace {

constexpr int32_t kThumb = 12;
constexpr uint32_t kVirtualShift = 0x10;

std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string VolumePanText(double value, bool panMode) {
  const int percent = int(value * 100);
  if (!panMode) return Ascii("Volume: " + std::to_string(percent) + "%");
  // The exact comparison works because the snap stores 0.5 itself. Otherwise 0.51 gives 2 * 51 -
  // 100, "2% Right".
  if (value == 0.5) return u"Pan: Center";
  if (value > 0.5) return Ascii("Pan: " + std::to_string(2 * percent - 100) + "% Right");
  return Ascii("Pan: " + std::to_string(100 - 2 * percent) + "% Left");
}

double VolumePanValueAt(int32_t x, int32_t width, bool panMode, bool shiftDown) {
  if (width <= kThumb) return 0.5;
  // The 6 is half the thumb, which centres it on the pointer: at width 112, x 31 gives 25 / 100,
  // so 0.25.
  double v = int(double(x - 6) / double(width - kThumb) * 100) * 0.01;
  v = std::clamp(v, 0.0, 1.0);
  // The small extra term keeps 0.45 and 0.55 inside the snap despite floating point rounding.
  if (panMode && !shiftDown && std::fabs(v - 0.5) <= 0.05 + 1e-9) v = 0.5;
  return v;
}

LRect VolumePanThumb(double value, int32_t w, int32_t h) {
  // This is the thumb's right edge: width 112 and value 0.25 give 37, so the thumb covers 25 to
  // 37.
  const int32_t c = int32_t((w - kThumb) * value + kThumb);
  int32_t left = std::max(c - kThumb, 0);
  if (c > w) left = w - kThumb;
  return {left, 0, left + kThumb, h};
}

bool LVolumePanSlider::ShiftDown() const { return PlatformGetKeyState(kVirtualShift) < 0; }

void LVolumePanSlider::OnMouseLeave() {
  hover = false;
  Redraw();
}

void LVolumePanSlider::OnMouseMove(int32_t x, int32_t y) {
  if (dragging) {
    value = VolumePanValueAt(x, width, panMode, ShiftDown());
    if (listener && std::fabs(value - lastNotified) >= 0.01) {
      listener->OnValueChanging(*this);
      lastNotified = value;
    }
  }
  // Recomputed because the drag may just have changed the value, while the thumb field is
  // refreshed in Draw.
  const LRect t = VolumePanThumb(value, width, height);
  hover = dragging || (x >= t.left && x < t.right && y >= t.top && y < t.bottom);
  tipText = dragging ? VolumePanText(value, panMode) : std::u16string();
  Redraw();
}

void LVolumePanSlider::OnLButtonDown(int32_t x, int32_t) {
  // Saved before the move below changes the value, as the release compares against it and passes
  // it on as the old value.
  dragStart = value;
  dragging = true;
  OnMouseMove(x, 0);
}

void LVolumePanSlider::OnLButtonUp(int32_t, int32_t) {
  tipText.clear();
  dragging = false;
  if (listener && std::fabs(value - dragStart) >= 0.01) {
    listener->OnValueChanged(*this, dragStart);
    lastNotified = value;
  }
  Redraw();
}

void LVolumePanSlider::Draw(LDrawContext& context) {
  const int32_t w = width, h = height;
  context.FillRectInt(0x5A5A5A, 0, 0, w, h);
  thumb = VolumePanThumb(value, w, h);
  context.FillRectInt(0x303030, thumb.left, 0, kThumb, h);
  if (hover) {
    LSolidBrush highlight(0xD77800, 100);  // the system highlight colour
    context.FillRectangleWith(float(thumb.left), 0, float(kThumb), float(h), highlight);
  }
  const uint32_t pen = 0xC8C8C8;
  context.FillRectInt(pen, 0, 0, w, 1);
  context.FillRectInt(pen, 0, h - 1, w, 1);
  context.FillRectInt(pen, 0, 0, 1, h);
  context.FillRectInt(pen, w - 1, 0, 1, h);
}
