/*
 * Draws a fill sample and a grid of pattern cells, and turns clicks on them into owner
 * notifications. For a gradient the swatch extends the stops to cover 0 to 1, remaps them for the
 * radial case and loads them into a brush scaled to the control. In the grid, Draw works out the
 * cell size from the control's size and stores it for CellAt, so clicks match the picture after a
 * draw.
 */
#include "ui/control/FillSwatch.h"

#include <cmath>

#include "platform/WindowPaint.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/GradientBrush.h"

namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr uint32_t kHandCursor = 32649;
constexpr uint32_t kOutline = 0x7D7D7D;

bool Near(float a, float b) { return std::fabs(a - b) <= kEpsilon; }

// The flag must match the brush's real type, since the static_cast is unchecked.
void SetBlend(LBrushHolder& brush, const std::vector<LBlendEntry>& blend, bool radial) {
  std::vector<LColorAlpha> colours;
  std::vector<float> positions;
  for (const LBlendEntry& e : blend) {
    colours.push_back(LColorAlpha{e.colour, e.alpha});
    positions.push_back(e.position);
  }
  const int32_t n = static_cast<int32_t>(blend.size());
  if (radial)
    static_cast<LEllipseGradientBrush&>(brush).SetStops(colours.data(), positions.data(), n);
  else
    static_cast<LGradientBrush&>(brush).SetStops(colours.data(), positions.data(), n);
}

}  // namespace

std::vector<LBlendEntry> BuildFillBlend(const std::vector<LGradientStop>& stops) {
  std::vector<LBlendEntry> blend;
  if (stops.empty()) return blend;
  bool atStart = false, atEnd = false;
  // Stops at 0.25 and 1 give entries at 0, 0.25 and 1: an end that is missing gets the colour of
  // the first or last listed stop. The stops are taken in the order given and are not sorted.
  for (const LGradientStop& s : stops) {
    atStart = atStart || Near(s.position, 0.0f);
    atEnd = atEnd || Near(s.position, 1.0f);
  }
  if (!atStart) blend.push_back({stops.front().colour, 255, 0.0f});
  for (const LGradientStop& s : stops) blend.push_back({s.colour, s.alpha, s.position});
  if (!atEnd) blend.push_back({stops.back().colour, 255, 1.0f});
  return blend;
}

std::vector<LBlendEntry> RadialFillBlend(const std::vector<LBlendEntry>& blend, float ratio) {
  std::vector<LBlendEntry> out;
  if (blend.empty()) return out;
  out.push_back({blend.front().colour, blend.front().alpha, 0.0f});
  // Position 1 is the centre, so a stop at 0 ends up at ratio times the radius from the centre and
  // a stop at 1 in the middle. With ratio 0.5, positions 0, 0.5 and 1 become 0.5, 0.75 and 1, and
  // the outer half keeps the first colour.
  for (const LBlendEntry& e : blend) out.push_back({e.colour, e.alpha, 1.0f - ratio + ratio * e.position});
  return out;
}

void LColorSwatch::SetPattern(uint64_t index) {
  if (index != patternIndex) {
    patternIndex = index;
    patternCacheValid = false;
  }
  // Set even for an unchanged index, so choosing the same pattern again after a solid colour still
  // switches the kind.
  kind = kBlankPattern;
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LColorSwatch::OnMouseMove(int32_t, int32_t) { cursor = kHandCursor; }

void LColorSwatch::OnLButtonUp(int32_t x, int32_t y) {
  if (owner) owner->OnSwatchClick(this, x, y);
}

void LColorSwatch::Draw(LDrawContext& context) {
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const bool enabled = !hwnd || PlatformIsWindowEnabled(hwnd);
  if (!enabled) {
    context.Clear(0x4B4B4B);
  } else if (kind == kBlankSolid) {
    context.Clear(colour);
  } else if (kind == kBlankGradient) {
    const std::vector<LBlendEntry> blend = BuildFillBlend(stops);
    const float fx = w * fromX, fy = h * fromY, tx = w * toX, ty = h * toY;
    if (blend.empty()) {
      context.Clear(0);
    } else if (gradientType == kFillGradientLinear) {
      LGradientBrush brush;
      CreateLinearGradientBrush(&brush, fx, fy, tx, ty, LColorAlpha{0, 255}, LColorAlpha{0, 255}, 1);
      SetBlend(brush, blend, false);
      context.FillRectangleWith(0, 0, w, h, brush);
    } else if (gradientType == kFillGradientRadial) {
      // The radius reaches the corner farthest from the centre, so the ellipse covers the whole
      // control: for 100 by 60 with the centre at (20, 30), rx is 80, ry 30 and the radius about
      // 85.4.
      const float rx = std::fabs(fx - w / 2) + w / 2, ry = std::fabs(fy - h / 2) + h / 2;
      const float radius = std::sqrt(rx * rx + ry * ry);
      const float ratio = radius > 0 ? std::hypot(tx - fx, ty - fy) / radius : 0.0f;
      LEllipseGradientBrush brush;
      CreateEllipseGradientBrush(&brush, fx, fy, 0, 0, radius, radius, LColorAlpha{0, 255}, LColorAlpha{0, 255});
      SetBlend(brush, RadialFillBlend(blend, ratio), true);
      context.FillRectangleWith(0, 0, w, h, brush);
    }
  } else if (kind == kBlankPattern) {
    // The pattern pictures are not among the program's resources: a
    // missing pattern paints black.
    context.Clear(0);
  }
  context.DrawRectangleColour(kOutline, 0, 0, w, h, 1);
}

int32_t LPatternGrid::CellAt(int32_t x, int32_t y) const {
  const int32_t pitch = cellSize + gap;
  if (pitch <= 0 || width < pitch || height < pitch) return -1;
  const int32_t column = (x + scrollX) / pitch, row = (y + scrollY) / pitch;
  // With row flow, a width of 300 and a pitch of 100 there are 3 cells a row, so the point (150,
  // 230) without scroll lies in column 1, row 2, which is index 7.
  const int32_t index = rowFlow ? column + row * (width / pitch) : row + column * (height / pitch);
  return index >= 0 && index < itemCount ? index : -1;
}

void LPatternGrid::OnLButtonUp(int32_t x, int32_t y) {
  const int32_t index = CellAt(x, y);
  if (index < 0 || index == selected) return;
  selected = index;
  ++commandsSent;
  if (hwnd) {
    NotifyOwner();
    PlatformInvalidateRect(hwnd, nullptr, false);
  }
}

void LPatternGrid::Draw(LDrawContext& context) {
  context.Clear(0x404040);
  const int32_t main = rowFlow ? width : height;
  if (perLine <= 0 || width <= 0 || height <= 0) return;
  const int32_t pitch = main / perLine, c = pitch - gap;
  if (c <= 0) return;
  cellSize = c;
  if (width < pitch || height < pitch) return;
  // Counted from the pitch as in CellAt, not taken from perLine, so both use the same layout: a
  // width of 199 with perLine 20 and gap 8 gives pitch 9 and 22 cells a line.
  const int32_t across = (rowFlow ? width : height) / pitch;
  if (across <= 0) return;
  for (int32_t i = 0; i < itemCount; ++i) {
    const int32_t line = i / across, at = i % across;
    const int32_t column = rowFlow ? at : line, row = rowFlow ? line : at;
    if (i == selected)
      context.DrawRectangleColour(0x3232C8, static_cast<float>(pitch * column - scrollX),
                                  static_cast<float>(pitch * row - scrollY), static_cast<float>(pitch - 1),
                                  static_cast<float>(pitch - 1), static_cast<float>(margin));
    // Without the pattern pictures each cell shows as a black tile.
    context.FillRectInt(0, margin + column * (gap + c) - scrollX, margin + row * (gap + c) - scrollY, c, c);
  }
}
