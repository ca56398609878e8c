// LDeinterlaceFilter: the node behind an interlaced capture source that
// rebuilds every odd row from its neighbours, in place, so the two fields
// of a frame no longer comb.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

struct LVideoFrame;

class LDeinterlaceFilter : public LFrameFilter {
 public:
  explicit LDeinterlaceFilter(const LFrameSourcePtr& upstream) : LFrameFilter(upstream) {}
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
};

// Deinterlaces BGRA32, BGR24, YUY2 and I420 frames whose sides are
// multiples of 4; a frame flagged as a media-type change passes unchanged.
void DeinterlaceFrame(LVideoFrame& frame);
// Even rows stay; each odd row S becomes (4A + 2S + 4B - P - N + 4) >> 3
// clamped to 0..255 (A, B the rows around it, P and N the odd rows before
// and after as they were before any change, row 0 standing for P of row 1);
// the last row, when odd, becomes (4A + 5S - P + 4) >> 3.
void DeinterlacePlane(uint8_t* plane, int64_t stride, int64_t rowBytes, int64_t rows);
