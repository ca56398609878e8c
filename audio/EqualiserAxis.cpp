/*
 * Converts graph positions to frequencies and back, and resizes curves drawn on the graph. Both
 * conversions split the axis at the same quarters with mirrored formulas, so a change to one needs
 * the matching change in the other. Curve points are rescaled in place.
 */
#include "audio/EqualiserAxis.h"

#include <algorithm>
#include <cmath>

float PositionToFrequency(int32_t position, int32_t width, bool logarithmic) {
  double c = width > 0 ? static_cast<double>(position) / width : 0.0;
  // Position 0 is held just above the left edge, so the linear axis starts at 10.036 Hz.
  c = std::clamp(c, 1e-4, 1.0);
  double f;
  if (c <= 0.25) {
    // Halfway through this quarter, c = 0.125 gives about 31.6 Hz logarithmic and 55 Hz linear.
    f = logarithmic ? 100.0 / std::pow(10.0, 1.0 - 4.0 * c) : 10.0 + 360.0 * c;
  } else if (c <= 0.5) {
    double d = (c - 0.25) * 4.0;
    f = logarithmic ? 1000.0 / std::pow(10.0, 1.0 - d) : 100.0 + 900.0 * d;
  } else if (c <= 0.75) {
    double d = (c - 0.5) * 4.0;
    f = logarithmic ? 10000.0 / std::pow(10.0, 1.0 - d) : 1000.0 + 9000.0 * d;
  } else {
    double d = (c - 0.75) * 4.0;
    f = logarithmic ? 10000.0 + 10000.0 / std::pow(10.0, 1.0 - d) : 10000.0 + 10000.0 * d;
  }
  return static_cast<float>(f);
}

int32_t FrequencyToPosition(float frequency, int32_t width, bool logarithmic) {
  double f = std::clamp(static_cast<double>(frequency), 10.0, 20000.0);
  double w = width;
  double q = w / 4.0;
  double x;
  if (!logarithmic) {
    if (f <= 100.0) x = w * (f - 10.0) / 90.0 / 4.0;
    else if (f <= 1000.0) x = q + q * (f - 100.0) / 900.0;
    else if (f <= 10000.0) x = 2 * q + q * (f - 1000.0) / 9000.0;
    else x = 3 * w / 4.0 + q * (f - 10000.0) / 10000.0;
  } else {
    if (f <= 100.0) x = q * (1.0 - std::log10(100.0 / f));
    else if (f <= 1000.0) x = q + q * (1.0 - std::log10(1000.0 / f));
    else if (f <= 10000.0) x = 2 * q + q * (1.0 - std::log10(10000.0 / f));
    else x = 3 * w / 4.0 + q * std::max(0.0, 1.0 - std::log10(10000.0 / (f - 10000.0)));
  }
  // Truncation can bring a round trip back one position lower.
  return static_cast<int32_t>(x);
}

void ScaleCurvePoints(LCurve* curve, uint16_t width, uint16_t height) {
  double oldWidth = curve->width ? curve->width : 1;
  double oldHeight = curve->height ? curve->height : 1;
  for (uint64_t i = 0; i < curve->count; ++i) {
    curve->points[i].x = static_cast<uint16_t>(curve->points[i].x / oldWidth * width);
    curve->points[i].y = static_cast<uint16_t>(curve->points[i].y / oldHeight * height);
  }
  curve->width = width;
  curve->height = height;
  // Truncation above could leave the curve's end short of the right edge.
  if (curve->count > 0) curve->points[curve->count - 1].x = width;
}
