/*
 * Fills brush holders with linear or elliptical gradients and later swaps their colour stops and
 * transforms. Caller stops pass through one routine that checks, clamps and sorts them, and the
 * result reaches the brush only when the check succeeds. The elliptical kind also reverses
 * positions and adds a transparent end. A holder must go through its create function before its
 * setters, since that builds the brush they modify.
 */
#include "ui/draw/GradientBrush.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/text/NumberText.h"

namespace {

LGpMatrix TwoDOf(const float m[16]) {
  LGpMatrix t;
  t.m[0] = m[0];
  t.m[1] = m[1];
  t.m[2] = m[4];
  t.m[3] = m[5];
  t.m[4] = m[12];
  t.m[5] = m[13];
  return t;
}

// Positions are clamped to 0..1 and kept in order, as the gradient reads them.
bool Stops(const LColorAlpha* colours, const float* positions, int32_t count, bool fromRim,
           std::vector<std::pair<float, uint32_t>>* out, LGpStatus* status) {
  if (count < 1 || !colours || !positions) {
    *status = kGpInvalidParameter;
    return false;
  }
  out->clear();
  for (int32_t i = 0; i < count; ++i) {
    float p = std::clamp(positions[i], 0.0f, 1.0f);
    // The elliptical brush counts from its centre while callers count from the rim, so 0.25 from
    // the rim is stored as 0.75.
    out->push_back({fromRim ? 1.0f - p : p, ArgbOf(colours[i])});
  }
  // The sort is stable, so two colours at the same position, a hard edge, keep the order they were
  // given in.
  std::stable_sort(out->begin(), out->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}

// The rim's colour ends at the rim: beyond it the brush is transparent.
void EndAtRim(std::vector<std::pair<float, uint32_t>>* stops) {
  // If the last stop lies short of 1, its colour is first carried on to 1. With 0xFFFF0000 last at
  // 0.8 this adds 0xFFFF0000 and then 0x00FF0000, both at 1.
  uint32_t rim = stops->empty() ? 0 : stops->back().second;
  if (stops->empty() || stops->back().first < 1.0f) stops->push_back({1.0f, rim});
  stops->push_back({1.0f, rim & 0x00FFFFFF});
}

}  // namespace

LGradientBrush* CreateLinearGradientBrush(LGradientBrush* holder, float x1, float y1, float x2, float y2,
                                          const LColorAlpha& start, const LColorAlpha& end, int32_t wrap) {
  holder->gpBrush = LGpBrush::Linear({x1, y1}, {x2, y2}, ArgbOf(start), ArgbOf(end));
  holder->gpBrush.wrap = wrap == 1 ? LGpWrap::TileFlipXY : LGpWrap::Tile;
  holder->hasGpBrush = true;
  // Kept because SetTransform starts from this line transform on each call; without it successive
  // matrices would pile up.
  holder->initial = holder->gpBrush.transform;
  std::fill(std::begin(holder->transform4x4), std::end(holder->transform4x4), 0.0f);
  // Steps of 5 hit the diagonal entries 0, 5, 10 and 15.
  for (int i = 0; i < 4; ++i) holder->transform4x4[i * 5] = 1;
  return holder;
}

void LGradientBrush::SetStops(const LColorAlpha* colours, const float* positions, int32_t count) {
  std::vector<std::pair<float, uint32_t>> stops;
  // On failure only lastStatus changes and the old stops stay.
  if (Stops(colours, positions, count, false, &stops, &gpBrush.lastStatus)) gpBrush.stops = std::move(stops);
}

void LGradientBrush::SetTransform(const float matrix[16]) {
  LGpMatrix t = initial;
  t.Multiply(TwoDOf(matrix), LGpMatrixOrder::Append);
  gpBrush.transform = t;
  std::copy(matrix, matrix + 16, transform4x4);
}

LEllipseGradientBrush* CreateEllipseGradientBrush(LEllipseGradientBrush* holder, float cx, float cy, float offsetX,
                                                  float offsetY, float rx, float ry, const LColorAlpha& centre,
                                                  const LColorAlpha& surround) {
  // The ellipse stays about (cx, cy); only its brightest point moves, to
  // the centre less the offset.
  holder->gpBrush = LGpBrush::Radial({cx, cy}, rx, ry);
  // With cx = 100 and an offset of 10 the focus lies at 90.
  holder->gpBrush.focus = {cx - offsetX, cy - offsetY};
  holder->gpBrush.argb = ArgbOf(centre);
  holder->gpBrush.argbTo = ArgbOf(surround);
  holder->gpBrush.stops = {{0.0f, ArgbOf(centre)}};
  holder->gpBrush.stops.push_back({1.0f, ArgbOf(surround)});
  EndAtRim(&holder->gpBrush.stops);
  holder->hasGpBrush = true;
  holder->centreColour = centre;
  holder->surroundColour = surround;
  return holder;
}

void LEllipseGradientBrush::SetStops(const LColorAlpha* colours, const float* positions, int32_t count) {
  std::vector<std::pair<float, uint32_t>> stops;
  if (!Stops(colours, positions, count, true, &stops, &gpBrush.lastStatus)) return;
  // New stops lose the transparent end made at creation, so it is added again.
  EndAtRim(&stops);
  gpBrush.stops = std::move(stops);
}

void LEllipseGradientBrush::SetTransform(const float matrix[16]) { gpBrush.transform = TwoDOf(matrix); }

bool ParseHexColor(LColorAlpha* colour, const char16_t* text) {
  uint8_t red = 0, green = 0, blue = 0;
  ParseHexColorW(text ? text : u"", &red, &green, &blue);
  // Red goes into the low byte, as in a COLORREF: "FF8000" becomes 0x0080FF.
  colour->color = uint32_t{red} | uint32_t{green} << 8 | uint32_t{blue} << 16;
  return true;
}
