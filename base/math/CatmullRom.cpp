/*
 * Evaluates the curve by three rounds of linear interpolation, from four points to three, two and
 * one.
 */
#include "base/math/CatmullRom.h"

float CatmullRomValue(const float* values, const float* positions, float x) {
  const float x0 = positions[0], x1 = positions[1], x2 = positions[2], x3 = positions[3];
  const float y0 = values[0], y1 = values[1], y2 = values[2], y3 = values[3];
  const float a1 = ((x1 - x) * y0 + (x - x0) * y1) / (x1 - x0);
  const float a2 = ((x2 - x) * y1 + (x - x1) * y2) / (x2 - x1);
  const float a3 = ((x3 - x) * y2 + (x - x2) * y3) / (x3 - x2);
  const float b1 = ((x2 - x) * a1 + (x - x0) * a2) / (x2 - x0);
  const float b2 = ((x3 - x) * a2 + (x - x1) * a3) / (x3 - x1);
  // At x = x1 this is b1, where a1 and a2 both equal y1, so the curve meets its points.
  return ((x2 - x) * b1 + (x - x1) * b2) / (x2 - x1);
}
