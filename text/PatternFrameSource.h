// LPatternFrameSource: the picture of a pattern blank clip, one of the
// pattern tiles repeated over the frame. A still: one frame after each
// seek, the tiled canvas kept between reads.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"

class LPatternFrameSource : public LFrameSource {
 public:
  // The tile of the resource at the scale (kept to 0.01..100); smooth 1
  // scales the canvas smoothly, 0 fast.
  LPatternFrameSource(const LVideoFormat& requested, int32_t resourceId, double scale, int32_t smooth);

  // The frame once after each seek: false on the second read, and false
  // (with an opaque magenta frame) when the tile could not be loaded.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;

  // The canvas size for a w x h tile at the scale on a W x H frame.
  static void CanvasSize(int32_t w, int32_t h, double scale, int32_t W, int32_t H, int32_t* cw, int32_t* ch);
  const LImageBuffer& Canvas() const { return canvas_; }

  double frameDuration = 0;
  bool delivered = false;
  double tileScale = 1;
  int32_t smooth = 1;

 private:
  bool Tile();
  LImageBuffer pattern_;
  LImageBuffer canvas_;
};

// The pattern source of a tile resource; the null source for an id outside
// the 57 tiles.
LFrameSourcePtr CreatePatternSource(const LVideoFormat& requested, int32_t resourceId, double scale, bool smooth);
