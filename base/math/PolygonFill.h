// Filling polygons on image buffers (the masks of the stereoscopic output
// modes). Drawing on an image buffer is the image operations' service, which
// lies above this library: it registers its polygon fill here at start-up;
// tests register a double.
#pragma once

#include <cstdint>

struct LImageBuffer;

struct LPolygonPoint {
  float x = 0;
  float y = 0;
};

// Fills the closed polygon through count points with an opaque BGRA colour
// (0xAARRGGBB); true when it was drawn.
using LPolygonFillHook = bool (*)(LImageBuffer* image, const LPolygonPoint* points, int32_t count, uint32_t color);
void SetPolygonFillHook(LPolygonFillHook hook);

// Fills the polygon (4 or 6 points in the callers) with opaque white; false
// when no fill is registered, the arguments are bad or drawing failed.
bool FillPolygonWhite(LImageBuffer* image, const LPolygonPoint* points, int32_t count);
