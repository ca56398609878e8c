// The Censor node (darken, pixelate or blur a keyed rectangle or ellipse)
// and the block-average kernel it shares with the Pixelate node.
#pragma once

#include <cstdint>

class LEffect;
class LFrameSourcePtr;
struct LImageBuffer;

// Every block x block tile (cut at the edges) of destination = the mean of
// the source's tile, per channel rounded down. Both BGRA32 of one size
// (destination may be source), else nothing.
void PixelateImage(LImageBuffer& destination, const LImageBuffer& source, int32_t block);

// The censor box of a W x H frame for centre and half-size percentages.
struct LCensorBox {
  int32_t cx = 0, cy = 0, hw = 0, hh = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
LCensorBox CensorBoxOf(double positionX, double positionY, double sizeX, double sizeY, int32_t width,
                       int32_t height);

// The node of a Censor effect; false for other effects.
bool BuildCensorNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect);
