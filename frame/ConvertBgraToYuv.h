// BGRA32 to YUY2, I420 limited and I420 full (the BGRA32 members of the
// families in frame/ConvertRgbToYuv.h, fed by rendering), and one colour
// turned into normalised BT.601 limited-range YUV for clearing NV12 textures.
#pragma once

#include "frame/ConvertRgbToYuv.h"

template <>
bool ConvertRgbToYuy2<kPixelBgra32>(LImageBuffer& destination, const LImageBuffer& source);
template <>
bool ConvertRgbToI420Limited<kPixelBgra32>(LImageBuffer& destination, const LImageBuffer& source);
template <>
bool ConvertRgbToI420Full<kPixelBgra32>(LImageBuffer& destination, const LImageBuffer& source);

// The same three members, named for direct callers (disc authoring converts
// rendered frames with the limited one).
bool ConvertBgra32ToYuy2(LImageBuffer& destination, const LImageBuffer& source);
bool ConvertBgra32ToI420Limited(LImageBuffer& destination, const LImageBuffer& source);
bool ConvertBgra32ToI420Full(LImageBuffer& destination, const LImageBuffer& source);

// Y, Cb, Cr as fractions of 255 in 32-bit float: limited-range Y; exact
// greys get chroma 128/255, other colours full-range chroma mapped into
// 16..240.
void ColorToNormalizedYuv(int r, int g, int b, float* y, float* cb, float* cr);
// Full-range chroma as fractions of 255 (greys at 128/255):
// Cb = (886 (B + 256) - 299 R - 587 G) / (1.772 x 255000),
// Cr = (701 (R + 256) - 114 B - 587 G) / (1.402 x 255000).
void ColorToNormalizedChroma(int r, int g, int b, float* cb, float* cr);
