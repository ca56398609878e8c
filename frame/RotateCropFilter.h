// Source-side nodes of the frame graph: LRotateCropFilter turns frames by
// a multiple of 90 degrees and cuts a rectangle of the turned picture (a
// turned clip renders through it); LAlphaFlattenFilter composites frames
// that carry alpha onto black. FlattenAlphaOntoBlack is the in-place step
// both that node and the format conversions use.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"
#include "frame/QuarterTurn.h"

struct LImageBuffer;

// Composites the image onto opaque black in place: colour x alpha / 255,
// alpha 255 (ARGB1555: a pixel without its alpha bit becomes opaque
// black). 0 done (also for formats without alpha), 2 for an image that is
// not valid or the opaque 32-bit format, which has no colour to flatten.
int32_t FlattenAlphaOntoBlack(LImageBuffer& image);

class LRotateCropFilter final : public LFrameFilter {
 public:
  // The angle is reduced into 0..359 (-90 is 270); the rectangle (x0, y0,
  // x1, y1) of the turned picture is normalised, and an all-zero one
  // becomes the whole turned picture once the size is known. Formats the
  // turn cannot take are turned as BGRA32 (YUY2 as I420).
  LRotateCropFilter(const LFrameSourcePtr& upstream, int32_t angle, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // Only while the rectangle is all zero: the whole picture of a source of
  // width x height turned by the angle.
  void SetDefaultRect(int32_t width, int32_t height);

  LRotateCrop packed;  // angle and rectangle
  LRotateCrop planar;  // the same with luma and chroma fills

 private:
  void Describe();
  LVideoFrame input_;
  LImageBuffer converted_;
};

class LAlphaFlattenFilter final : public LFrameFilter {
 public:
  explicit LAlphaFlattenFilter(const LFrameSourcePtr& upstream, bool skip = false);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  uint8_t skip = 0;  // frames pass unchanged while set
};

// The upstream turned by degrees through an LRotateCropFilter (0 leaves it
// as it is); the shared null source when the node cannot be made.
LFrameSourcePtr CreateRotateCropFrameSource(const LFrameSourcePtr& upstream, int32_t degrees);
