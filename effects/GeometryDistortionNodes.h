// The render nodes that rearrange or warp a frame's pixels without a 3-D
// transform: Mirror, Rotate, Tiles, Split Screen, Place in 360, Ripple and
// Raindrops, with the raindrop ring renderer and the drop schedule.
#pragma once

#include <cstdint>
#include <vector>

class LEffect;
class LFrameSourcePtr;
struct LImageBuffer;
struct LImageFormat;

// The node of one of these effects over upstream; target is the chain's
// output (Split Screen and Place in 360 draw at its size). False for other
// effects.
bool BuildGeometryDistortionNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                                 const LImageFormat& target);

// Mirror in place on a BGRA32 frame: mode 0 right half from the left, 1 left
// from the right, 2 bottom from the top, 3 top from the bottom. False for
// other modes or an unusable frame.
bool MirrorImage(LImageBuffer& frame, int32_t mode);

// Split Screen's placement of a fw x fh picture in part partIndex of a
// columns x rows grid over a W x H output: the cell (inclusive corners) and
// the scaled picture's rectangle. False for an empty grid, picture or
// output, or an unknown mode.
struct LSplitPlacement {
  int64_t cellLeft = 0, cellTop = 0, cellRight = 0, cellBottom = 0;
  int64_t x = 0, y = 0, width = 0, height = 0;  // the picture, in output pixels
};
bool PlaceSplitPart(int32_t columns, int32_t rows, uint32_t partIndex, int32_t mode, double scale, double hbias,
                    double vbias, int64_t outWidth, int64_t outHeight, int64_t frameWidth, int64_t frameHeight,
                    LSplitPlacement* out);

// Ripple's two triangle-like waves at a frame time, already divided by 9000.
void RippleWaves(int64_t timeMs, double* wx, double* wy);

// One raindrop: start time, size factor (0.3..1) and centre as fractions.
struct LRaindrop {
  int64_t startMs = 0;
  double size = 0, x = 0, y = 0;
};
// The drops visible at t for d drops a second with the node's seed: the
// newest ones, oldest first; each drop's draws depend only on the seed and
// its number, so a time always shows the same drops.
std::vector<LRaindrop> ScheduleRaindrops(uint32_t seed, double dropsPerSecond, int64_t timeMs);
// Draws one drop's ring on a BGRA32 frame in place (base radius R).
void RenderRaindropRing(LImageBuffer& frame, const LRaindrop& drop, int32_t baseRadius, int64_t timeMs);
