/*
 * Lets a user drag three markers under a histogram and turns their places into black point, white
 * point and midtone. A press picks a marker through HitTest and fixes its range, moves write the
 * new value into levels and rebuild its tone table, and the release ends the edit. The state
 * shared by these steps is selected, dragging and the drag limits, so a move without an earlier
 * hit on a marker just updates hover and the cursor. Repaints are split: marker changes touch the
 * bottom strip, new histograms the area above it.
 */
#include "ui/control/LevelsEditor.h"

#include <algorithm>
#include <cmath>

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/EditListener.h"
#include "ui/draw/DrawContext.h"

namespace {

int32_t Near(double v) { return static_cast<int32_t>(std::round(v)); }
constexpr uint32_t kGrey30 = 0x303030, kGrid = 0x5C5C5C, kDialog = 0x4B4B4B;
constexpr uint32_t kSizeWeCursor = 32644;
constexpr uint32_t kArrowCursor = 32512;

}  // namespace

// The table is built from the default values at once, so levels is consistent before the first
// SetLevels. The listener may be null and is not freed here.
LLevelsEditor::LLevelsEditor(int32_t channel, LEditListener* listener) : channel(channel), listener(listener) {
  BuildToneCurveTable(levels);
}

void LLevelsEditor::InvalidateMarkers() {
  if (hwnd) InvalidateArea(0, height - 15, width, 15);
}

// Gives the left edge of a marker 13 pixels wide, so the scale is width - 13. At width 268 black 0
// covers x 0 to 13 and white 255 covers 255 to 268. Where markers overlap, black wins over white
// and white over gamma.
int32_t LLevelsEditor::HitTest(int32_t x, int32_t y) const {
  if (y < height - 15) return -1;
  const double s = width - 13;
  const int32_t xb = Near(levels.inputBlack / 255.0 * s), xw = Near(levels.inputWhite / 255.0 * s);
  if (xb <= x && x <= xb + 13) return kLevelsMarkerBlack;
  if (xw <= x && x <= xw + 13) return kLevelsMarkerWhite;
  // The midtone is a fraction of the way from black to white, so the gamma marker travels along
  // when either end moves.
  const int32_t xg = Near((xw - xb) * levels.midtone) + xb;
  if (xg <= x && x <= xg + 13) return kLevelsMarkerGamma;
  return -1;
}

void LLevelsEditor::SetLevels(const LLevelsCurve& values) {
  if (values.inputBlack == levels.inputBlack && values.inputWhite == levels.inputWhite &&
      values.midtone == levels.midtone && values.outputBlack == levels.outputBlack &&
      values.outputWhite == levels.outputWhite)
    return;
  CopyToneCurve(levels, values);
  if (hwnd) InvalidateArea(0, 0, width, height);
}

void LLevelsEditor::SetHistograms(const LChannelHistograms& tables) {
  histograms = tables;
  if (hwnd) InvalidateArea(6, 0, width - 12, height - 15);
}

void LLevelsEditor::OnLButtonDown(int32_t x, int32_t y) {
  if (listener) listener->OnEditBegin();
  hover = -1;
  selected = HitTest(std::clamp(x, 0, std::max(width - 1, 0)), std::clamp(y, 0, std::max(height - 1, 0)));
  if (selected < 0) return;
  if (hwnd) PlatformSetCapture(hwnd);
  dragging = true;
  // The limits are taken once, at the press; they keep black from passing white and the other way
  // round.
  if (selected == kLevelsMarkerBlack) dragMin = 0, dragMax = levels.inputWhite;
  if (selected == kLevelsMarkerGamma) dragMin = levels.inputBlack, dragMax = levels.inputWhite;
  if (selected == kLevelsMarkerWhite) dragMin = levels.inputBlack, dragMax = 255;
  InvalidateMarkers();
}

void LLevelsEditor::OnMouseMove(int32_t x, int32_t y) {
  cursor = dragging || HitTest(x, y) >= 0 ? kSizeWeCursor : kArrowCursor;
  if (!dragging) {
    const int32_t hit = HitTest(x, y);
    if (hit != hover) {
      hover = hit;
      InvalidateMarkers();
    }
    return;
  }
  // At 13 pixels or less the division below would be by zero or the clamp would get crossed
  // bounds.
  if (width <= 13) return;
  // 6.5 is half a marker, so the pointer holds the marker by its centre. At width 268, x = 134
  // gives v = 127.5, which rounds to 128 for black or white; for gamma between 0 and 255 it gives
  // a midtone of 0.5.
  const double d = std::clamp(static_cast<double>(x), 6.5, width - 6.5);
  const double v = (d - 6.5) / (width - 13) * 255;
  const uint8_t b = static_cast<uint8_t>(std::clamp(Near(v), static_cast<int32_t>(dragMin), static_cast<int32_t>(dragMax)));
  if (selected == kLevelsMarkerBlack) levels.inputBlack = std::min(b, levels.inputWhite);
  if (selected == kLevelsMarkerWhite) levels.inputWhite = std::max(levels.inputBlack, b);
  if (selected == kLevelsMarkerGamma) {
    const double lo = levels.inputBlack, hi = levels.inputWhite;
    const double t = std::clamp(v, lo, hi);
    // With black and white equal there is no span to divide by, so the midtone becomes 0.
    levels.midtone = hi == lo ? 0.0f : static_cast<float>(std::clamp((t - lo) / (hi - lo), 0.0, 1.0));
  }
  BuildToneCurveTable(levels);
  InvalidateMarkers();
}

// OnEditEnd is sent just for a press that had caught a marker; any other release merely clears the
// selection.
void LLevelsEditor::OnLButtonUp(int32_t, int32_t) {
  selected = -1;
  if (!dragging) return;
  dragging = false;
  if (hwnd) PlatformReleaseCapture();
  if (listener) listener->OnEditEnd();
}

void LLevelsEditor::OnMouseLeave() {
  if (hover < 0) return;
  hover = -1;
  InvalidateMarkers();
}

void LLevelsEditor::Draw(LDrawContext& context) {
  const int32_t w = width, h = height;
  drawnShapes = 0;
  // Returns before the context is touched, leaving drawnShapes at 0.
  if (w < 14 || h < 16) return;
  context.SetAntialias(false);
  context.Clear(kDialog);
  context.FillRectInt(kGrey30, 7, 0, w - 12, h - 15);
  // A channel outside 0 to 3 falls back to table 0 and the grey bars.
  const uint32_t* counts = histograms.counts[channel >= 0 && channel < 4 ? channel : 0];
  // The tallest of the 255 drawn bins fills the full height. The floor of 1 avoids a division by
  // zero for an empty histogram. With a peak of 50 and a height of 100, a count of 25 is drawn 50
  // high.
  const uint32_t top = std::max<uint32_t>(*std::max_element(counts, counts + 255), 1);
  const uint32_t bar = channel == 1 ? 0x8080FF : channel == 2 ? 0x80FF80 : channel == 3 ? 0xFF8080 : 0x808080;
  const float areaW = static_cast<float>(w - 12), areaH = static_cast<float>(h - 15);
  for (int32_t i = 0; i < 255; ++i) {
    const float bh = static_cast<float>(counts[i]) * areaH / static_cast<float>(top);
    if (bh > 0) context.FillRectangle(bar, 6 + i * areaW / 255.0f, areaH - bh, areaW / 255.0f, bh);
  }
  const float xb = levels.inputBlack / 255.0f * (w - 12), xw = levels.inputWhite / 255.0f * (w - 12);
  const float xg = (xw - xb) * levels.midtone + xb;
  struct Marker {
    float x;
    int32_t code;
    uint32_t inner;
  } markers[] = {{xb, kLevelsMarkerBlack, 0x000000}, {xw, kLevelsMarkerWhite, 0xFFFFFF},
                 {xg, kLevelsMarkerGamma, 0x808080}};
  // Array order is paint order, so gamma lies on top where markers overlap. A marker is a 9 pixel
  // box with a 6 pixel tip above it, which together fill the 15 pixel strip; the tip is lighter
  // under the mouse.
  for (const Marker& m : markers) {
    const float x = m.x;
    context.FillRectangle(0x000000, x, static_cast<float>(h - 9), 13, 9);
    context.FillRectangle(0xFFFFFF, x + 1, static_cast<float>(h - 8), 11, 7);
    context.FillRectangle(m.inner, x + 2, static_cast<float>(h - 7), 9, 5);
    const LGpPointF tip[3] = {{x + 1, static_cast<float>(h - 9)}, {x + 11, static_cast<float>(h - 9)},
                              {x + 6, static_cast<float>(h - 15)}};
    context.FillPolygonF(m.code == hover ? 0xE1E1E1u : 0xA0A0A0u, tip, 3);
    context.DrawLineColour(0, x, static_cast<float>(h - 9), x + 6, static_cast<float>(h - 15), 1);
    context.DrawLineColour(0, x + 12, static_cast<float>(h - 9), x + 6, static_cast<float>(h - 15), 1);
    ++drawnShapes;
  }
  for (int k = 1; k < 4; ++k) {
    const float gx = (w - 12) * k / 4.0f;
    context.DrawLineColour(kGrid, gx, 0, gx, static_cast<float>(h - 16), 1);
  }
  context.DrawRectangleColour(kGrid, 6, 0, static_cast<float>(w - 12), static_cast<float>(h - 16), 1);
  // Turned on again for whatever is drawn on this context next.
  context.SetAntialias(true);
}
