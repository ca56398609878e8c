// LPanZoomEffect (Pan & Zoom): moves and scales a viewing rectangle from a
// start rectangle to an end rectangle over the clip, optionally giving the
// output an aspect ratio. No keyed parameters: plain numbers written as a
// space-separated list; cuts narrow the span of the animation a clip covers.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "project/Effect.h"

class LPanZoomEffect final : public LEffect {
 public:
  LPanZoomEffect();
  LPanZoomEffect(const LPanZoomEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LPanZoomEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // Ratios compared crosswise (16:9 equals 32:18), rectangles within 2^-52,
  // the preview flags; the span is not compared.
  bool Equals(const LEffect& other) const override;
  bool HasKeyframes() const override { return true; }
  // The picture changes over the whole clip: 0 to 1.
  bool GetKeyTimeRange(double* first, double* last) const override;
  // "x y x y x y x y w h": both rectangles with six decimals, then the ratio.
  void WriteParams(LStringA* out) const override;
  // Resets both rectangles to the whole frame and the ratio to none, then
  // reads numbers ("," read as ".") until one does not parse.
  void ReadParams(const char* text) override;
  void TrimKeyframes(double position, bool keepBefore) override;
  void ShiftKeyframes(double value) override { spanStart = value; }  // sets
  void ScaleKeyframes(double value) override { spanLength = value; }  // sets
  // Divides the movement: this ends at the rectangle at the cut, the tail
  // starts there.
  void SplitAt(LEffect* tail, double position) override;
  // Enlarges one side to the ratio; a result outside 1..16384 changes
  // nothing.
  void AdjustOutputSize(int32_t* width, int32_t* height) const override;

  bool HasAspect() const { return aspectWidth != 0 && aspectHeight != 0; }

  double start[4] = {0, 0, 1, 1};  // first corner x, y, opposite corner x, y
  double end[4] = {0.25, 0.25, 0.75, 0.75};
  double spanStart = 0.0;
  double spanLength = 1.0;
  uint8_t preview = 0;  // the editor's "Preview effect" switch
  int32_t aspectWidth = 0;
  int32_t aspectHeight = 0;
};
