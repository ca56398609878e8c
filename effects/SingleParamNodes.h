// The nodes whose whole work per frame is one or two values of their
// effect and one kernel: Exposure, Hue, Hue Cycle, Edge Detection, Circular
// Blur, Fisheye (and Fisheye Removal) and Glitch.
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;

// The node of one of these effects over upstream; false for other effects.
bool BuildSingleParamNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Exposure's curve exponent at a value (clamped to -1..1): 10^value.
double ExposureFactor(double value);
// Hue's angle in whole degrees at a value, rounded half away from zero.
int32_t HueDegrees(double value);
