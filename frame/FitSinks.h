// Sink-side adaptation nodes: they sit in front of a writer, which takes
// one pixel format and one size, and adapt frames pushed at another size
// (scaled, centred with black bars or cut, fitted keeping the shape, or
// made square-pixel) and format. Each factory returns the handle to push
// into; a null downstream gives a null sink of kind 2.
#pragma once

#include <cstdint>

#include "frame/FrameSink.h"
#include "frame/FrameSinkFilter.h"
#include "frame/QuarterTurn.h"

// Converts frames into the downstream's pixel format; frames already in it
// pass untouched. Accepts BGRA32 frames of the downstream's size.
class LFormatConvertSink final : public LFrameSinkFilter {
 public:
  explicit LFormatConvertSink(const LFrameSinkRef& downstream);
  bool PutFrame(const LVideoFrame& frame) override;

 private:
  LVideoFrame converted_;
};

// Places frames of width x height centred into the downstream's size:
// larger frames are cut, smaller ones padded with black (zero alpha).
class LCenterSink final : public LFrameSinkFilter {
 public:
  LCenterSink(int32_t width, int32_t height, const LFrameSinkRef& downstream);
  bool PutFrame(const LVideoFrame& frame) override;

  LRotateCrop rect;  // the part of an incoming frame that fills the downstream

 private:
  LVideoFrame out_;
};

// Scales frames of width x height to the downstream's size (smoothly).
class LScaleSink final : public LFrameSinkFilter {
 public:
  LScaleSink(int32_t width, int32_t height, const LFrameSinkRef& downstream);
  bool PutFrame(const LVideoFrame& frame) override;

 private:
  LVideoFrame out_;
};

// A conversion node is put between the scaler and downstreams of YUY2,
// I420 full range, NV12 or indexed formats.
LFrameSinkRef CreateScaledSink(int32_t width, int32_t height, const LFrameSinkRef& downstream);
// The downstream itself when it has that size; a conversion node in front
// of YUY2, NV12 and indexed downstreams.
LFrameSinkRef CreateCenterSink(int32_t width, int32_t height, const LFrameSinkRef& downstream);
// Frames of width x height scaled to fit inside the downstream keeping
// their shape, then centred with bars.
LFrameSinkRef CreateFitSink(int32_t width, int32_t height, const LFrameSinkRef& downstream);
// The size the fit sink scales to: max(1, round) of the constrained side.
void FitSinkSize(int32_t width, int32_t height, int32_t targetWidth, int32_t targetHeight, int32_t* fittedWidth,
                 int32_t* fittedHeight);
// Square-pixel frames for a downstream whose source format has non-square
// pixels: frames of H x display aspect wide are scaled to the downstream.
// The returned sink reports pixel aspect 1:1.
LFrameSinkRef CreateSquarePixelSink(const LVideoFormat& sourceFormat, const LFrameSinkRef& downstream);
