/*
 * Computes the tab's outline and uses it both to cut the window and to paint it, so the visible
 * shape and the drawn lines agree. Measures turns the owner's dialog units into pixels,
 * EdgeTabPolygon turns those and the client size into points, and ApplyShape and Paint each start
 * from the same points. The on state changes the strip height, the label and the chevrons, so a
 * change of it needs ApplyShape as well as a repaint. A click only notifies the owner; the state
 * itself is not changed here.
 */
#include "ui/window/EdgeTab.h"

#include <algorithm>
#include <iterator>

#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

// Alignment 0 gives six points and the others eight, which Paint tests to tell whether there is a
// separate trapezoid; points 2 and 3 are then the ends of its outer edge. With the default
// measures, a = 400, b = 24, off and alignment 1, f is 3 and x1 to x4 are 126, 135, 264 and 273:
// the strip's top lies at y = 21 and the tab's top at y = 0.
std::vector<LPoint> EdgeTabPolygon(int32_t a, int32_t b, bool on, bool vertical, int32_t alignment,
                                   const LEdgeTabMeasures& m) {
  if (!vertical) {
    const int32_t f = on ? m.stripOn : m.stripOff;
    const int32_t c = m.c, d = m.d, e = m.e, h = m.h;
    if (alignment == 0) return {{0, b - f}, {d, 0}, {a - d, 0}, {a, b - f}, {a, b}, {0, b}};
    int32_t x1 = 0, x2 = 0, x3 = 0, x4 = 0;
    if (alignment == 1) {
      x1 = (a - c) / 2 - d, x2 = (a - c) / 2, x3 = c / 2 + a / 2, x4 = c / 2 + a / 2 + d;
    } else if (alignment == 2) {
      x1 = h, x2 = h + d, x3 = h + d + c, x4 = h + e;
    } else {
      x1 = a - h - e, x2 = a - h - d - c, x3 = a - h - d, x4 = a - h;
    }
    return {{0, b - f}, {x1, b - f}, {x2, 0}, {x3, 0}, {x4, b - f}, {a, b - f}, {a, b}, {0, b}};
  }
  const int32_t c = m.vc, d = m.vd, f = m.vf, h = m.vh, mm = m.vm;
  if (alignment == 0) return {{0, 0}, {mm, 0}, {a, d}, {a, b - d}, {mm, b}, {0, b}};
  int32_t y1 = 0, y2 = 0, y3 = 0, y4 = 0;
  if (alignment == 1) {
    y1 = (b - c) / 2 - d, y2 = (b - c) / 2, y3 = c / 2 + b / 2, y4 = c / 2 + b / 2 + d;
  } else if (alignment == 2) {
    // Alignment 2 counts from the bottom end here, where the horizontal tab counts from the left.
    y1 = b - h - f, y2 = b - h - d - c, y3 = b - h - d, y4 = b - h;
  } else {
    y1 = h, y2 = h + d, y3 = h + d + c, y4 = h + f;
  }
  return {{0, 0}, {mm, 0}, {mm, y1}, {a, y2}, {a, y3}, {mm, y4}, {mm, b}, {0, b}};
}

namespace {

// The label's font: the owner's dialog font (8-point "MS Shell Dlg 2"
// without one), regular when on and bold when off. The caller deletes it.
PlatformGdiObject MakeLabelFont(const LWindowBase* owner, bool on) {
  LLogFont font;
  const auto ownerFont =
      owner && owner->hwnd ? static_cast<PlatformGdiObject>(PlatformSendMessage(owner->hwnd, WM_GETFONT, 0, 0)) : 0;
  // A failed query may leave the structure partly filled, so the fallback starts from a cleared
  // one.
  if (!ownerFont || !PlatformGetLogFont(ownerFont, &font)) {
    font = LLogFont{};
    font.height = -11;  // 8 points at 96 dots per inch
    const char16_t face[] = u"MS Shell Dlg 2";
    std::copy(std::begin(face), std::end(face), font.faceName);
  }
  // Weight and escapement are set whatever the source of the font; the vertical label is turned by
  // the drawing transform, not by the font.
  font.weight = on ? FW_NORMAL : FW_BOLD;
  font.escapement = 0;
  return PlatformCreateFontIndirect(font);
}

}  // namespace

LEdgeTabMeasures LEdgeTabButton::Measures() const {
  LEdgeTabMeasures m;
  if (!owner || !owner->hwnd) return m;
  // Dialog units of the owner: x values over 4, y values over 8.
  auto x = [this](int32_t units) {
    LRect r{0, 0, units, 0};
    PlatformMapDialogRect(owner->hwnd, &r);
    return r.right;
  };
  auto y = [this](int32_t units) {
    LRect r{0, 0, 0, units};
    PlatformMapDialogRect(owner->hwnd, &r);
    return r.bottom;
  };
  m.c = x(86), m.d = x(6), m.e = x(98), m.h = x(20), m.stripOn = y(0), m.stripOff = y(2);
  m.vc = y(68), m.vd = y(6), m.vf = y(80), m.vh = y(20), m.vm = x(1);
  return m;
}

void LEdgeTabButton::ApplyShape() {
  if (!hwnd) return;
  const std::vector<LPoint> points = EdgeTabPolygon(width, height, on, vertical, alignment, Measures());
  PlatformSetWindowPolygonRegion(hwnd, points.data(), static_cast<int32_t>(points.size()), true);
}

void LEdgeTabButton::Paint(LDrawContext& context) {
  const LEdgeTabMeasures m = Measures();
  const std::vector<LPoint> p = EdgeTabPolygon(width, height, on, vertical, alignment, m);
  const uint32_t fill = selected ? selectedFill : fillColour;
  const int32_t a = width, b = height;
  if (!vertical) {
    const int32_t f = on ? m.stripOn : m.stripOff;
    // The strip starts one row early, and the tab's fill below covers that row again, so no gap
    // shows between them. When on with a strip height of 0 this is a single row.
    context.FillRectGdi(fill, 0, b - f - 1, a, f + 1);
    // The window is cut to the tab, so its bounding band takes the fill.
    if (selected || flat) {
      context.FillRectGdi(fill, 0, 0, a, b - f);
    } else {
      context.GradientFillRectGp(hot ? 0x646464 : 0x5A5A5A, 0x4B4B4B, 0, 0, a, b - f);
    }
  } else {
    context.FillRectGdi(fill, 0, 0, m.vm + 1, b);
    if (selected || flat) {
      context.FillRectGdi(fill, m.vm, 0, a - m.vm, b);
    } else {
      context.GradientFillRectGp(hot ? 0x646464 : 0x5A5A5A, 0x4B4B4B, m.vm, 0, a - m.vm, b);
    }
  }
  const uint32_t outline = selected ? selectedOutline : outlineColour;
  const float pen = selected ? 3.0f : 1.0f;
  // The outline is not closed: the segment from the last point back to the first, which runs along
  // x = 0, is left undrawn.
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    // The tab's sides and top; the straight bottom edge is not outlined.
    if (!vertical && p[i].y == b && p[i + 1].y == b) continue;
    context.DrawLineColour(outline, static_cast<float>(p[i].x), static_cast<float>(p[i].y),
                           static_cast<float>(p[i + 1].x), static_cast<float>(p[i + 1].y), pen);
  }
  // Two chevrons near the tab's ends, pointing at the edge when on and
  // away from it when off.
  if (!vertical && p.size() == 8) {
    const int32_t inset = on ? m.d + 6 : m.d + 3;
    const float cy = b / 2.0f, half = 3.0f, rise = on ? 2.0f : -2.0f;
    // Measured inward from the ends of the outer edge: with d = 9 and the tab on, 15 pixels from
    // each.
    for (int32_t cx : {p[2].x + inset, p[3].x - inset}) {
      context.DrawLineColour(chevronColour, cx - half, cy - rise, static_cast<float>(cx), cy + rise, 2.0f);
      context.DrawLineColour(chevronColour, static_cast<float>(cx), cy + rise, cx + half, cy - rise, 2.0f);
    }
  } else if (vertical && p.size() == 8) {
    const int32_t inset = on ? m.vd + 6 : m.vd + 3;
    const float cx = (m.vm + a) / 2.0f, half = 3.0f, rise = on ? -2.0f : 2.0f;
    for (int32_t cy : {p[3].y + inset, p[4].y - inset}) {
      context.DrawLineColour(chevronColour, cx - rise, cy - half, cx + rise, static_cast<float>(cy), 2.0f);
      context.DrawLineColour(chevronColour, cx + rise, static_cast<float>(cy), cx - rise, cy + half, 2.0f);
    }
  }
  const char16_t* label = on ? onLabel : offLabel;
  const PlatformGdiObject labelFont = MakeLabelFont(owner, on);
  if (!vertical) {
    PlatformGdiObject old = context.hdc ? PlatformSelectObject(context.hdc, labelFont) : 0;
    if (context.hdc) {
      PlatformSetTextColor(context.hdc, textColour);
      PlatformSetBkMode(context.hdc, TRANSPARENT);
    }
    if (p.size() == 8) context.DrawTextCenteredGdi(label, p[2].x, 0, p[3].x - p[2].x, b);
    else context.DrawTextCenteredGdi(label, 0, 0, a, b);
    // The old font goes back first, because a font still selected into a device context must not
    // be deleted.
    if (context.hdc) PlatformSelectObject(context.hdc, old);
  } else {
    // Read from top to bottom: the text turned a quarter about the centre.
    context.SetFont(labelFont);
    context.textColour = {textColour, 255};
    context.SaveTransform();
    LGpMatrix turn;
    turn.Translate(a / 2.0, b / 2.0);
    turn.Rotate(90);
    context.MultiplyTransform(turn);
    // Width and height are swapped for the turned text. For a = 20 and b = 300 the box is 300 wide
    // and 20 high around the origin, which the transform moves to the button's centre.
    context.DrawTextCentered(label, -b / 2, -a / 2, b, a);
    context.RestoreTransform();
  }
  PlatformDeleteObject(labelFont);
}

void LEdgeTabButton::OnMouseEnter() {
  hot = true;
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LEdgeTabButton::OnMouseLeave() {
  hot = false;
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LEdgeTabButton::OnLButtonUp(int32_t, int32_t) {
  // The capture is given up before the owner hears of the click, so a window its handler opens can
  // receive the mouse.
  PlatformReleaseCapture();
  NotifyOwner();
}
