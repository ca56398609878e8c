// The frequency axis of the equaliser graphs (four equal quarters of the
// width: 10-100 Hz, 100-1000 Hz, 1000-10000 Hz, 10000-20000 Hz, linear or
// logarithmic within each) and the rescaling of their curve points.
#pragma once

#include <cstdint>

struct LCurvePoint {
  uint16_t x;
  uint16_t y;
};

// A curve drawn for a width and height.
struct LCurve {
  uint64_t count = 0;
  LCurvePoint* points = nullptr;
  uint16_t width = 0;
  uint16_t height = 0;
};

float PositionToFrequency(int32_t position, int32_t width, bool logarithmic);
// The inverse, truncated to a position; frequencies are held to 10..20000 Hz.
int32_t FrequencyToPosition(float frequency, int32_t width, bool logarithmic);
// Every point scaled to the new size (an old size of 0 counts as 1); the
// last point's x is exactly the new width.
void ScaleCurvePoints(LCurve* curve, uint16_t width, uint16_t height);
