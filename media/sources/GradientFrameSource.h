// LGradientFrameSource: the frames of a blank clip filled with a linear or
// radial colour gradient. As a still it gives one frame per seek, at time
// 0; otherwise the same picture at every frame time of the output's rate
// until the duration (for a time line that plays frames at a rate).
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"

inline constexpr int32_t kGradientLinear = 4;  // any other type is radial

class LGradientFrameSource : public LFrameSource {
 public:
  // colours: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31; positions
  // 0 to 1; start and end {x, y} in fractions of the frame. Output formats
  // above 9 (YUV, indexed, none) become BGRA32 of the same size.
  LGradientFrameSource(const LVideoFormat& output, const uint32_t* colours, const float* positions, int32_t count,
                       const float start[2], const float end[2], int64_t duration, int32_t gradientType,
                       bool still = true);
  ~LGradientFrameSource() override;

  // A still: one frame, then false until the next seek. Otherwise frames at
  // the current time, which advances by the frame duration, while it lies
  // before the duration; the picture is drawn once.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // A still re-arms its frame; otherwise the current time moves.
  bool Seek(int64_t timeMs) override;

 private:
  bool Draw(LImageBuffer& bgra) const;

  uint32_t* colours_ = nullptr;
  float* positions_ = nullptr;
  int32_t count_ = 0;
  float start_[2];
  float end_[2];
  int32_t gradientType_;
  bool still_;
  bool delivered_ = false;
  double currentMs_ = 0.0;
  double frameMs_ = 0.0;
  LImageBuffer drawn_;  // the picture of a source that is no still
};

// The interpolation positions of the radial gradient (count + 1 entries,
// counted from the circle, 0, to its centre, 1): 0 for the boundary entry,
// then (1 - r) + r x position for each stop, the last exactly 1; r is the
// end point's distance from the start over the circle's radius.
void ComputeRadialGradientPositions(const float* positions, int32_t count, double r, float* out);
