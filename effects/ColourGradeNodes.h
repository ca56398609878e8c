// The render nodes of the colour grades: Levels and Gradient Map (tone
// curves and the luma colour ramp), Color Balance and the five tone-curve
// looks (Sunglow, Electric, Redwood, Aqua, Orchid Light). Each keeps its own
// copy of the effect and the tables built from it for its whole life.
#pragma once

#include <cstdint>

#include "effects/LevelsCurve.h"

class LEffect;
class LFrameSourcePtr;
class LProgressSink;
struct LImageBuffer;

// The node of one of these effects over upstream; false for other effects.
bool BuildColourGradeNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Master, red, green, blue: each colour channel through its curve, then all
// three through the master; identity curves are skipped. 0 done, 1
// cancelled (asked after the walk), 2 for an image that is not 32-bit BGRA.
int32_t ApplyToneCurves(const LLevelsCurve curves[4], LProgressSink& sink, LImageBuffer& image);
// The curve of the five fields is the identity (mid exactly 0.5).
bool IsIdentityToneCurve(const LLevelsCurve& curve);
