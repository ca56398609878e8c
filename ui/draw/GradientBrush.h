// Gradient brush holders, of the same shape as LSolidBrush so every drawing
// operation takes them: a linear gradient between two points and an
// elliptical one from a centre colour to a surround colour. And the colour
// texts of template files.
#pragma once

#include <cstdint>

#include "frame/ColorAlpha.h"
#include "ui/draw/DrawContext.h"

class LGradientBrush : public LBrushHolder {
 public:
  // Preset colours at positions 0..1 along the line; a count below 1 or no
  // colours records InvalidParameter and changes nothing.
  void SetStops(const LColorAlpha* colours, const float* positions, int32_t count);
  // The 2-D part of the 4 x 4 row matrix appended to the brush's own line
  // transform; each call starts again from that transform.
  void SetTransform(const float matrix[16]);

  LGpMatrix initial;
  float transform4x4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class LEllipseGradientBrush : public LBrushHolder {
 public:
  // Positions run from the surround (0) to the centre (1).
  void SetStops(const LColorAlpha* colours, const float* positions, int32_t count);
  // The brush's transform becomes the 2-D part of the matrix.
  void SetTransform(const float matrix[16]);

  LColorAlpha centreColour;
  LColorAlpha surroundColour;
};

// wrap 1 mirrors the gradient beyond its ends; anything else repeats it.
LGradientBrush* CreateLinearGradientBrush(LGradientBrush* holder, float x1, float y1, float x2, float y2,
                                          const LColorAlpha& start, const LColorAlpha& end, int32_t wrap);
// An ellipse of radii rx, ry about (cx, cy), brightest at the centre less
// the offset; nothing is painted outside the ellipse.
LEllipseGradientBrush* CreateEllipseGradientBrush(LEllipseGradientBrush* holder, float cx, float cy, float offsetX,
                                                  float offsetY, float rx, float ry, const LColorAlpha& centre,
                                                  const LColorAlpha& surround);

// "FF8000", "0xff8000": red, green, blue from up to six hex digits (an 'x'
// drops the digits before it, fewer than six are padded with '0'). The
// colour's alpha is left as it was. Always true.
bool ParseHexColor(LColorAlpha* colour, const char16_t* text);
