/*
 * Edits gradient stops on a horizontal strip with a marker below it for each stop. The stops lie
 * in a vector ordered by position, and the selection is an index into it, so every insertion or
 * move has to update that index. Mouse methods find the nearest marker, drag it and report to the
 * listener, while drawing takes its colours from GradientPreviewRow. That function and the ordered
 * insertion rely on sorted stops; the constructor and SetStops take a list as it is, so it must
 * arrive sorted.
 */
#include "ui/control/GradientStopEditor.h"

#include <algorithm>
#include <cmath>

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/EditListener.h"
#include "ui/draw/DrawContext.h"

namespace {

constexpr uint32_t kSizeWeCursor = 32644;
constexpr uint32_t kArrowCursor = 32512;

// Swaps red and blue, since stops hold 0xRRGGBB and drawing takes COLORREF: 0xFFC800 becomes
// 0x00C8FF.
uint32_t Colorref(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

// Inserts after every stop whose position is not greater; the index.
int32_t InsertOrdered(std::vector<LEditorStop>& stops, LEditorStop stop) {
  // The binary search needs the stops already sorted. Adding 0.5 to 0, 0.5 and 1 gives index 2,
  // behind its equal.
  auto at = std::upper_bound(stops.begin(), stops.end(), stop.position,
                             [](float p, const LEditorStop& s) { return p < s.position; });
  return static_cast<int32_t>(stops.insert(at, stop) - stops.begin());
}

}  // namespace

// Fills n pixels of 0xRRGGBB by blending between the two stops around each one; an empty list
// leaves row untouched. Black at 0 and white at 1 with n = 4 give t = 0.5 at pixel 2, where each
// channel is 127.5, rounded to 128: 0x808080.
void GradientPreviewRow(const std::vector<LEditorStop>& stops, int32_t n, uint32_t* row) {
  if (stops.empty() || n <= 0) return;
  // With a single stop both indices are 0, the span is zero and the whole row takes its colour.
  size_t left = 0, right = stops.size() > 1 ? 1 : 0;
  for (int32_t f = 0; f < n; ++f) {
    // t only grows, so the pair of stops only moves forward and one pass is enough.
    const float t = static_cast<float>(f) / static_cast<float>(n);
    while (stops[right].position < t && right + 1 < stops.size()) left = right++;
    const float span = stops[right].position - stops[left].position;
    float m = 0;
    // Stops at the same position would divide by zero, so m stays 0 there. A pixel before the
    // first stop has a negative m, which is raised to 0 and gives the first colour.
    if (span > 0) {
      m = (t - stops[left].position) / span;
      if (!(m > 0)) m = 0;
    }
    uint32_t out = 0;
    for (int shift = 16; shift >= 0; shift -= 8) {
      const float a = static_cast<float>(stops[left].colour >> shift & 0xFF);
      const float b = static_cast<float>(stops[right].colour >> shift & 0xFF);
      const float v = std::clamp(std::round(a * (1 - m) + b * m), 0.0f, 255.0f);
      out |= static_cast<uint32_t>(v) << shift;
    }
    row[f] = out;
  }
}

LGradientStopEditor::LGradientStopEditor(LEditListener* listener, const std::vector<LEditorStop>& list)
    : listener(listener), stops(list) {}

void LGradientStopEditor::Invalidate() {
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LGradientStopEditor::SetStops(const std::vector<LEditorStop>& list) {
  // An empty list is ignored and the present stops stay.
  if (list.empty()) return;
  stops = list;
  // Keeps the selection inside a shorter list: index 4 becomes 2 when three stops remain. No
  // selection, -1, stays so.
  if (selected >= static_cast<int32_t>(stops.size())) selected = static_cast<int32_t>(stops.size()) - 1;
  Invalidate();
}

void LGradientStopEditor::AddStop(uint32_t colour, float position) {
  selected = InsertOrdered(stops, {colour, std::clamp(position, 0.0f, 1.0f)});
  Invalidate();
}

void LGradientStopEditor::SetSelectedColour(uint32_t colour) {
  if (selected < 0 || selected >= static_cast<int32_t>(stops.size())) return;
  stops[static_cast<size_t>(selected)].colour = colour;
  Invalidate();
}

void LGradientStopEditor::DeleteSelected() {
  // At least one stop always remains after a deletion.
  if (stops.size() < 2 || selected < 0 || selected >= static_cast<int32_t>(stops.size())) return;
  stops.erase(stops.begin() + selected);
  selected = 0;
  Invalidate();
}

// The strip has a margin of 6 pixels on each side. At width 212 it spans 200 pixels, so x = 106
// gives 0.5; x beyond either end gives 0 or 1.
float LGradientStopEditor::PositionAt(int32_t x) const {
  if (width <= 12) return 0;
  const int32_t clamped = x < 7 ? 6 : std::min(std::max(x, 6), width - 6);
  return static_cast<float>(clamped - 6) / static_cast<float>(width - 12);
}

// Picks the stop nearest in position, the lower index on a tie, then requires the pointer to be
// less than 14 pixels from its marker. At width 212 a stop at 0.5 has its marker at 106 and can be
// hit from 93 to 119. Returns -1 for a miss.
int32_t LGradientStopEditor::HitTest(int32_t x, int32_t y) const {
  if (y < 0 || y > height) return -1;
  const float p = PositionAt(x);
  int32_t best = -1;
  float bestDistance = 0;
  for (size_t i = 0; i < stops.size(); ++i) {
    const float d = std::fabs(stops[i].position - p);
    if (best < 0 || d < bestDistance) best = static_cast<int32_t>(i), bestDistance = d;
  }
  if (best < 0) return -1;
  const int32_t marker = static_cast<int32_t>((width - 12) * stops[static_cast<size_t>(best)].position) + 6;
  return std::abs(x - marker) < 14 ? best : -1;
}

void LGradientStopEditor::OnLButtonDown(int32_t x, int32_t y) {
  const int32_t hit = HitTest(x, y);
  // A press away from the markers clears the selection, with no call to the listener.
  selected = hit;
  Invalidate();
  dragging = hit >= 0;
  if (!dragging) return;
  if (hwnd) PlatformSetCapture(hwnd);
  if (listener) listener->OnEditBegin();
}

void LGradientStopEditor::OnMouseMove(int32_t x, int32_t y) {
  if (dragging && selected >= 0 && selected < static_cast<int32_t>(stops.size())) {
    LEditorStop moved = stops[static_cast<size_t>(selected)];
    moved.position = std::clamp(PositionAt(x), 0.0f, 1.0f);
    // Taking the stop out and inserting it again keeps the order when it passes a neighbour, and
    // selected follows it. With 0, 0.4, 0.6 and 1, dragging index 1 to 0.7 makes it index 2.
    stops.erase(stops.begin() + selected);
    selected = InsertOrdered(stops, moved);
    Invalidate();
    if (listener) listener->OnEditChanged();
    return;
  }
  const int32_t hit = HitTest(x, y);
  if (hit == hover) return;
  hover = hit;
  cursor = hit >= 0 ? kSizeWeCursor : kArrowCursor;
  if (hwnd) {
    // The capture is held while a marker is hovered, so moves outside the window still arrive and
    // can end the hover.
    if (hit >= 0)
      PlatformSetCapture(hwnd);
    else
      PlatformReleaseCapture();
  }
}

void LGradientStopEditor::OnLButtonUp(int32_t x, int32_t y) {
  dragging = false;
  const bool overStop = y >= 0 && y <= height && HitTest(x, y) >= 0;
  if (hwnd && !overStop) PlatformReleaseCapture();
  if (listener) listener->OnEditEnd();
}

void LGradientStopEditor::OnMouseLeave() {
  if (dragging && listener) listener->OnEditEnd();
  dragging = false;
  // Resetting hover makes the next move onto a marker count as a change, which sets the cursor and
  // the capture again.
  hover = -1;
  if (hwnd) PlatformReleaseCapture();
  Invalidate();
}

void LGradientStopEditor::Draw(LDrawContext& context) {
  const int32_t w = width, h = height;
  // Below this size there is no room for the strip above the 8-pixel marker row.
  if (w < 14 || h < 15) return;
  const int32_t n = w - 12;
  context.SetAntialias(false);
  context.Clear(0x4B4B4B);
  context.FillRectInt(0x303030, 7, 0, n, h - 8);
  std::vector<uint32_t> row(static_cast<size_t>(n));
  GradientPreviewRow(stops, n, row.data());
  for (int32_t f = 0; f < n && !stops.empty(); ++f) context.FillRectInt(Colorref(row[static_cast<size_t>(f)]), 6 + f, 0, 1, h - 8);
  context.DrawRectangleColour(0, 6, 0, static_cast<float>(n), static_cast<float>(h - 8), 1);
  for (size_t i = 0; i < stops.size(); ++i) {
    // The left edge of a marker 13 pixels wide, so its centre is x + 6, which makes up for the
    // strip's margin: at width 212 a stop at 0.5 has x = 100 and centre 106.
    const float x = std::ceil(n * stops[i].position);
    context.FillRectangle(0x000000, x, static_cast<float>(h - 8), 13, 8);
    context.FillRectangle(0xFFFFFF, x + 1, static_cast<float>(h - 7), 11, 6);
    context.FillRectangle(Colorref(stops[i].colour), x + 2, static_cast<float>(h - 6), 9, 4);
    const LGpPointF tip[3] = {{x + 1, static_cast<float>(h - 8)}, {x + 11, static_cast<float>(h - 8)},
                              {x + 6, static_cast<float>(h - 14)}};
    context.FillPolygonF(0xA0A0A0, tip, 3);
    context.DrawLineColour(0, x, static_cast<float>(h - 8), x + 6, static_cast<float>(h - 14), 1);
    context.DrawLineColour(0, x + 12, static_cast<float>(h - 8), x + 6, static_cast<float>(h - 14), 1);
    if (static_cast<int32_t>(i) == selected) {
      // Black dashes over a white line stay visible on any colour. At height 76 a dash is 10
      // pixels, and black runs from 1 to 11, 21 to 31 and 41 to 51. The test for dash > 0 matters
      // at heights 15 and 16, where the loop would never advance.
      const float dash = (h - 16) / 6.0f;
      context.DrawLineColour(0xFFFFFF, x + 6, 1, x + 6, static_cast<float>(h - 15), 1);
      for (float y = 1; dash > 0 && y < h - 15; y += 2 * dash)
        context.DrawLineColour(0, x + 6, y, x + 6, std::min(y + dash, static_cast<float>(h - 15)), 1);
    }
  }
  context.SetAntialias(true);
}
