// Freeze Frame (the clip shows one frame of itself) and Position (the
// picture, fitted into the output, moved by a keyed offset).
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
struct LImageFormat;

// The node of either effect over upstream; target is the chain's output
// (Position draws at its size). False for other effects.
bool BuildFreezePositionNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                             const LImageFormat& target);

// Position's placement of a w x h picture on a W x H output: the fitted
// picture's size and its top-left corner after the offset (x and y in
// percent, adaptAR: both in units of the shorter output side).
struct LPositionPlacement {
  int64_t left = 0, top = 0, width = 0, height = 0;
};
LPositionPlacement PlacePosition(int32_t outWidth, int32_t outHeight, int32_t width, int32_t height, double x,
                                 double y, bool adaptAspect);
