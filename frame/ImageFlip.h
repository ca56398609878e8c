// LImageFlip: mirrors an image left to right, flips it top to bottom, or
// both (a half turn), from a source into a destination or in place. Serves
// the flip effects, bottom-up frames of readers and capture, and the EXIF
// orientation of stills (LImageBuffer::ApplyExifOrientation).
#pragma once

#include <cstdint>

struct LImageBuffer;

enum LFlipMode : uint32_t {
  kFlipNone = 0,    // copy, or nothing in place
  kFlipMirror = 1,  // left to right
  kFlipVertical = 2,
  kFlipBoth = 3,
};

struct LImageFlip {
  uint32_t mode = kFlipNone;

  // Results: 0 done, 2 refused (mode above 3, invalid buffers, a format
  // without a kernel). Formats: packed pixels of 1 to 4 whole bytes, YUY2
  // and I420; the destination takes the source's format and size. When
  // destination is source the in-place form runs.
  int Apply(LImageBuffer& destination, const LImageBuffer& source) const;
  int ApplyInPlace(LImageBuffer& image) const;
};
