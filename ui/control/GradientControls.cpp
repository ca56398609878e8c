/*
 * Lets the user shape a gradient with the mouse, by its direction in a box and by its stops on a
 * vertical bar. Both controls store positions as fractions from 0 to 1 and convert to pixels
 * inside a margin. A mouse move finds the part under the pointer, a press turns that hovered part
 * into a drag with the mouse captured, and further moves change it until the release. Begin,
 * changed and end messages tell the owner window of each step. Drawing the bar also sorts its
 * linked list, so the order of stops can change between two mouse events.
 */
#include "ui/control/GradientControls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "frame/ColorAlpha.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/GradientBrush.h"

namespace {

// The base of the messages to the owner; a control's code is added to it, so codes must differ
// between controls that share an owner.
constexpr uint32_t kWmApp200 = 0x8000 + 200;
constexpr uint32_t kLightGrey = 0xC8C8C8;  // (200, 200, 200)
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kAmber = 0x00C8FF;  // (255, 200, 0) as COLORREF

// A control without a window counts as enabled.
bool Enabled(PlatformWindow hwnd) { return !hwnd || PlatformIsWindowEnabled(hwnd); }

// The tolerance is inclusive, and targets are tried in rising order, so the lower one wins where
// two ranges overlap.
float SnapOne(float v, float tolerance, bool* snapped) {
  for (float target : {0.0f, 0.5f, 1.0f}) {
    if (std::fabs(v - target) <= tolerance) {
      *snapped = true;
      return target;
    }
  }
  *snapped = false;
  return v;
}

}  // namespace

void LGradientDirectionEditor::Snap(float* x, float* y) const {
  // Keeps the divisors below above zero.
  if (width <= 10 || height <= 10) return;
  bool sx = false, sy = false;
  // The ten pixels are turned into a fraction of the inner box: at width 210 the tolerance is 10 /
  // 200 = 0.05, so 0.46 counts as 0.5.
  const float nx = SnapOne(*x, 10.0f / static_cast<float>(width - 10), &sx);
  const float ny = SnapOne(*y, 10.0f / static_cast<float>(height - 10), &sy);
  // Both axes must be near a target or neither moves; a point near only the centre line can still
  // be placed freely.
  if (sx && sy) *x = nx, *y = ny;
}

void LGradientDirectionEditor::OnMouseMove(int32_t x, int32_t y) {
  const float w = static_cast<float>(width - 10), h = static_cast<float>(height - 10);
  if (w <= 0 || h <= 0) return;
  if (dragPart == 1 || dragPart == 2) {
    // The box is inset by 5 pixels. Clamping holds the point on its edge while a captured drag
    // runs outside.
    float px = std::clamp((x - 5) / w, 0.0f, 1.0f), py = std::clamp((y - 5) / h, 0.0f, 1.0f);
    Snap(&px, &py);
    if (dragPart == 1)
      startX = px, startY = py;
    else
      endX = px, endY = py;
    if (ownerWindow) PlatformSendMessage(ownerWindow, kWmApp200 + codeChanged, 0, 0);
  } else {
    // Each handle reacts within 10 pixels on both axes. The start is tested first, so it wins
    // where the two overlap.
    const float lx = static_cast<float>(x - 5), ly = static_cast<float>(y - 5);
    auto near = [&](float px, float py) { return std::fabs(lx - px * w) <= 10 && std::fabs(ly - py * h) <= 10; };
    hoverPart = near(startX, startY) ? 1 : near(endX, endY) ? 2 : 0;
  }
  Redraw();
}

// The press position is ignored: what is dragged is the part that the last mouse move found.
void LGradientDirectionEditor::OnLButtonDown(int32_t, int32_t) {
  dragPart = hoverPart;
  if (dragPart == 0) return;
  if (hwnd) PlatformSetCapture(hwnd);
  if (ownerWindow) PlatformSendMessage(ownerWindow, kWmApp200 + codeBegin, 0, 0);
}

// The end message is sent only after a real drag, and the capture is released only if this window
// holds it. hoverPart stays 0 until the next move finds a part again.
void LGradientDirectionEditor::OnLButtonUp(int32_t, int32_t) {
  if (dragPart != 0 && ownerWindow) PlatformSendMessage(ownerWindow, kWmApp200 + codeEnd, 0, 0);
  hoverPart = dragPart = 0;
  Redraw();
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
}

void LGradientDirectionEditor::Draw(LDrawContext& context) {
  const bool enabled = Enabled(hwnd);
  const float w = static_cast<float>(width - 10), h = static_cast<float>(height - 10);
  context.Clear(background);
  if (w <= 0 || h <= 0) return;
  context.FillRectangle(enabled ? kLightGrey : kGrey, 5, 5, w, h);
  context.DrawRectangleColour(kLightGrey, 5, 5, w, h, 1);
  context.DrawLineColour(kLightGrey, 5, 5 + h / 2, 5 + w, 5 + h / 2, 1);
  context.DrawLineColour(kLightGrey, 5 + w / 2, 5, 5 + w / 2, 5 + h, 1);
  const float sx = 5 + w * startX, sy = 5 + h * startY, ex = 5 + w * endX, ey = 5 + h * endY;
  float dx = ex - sx, dy = ey - sy;
  // Scales the direction to length 1. When the points coincide the division is skipped, and the
  // arrow head below shrinks to nothing.
  if (std::fabs(dx) > 0.0001f || std::fabs(dy) > 0.0001f) {
    const float length = std::hypot(dx, dy);
    dx /= length, dy /= length;
  }
  const float t = owner ? static_cast<float>(CharsToPixelsX(1.5f)) : 10.0f;
  // The base of the arrow head, t pixels back from the tip; the shaft ends here.
  const float bx = ex - t * dx, by = ey - t * dy;
  context.DrawLineColour(enabled ? 0 : kLightGrey, sx, sy, bx, by, 1);
  context.FillRectangle(0xFFFFFF, sx - 3, sy - 3, 6, 6);
  context.DrawRectangleColour(!enabled ? kLightGrey : hoverPart == 1 ? kAmber : 0, sx - 3, sy - 3, 6, 6, 2);
  // The base corners lie half of t to each side, at right angles to the arrow. With the tip at
  // (100, 50), pointing right and t = 10, they are (90, 55) and (90, 45).
  const LGpPointF head[3] = {{ex, ey}, {bx - 0.5f * t * dy, by + 0.5f * t * dx}, {bx + 0.5f * t * dy, by - 0.5f * t * dx}};
  context.FillPolygonF(!enabled ? kLightGrey : hoverPart == 2 ? kAmber : 0, head, 3);
}

LGradientStopBar::~LGradientStopBar() { FreeList(stops); }

void LGradientStopBar::Attach(LWindow* ownerWindow, int32_t itemId) {
  LBufferedControl::Attach(ownerWindow, itemId);
  Clear();
}

// hover and selected point into the list, so they must be dropped together with its stops.
void LGradientStopBar::Clear() {
  FreeList(stops);
  hover = selected = nullptr;
  dragging = false;
}

int32_t LGradientStopBar::StopCount() const {
  int32_t n = 0;
  for (const LBarStop* s = stops; s; s = s->next) ++n;
  return n;
}

// Nothing is sent until notifyWindow is set.
void LGradientStopBar::Send(int32_t code) const {
  if (notifyWindow) PlatformSendMessage(notifyWindow, kWmApp200 + code, 0, 0);
}

// The bar starts m + 3 pixels down and ends as far from the bottom. With height 214 and m = 4 the
// span is 200, so y = 107 gives 0.5. Without room the result is -1, which OnLButtonDown rejects as
// a place for a stop.
float LGradientStopBar::PositionAt(int32_t y) const {
  const int32_t m = owner ? LinesToPixelsY(0.25f) : 4;
  const float span = static_cast<float>(height - 2 * m - 6);
  return span > 0 ? static_cast<float>(y - m - 3) / span : -1.0f;
}

void LGradientStopBar::OnMouseMove(int32_t x, int32_t y) {
  const int32_t m = owner ? LinesToPixelsY(0.25f) : 4;
  const int32_t c = owner ? CharsToPixelsX(1.5f) : 10;
  if (dragging && selected) {
    // A stop may be dragged past others; the list is put back in order by Draw.
    selected->position = std::clamp(PositionAt(y), 0.0f, 1.0f);
    Send(codeChanged);
  } else {
    hover = nullptr;
    // Only the rightmost c pixels, where the markers are drawn, can hover.
    if (width - c <= x && x <= width) {
      const float span = static_cast<float>(height - 2 * m - 6);
      // The first stop in list order within m + 3 pixels wins and ends the loop.
      for (LBarStop* s = stops; s && !hover; s = s->next)
        if (std::fabs(span * s->position + static_cast<float>(m + 3) - static_cast<float>(y)) <= m + 3) hover = s;
    }
  }
  Redraw();
}

// A press on a hovered marker selects and drags that stop. Elsewhere it adds a stop at the
// pointer's height, whatever its x, unless the position is off the bar or the list is full.
void LGradientStopBar::OnLButtonDown(int32_t, int32_t y) {
  if (hover) {
    selected = hover;
    dragging = true;
    if (hwnd) PlatformSetCapture(hwnd);
    Send(codeBegin);
  } else {
    const float p = PositionAt(y);
    if (p >= 0.0f && p <= 1.0f && StopCount() < kMaxGradientBarStops) {
      // A failed allocation still starts a drag, without a stop to move.
      LBarStop* stop = CheckedNew<LBarStop>();
      if (stop) {
        stop->position = p;
        stop->colour = newColour;
        stop->alpha = 255;
        stop->next = stops;
        stops = stop;
      }
      // The new stop becomes hovered and selected at once, so the same press goes on to drag it.
      hover = selected = stop;
      dragging = true;
      if (hwnd) PlatformSetCapture(hwnd);
      Send(codeBegin);
      Send(codeChanged);
    }
  }
  Redraw();
}

void LGradientStopBar::OnLButtonUp(int32_t, int32_t) {
  // A release without a drag must not release the capture or report an end.
  if (!dragging) return;
  dragging = false;
  if (hwnd) PlatformReleaseCapture();
  Send(codeEnd);
}

void LGradientStopBar::OnRButtonUp(int32_t, int32_t) {
  // The last remaining stop cannot be removed, nor can one be removed during a drag.
  if (dragging || !hover || StopCount() < 2) return;
  // Walking the links instead of the nodes lets the head be unhooked like any other stop.
  for (LBarStop** link = &stops; *link; link = &(*link)->next) {
    if (*link != hover) continue;
    *link = hover->next;
    break;
  }
  // Must come before the delete, or selected would point at freed memory; it moves to the first
  // stop left.
  if (selected == hover) selected = stops;
  delete hover;
  hover = nullptr;
  Redraw();
  Send(codeRemoved);
}

void LGradientStopBar::Draw(LDrawContext& context) {
  const bool enabled = Enabled(hwnd);
  const int32_t m = owner ? LinesToPixelsY(0.25f) : 4;
  const int32_t c = owner ? CharsToPixelsX(1.5f) : 10;
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  const float span = H - 2 * m - 6;
  context.Clear(background);
  for (const LBarStop* s = stops; s; s = s->next) {
    const float y = span * s->position + m + 3;
    // A triangle at the right edge whose tip points left at the bar, at the height of the stop's
    // position.
    const LGpPointF marker[3] = {{W - 1, y - m}, {W - 1, y + m}, {W - c, y}};
    if (s == hover) context.DrawPolygon(LSolidBrush(kAmber), marker, 3);
    context.FillPolygonF(!enabled ? kLightGrey : s == selected ? kAmber : 0, marker, 3);
  }
  const float barW = W - c, barY = static_cast<float>(m + 3);
  if (!enabled) {
    context.FillRectangle(kGrey, 1, barY, barW, span);
  } else if (stops) {
    // The positions handed to the brush have to rise, while new stops go in at the front and drags
    // ignore order. The comparator receives pointers to node pointers, hence the double
    // indirection.
    SortList(stops, [](const void* a, const void* b) {
      const float pa = (*static_cast<const LBarStop* const*>(a))->position;
      const float pb = (*static_cast<const LBarStop* const*>(b))->position;
      return pa < pb ? -1 : pa > pb ? 1 : 0;
    });
    std::vector<LColorAlpha> colours;
    std::vector<float> positions;
    const LBarStop* last = stops;
    // The end colours are repeated, opaque, at 0 and 1 so that the blend covers the whole bar:
    // stops at 0.3 and 0.7 give positions 0, 0.3, 0.7 and 1. With 18 stops the arrays reach 20
    // entries.
    colours.push_back({stops->colour, 255});
    positions.push_back(0);
    int32_t n = 0;
    for (const LBarStop* s = stops; s && n < kMaxGradientBarStops; s = s->next, ++n) {
      colours.push_back({s->colour, s->alpha});
      positions.push_back(s->position);
      last = s;
    }
    colours.push_back({last->colour, 255});
    positions.push_back(1);
    LGradientBrush brush;
    CreateLinearGradientBrush(&brush, 0, barY, 0, barY + span, colours.front(), colours.back(), 1);
    brush.SetStops(colours.data(), positions.data(), static_cast<int32_t>(colours.size()));
    context.FillRectangleWith(1, barY, barW, span, brush);
  }
  context.DrawRectangleColour(kLightGrey, 1, barY, barW, span, 1);
}
