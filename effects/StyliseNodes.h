// The render nodes of the colour, stylise and distortion effects: Black and
// White, Auto Levels, Color Adjustments, Cartoon, X-ray, Border, Vignette,
// Waves, Wrap, Flip and View in 360. Each is an LKernelEffectFilter whose
// step reads the effect's values at the frame's clip position.
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
struct LImageBuffer;

// The node of one of these effects over upstream; false for other effects.
bool BuildStyliseNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);

// Wrap's CPU picture: shifted right by b and down by c of the sides (each
// taken modulo 1 first), wrapping around; with mirror, wrapped rows and
// columns are mirrored. destination gets the source's format and size.
bool WrapImage(LImageBuffer& destination, const LImageBuffer& source, double b, double c, bool mirror);

// Waves' phase in radians at a frame time for a speed.
double WavesPhase(double speed, int64_t timeMs);

// Border: a band of width w (0..0.5 of the shorter side) in the COLORREF
// colour (r | g << 8 | b << 16) around a BGRA32 frame; 0 done, 2 invalid.
int32_t DrawBorder(LImageBuffer& frame, double w, uint32_t colour);
