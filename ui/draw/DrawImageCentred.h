// The image view's picture: a dark grey field with the image unscaled in its
// centre, or the field alone when the image does not fit.
#pragma once

#include <cstdint>

class LDrawContext;
struct LImageBuffer;

inline constexpr uint32_t kImageViewBackground = 0x4B4B4B;

void DrawImageCentred(LDrawContext& context, int32_t width, int32_t height, LImageBuffer& image);
