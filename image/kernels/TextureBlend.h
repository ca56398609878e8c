// The screen blend of a texture over a frame, by a strength byte: film
// damage laid over the picture. Pixels with alpha 0 stay as they are; the
// others become opaque.
#pragma once

#include <cstdint>

struct LImageBuffer;

// texture: any format the buffer converts from, of the frame's size; frame:
// BGRA32. 0 done, 2 failed (sizes, formats, memory).
int32_t ApplyTextureScreenBlend(const LImageBuffer& texture, uint8_t strength, LImageBuffer& frame);
