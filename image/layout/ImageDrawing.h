// Putting an image buffer on a drawing surface's pixels (a window's
// offscreen picture): opaque copies of the whole image or of a region, and
// the blend of an image with per-pixel alpha over what the surface shows.
#pragma once

#include <cstdint>

struct LImageBuffer;
struct LSurfaceImage;

// Opaque copy at (x, y); the parts outside the surface are cut off. Packed
// RGB formats only; YUV and indexed images draw nothing.
void DrawImageToDC(LSurfaceImage& target, const LImageBuffer& image, int32_t x, int32_t y);
// The width x height pixels from the given source column (source row 0)
// at (x, y); the column and width are clipped to the image, so a region
// past the image's right edge draws only what the image has.
void DrawImageRegionToDC(LSurfaceImage& target, const LImageBuffer& image, int32_t x, int32_t y,
                         int32_t sourceColumn, int32_t width, int32_t height);
// Each pixel blended over the surface by its alpha: d + ((s - d) a 257 +
// 255) >> 16; a transparent image leaves the surface as it was, an opaque
// one gives the image exactly.
void AlphaDrawImageToDC(LSurfaceImage& target, const LImageBuffer& image, int32_t x, int32_t y);
