// The nodes of Crop, Stretch, Letterbox and Blur Pad to Aspect Ratio. Each
// has the fixed output size its effect works out from the upstream's size
// and delivers BGRA32 frames of that size.
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
struct LImageBuffer;

// The centred destination-sized part of the source (uncovered pixels zero).
bool CropImageCentered(LImageBuffer& destination, const LImageBuffer& source);
// The source fitted into destination (its size set) keeping its aspect,
// centred, bars transparent black.
bool LetterboxImage(LImageBuffer& destination, const LImageBuffer& source);
// destination (its size set): the source enlarged to cover it and blurred,
// with the source centred on top.
bool BlurPadImage(LImageBuffer& destination, const LImageBuffer& source, double strength);
// The blur radius in pixels of Blur Pad at a strength for an output size.
double BlurPadRadius(double strength, int32_t width, int32_t height);

// The node of a ratio effect; false for other effects. A ratio side not in
// 1..10000, or a size that does not change, builds no node (out stays).
bool BuildAspectRatioNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
