// The first three operations of every painter and control: a device
// context's window extent against its viewport extent, set and read
// against the object's stored width and height. Ratios are window extent /
// viewport extent (0 where the viewport extent is 0); modes 1 and 3 keep
// the current ratio.
#pragma once

#include <cstdint>

class LDrawContext;

void ScaleDcExtents(LDrawContext& context, int32_t width, int32_t height, float sx, float sy, float* ratioX,
                    float* ratioY, int32_t mode);
void SetDcExtents(LDrawContext& context, int32_t width, int32_t height, int32_t x, int32_t y, float* ratioX,
                  float* ratioY, int32_t mode);
void GetDcExtentScale(LDrawContext& context, float* ratioX, float* ratioY);
