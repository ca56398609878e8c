// Inpainting of object-removal tiles: the masked pixels of a rectangle of
// the frame are made up from their surroundings. The AI tools bring the
// inpainting network; until then a classical fill (a multi-scale membrane
// that continues smooth surroundings, exact for linear gradients) stands
// behind InpaintOnCpu.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"

struct LImageBuffer;

// Fills output (BGRA32, the image's size, opaque) with the image where the
// mask's red byte is 0 and invented pixels elsewhere. 0 done, 1 cancelled,
// 2 failed (invalid input or no memory).
int InpaintOnCpu(const LImageBuffer& image, const LImageBuffer& mask, LImageBuffer& output, LProgressSink& sink);

// The frame's rectangle (x, y, width, height) laid over opaque white,
// inpainted under the tile mask into output (width x height). Progress is
// reported within 0.4 to 0.8 of the sink. 0 done, 1 cancelled, 2 failed.
int InpaintTile(LProgressSink& sink, LImageBuffer& output, const LImageBuffer& frame, int32_t x, int32_t y,
                int32_t width, int32_t height, const LImageBuffer& tileMask);
