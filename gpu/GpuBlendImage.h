// Alpha-blends one image over another through a quad on the GPU: colour
// source x alpha + destination x (1 - alpha), alpha a + destination alpha x
// (1 - a). Both end in BGRA32; false (nothing drawn) when the GPU is not
// usable.
#pragma once

struct LImageBuffer;

// textureRect: {left u, top v, right u, bottom v}; positionRect: {left, top,
// right, bottom} in clip space.
bool BlendImageGpu(LImageBuffer& destination, const LImageBuffer& source, const double textureRect[4],
                   const double positionRect[4]);
