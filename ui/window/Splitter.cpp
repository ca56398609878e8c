/*
 * Turns mouse messages into a bar position and draws the drag line by inverting pixels. A press
 * near the bar starts a drag and draws the line, each move erases it and draws it at the new
 * place, and the release erases it and stores the position as a ratio. SetExtent later derives the
 * position from that ratio when the client area changes size. While dragging, position has to be
 * where the line was last drawn, or the next erase would leave marks.
 */
#include "ui/window/Splitter.h"

#include <cairo.h>

#include <cstdlib>

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"

namespace {

constexpr int32_t kNearPixels = 5;
constexpr int32_t kLineThickness = 4;

}  // namespace

LSplitter::LSplitter(LSplitterKind k)
    : kind(k), cursor(k == kVerticalSplitter ? kSplitterCursorWe : kSplitterCursorNs) {}

// An extent of 500 with the default fractions allows 50 to 450. An extent of 0 would force
// everything to 0, so the mouse methods skip the call then.
int32_t LSplitter::Clamp(int32_t value) const {
  const int32_t lo = static_cast<int32_t>(extent * minFraction);
  const int32_t hi = static_cast<int32_t>(extent * maxFraction);
  if (value <= lo) return lo;
  return value > hi ? hi : value;
}

// The range lies across the bar's axis and excludes its end: start 100 and length 50 accept 100 to
// 149.
bool LSplitter::InRange(int32_t a, int32_t b) const {
  if (rangeLength == 0) return true;
  const int32_t r = kind == kVerticalSplitter ? a : b;
  return r >= rangeStart && r < rangeStart + rangeLength;
}

bool LSplitter::OnButtonDown(PlatformWindow window, int32_t a, int32_t b) {
  if (!InRange(a, b)) return false;
  // A second press during a drag must not draw again, since a second inversion would erase the
  // line.
  if (dragging) return true;
  int32_t p = BarCoordinate(a, b);
  // Nearness is judged by the raw pointer, before clamping moves the point.
  near = std::abs(position - p) < kNearPixels;
  if (!near) return false;
  PlatformSetCapture(window);
  dragging = true;
  if (extent) p = Clamp(p);
  position = p;
  LRect client{};
  PlatformGetClientRect(window, &client);
  dragLength = kind == kVerticalSplitter ? client.bottom - client.top : client.right - client.left;
  DrawFeedback(window, position);
  return true;
}

bool LSplitter::OnMouseMove(PlatformWindow window, int32_t a, int32_t b) {
  if (!InRange(a, b)) return false;
  int32_t p = BarCoordinate(a, b);
  near = std::abs(position - p) < kNearPixels;
  if (extent) p = Clamp(p);
  if (near || dragging) {
    const uint32_t previous = PlatformSetCursor(cursor);
    // Only the first change is remembered; later calls would return the resize cursor itself and
    // lose the one to give back.
    if (!cursorSet) {
      savedCursor = previous;
      cursorSet = true;
    }
  } else {
    if (!cursorSet) return false;
    if (savedCursor) PlatformSetCursor(savedCursor);
    savedCursor = 0;
    cursorSet = false;
    return true;
  }
  if (dragging && p != position) {
    // The first call erases the old line, the second draws the new one.
    DrawFeedback(window, position);
    DrawFeedback(window, p);
    position = extent ? Clamp(p) : p;
  }
  return true;
}

bool LSplitter::OnButtonUp(PlatformWindow window, int32_t a, int32_t b) {
  if (!InRange(a, b)) return false;
  if (!dragging) return false;
  DrawFeedback(window, position);
  int32_t p = BarCoordinate(a, b);
  if (extent) {
    p = Clamp(p);
    // A release at 150 in an extent of 600 stores 0.25; SetExtent(800) then answers 200.
    ratio = static_cast<double>(p) / extent;
  }
  position = p;
  dragging = false;
  PlatformReleaseCapture();
  return true;
}

int32_t LSplitter::SetExtent(int32_t e) {
  extent = e;
  if (ratio == 0) {
    if (e == 0) return 0;
    position = Clamp(position);
    ratio = static_cast<double>(position) / e;
    return position;
  }
  const int32_t p = static_cast<int32_t>(e * ratio);
  // The ratio survives an extent of 0, so the bar returns to its place when the window grows
  // again.
  if (e == 0) {
    position = p;
    return 0;
  }
  position = Clamp(p);
  return position;
}

void LSplitter::DrawFeedback(PlatformWindow window, int32_t at) {
  if (kind == kOffsetHorizontalSplitter && noFeedback) return;
  const int32_t length = rangeLength ? rangeLength : dragLength;
  int32_t x = 0, y = 0, w = 0, h = 0;
  if (kind == kVerticalSplitter) {
    x = at, y = rangeStart, w = kLineThickness, h = length;
  } else {
    x = rangeStart, y = at + (kind == kOffsetHorizontalSplitter ? offset : 0) - kLineThickness / 2;
    w = length, h = kLineThickness;
  }
  cairo_t* cr = PlatformGetWindowContext(window);
  if (!cr) return;
  PlatformDc dc = PlatformCreateDcOverCairo(cr);
  // A one-pixel checkerboard: rows of 0xAA and 0x55.
  uint8_t* bits = nullptr;
  PlatformGdiObject pattern = PlatformCreateDibSection(8, 8, &bits);
  if (dc && pattern && bits) {
    for (int32_t row = 0; row < 8; ++row) {
      for (int32_t col = 0; col < 8; ++col) {
        // The highest bit is the leftmost pixel: row 0 starts white, row 1 starts black.
        const bool set = ((row & 1) ? 0x55 : 0xAA) >> (7 - col) & 1;
        uint8_t* px = bits + (row * 8 + col) * 4;
        px[0] = px[1] = px[2] = set ? 0xFF : 0x00;
        px[3] = 0xFF;
      }
    }
    PlatformGdiObject brush = PlatformCreatePatternBrush(pattern);
    PlatformGdiObject old = PlatformSelectObject(dc, brush);
    // Anchoring the pattern to the line's corner makes both drawings at one place match pixel for
    // pixel.
    PlatformSetBrushOrg(dc, x, y, nullptr);
    PlatformPatBlt(dc, x, y, w, h, PATINVERT);
    // The brush has to leave the context before it can be deleted.
    PlatformSelectObject(dc, old);
    PlatformDeleteObject(brush);
  }
  if (pattern) PlatformDeleteObject(pattern);
  if (dc) PlatformDeleteDc(dc);
  PlatformReleaseWindowContext(cr);
}
