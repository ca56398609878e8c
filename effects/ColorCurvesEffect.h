// LColorCurvesEffect (Color Curves): maps the picture's tones through four
// curves (one for all channels, one each for red, green and blue), each a
// list of control points and its lookup table. Not animated; the points are
// written and read one by one.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/CurveTable.h"
#include "project/Effect.h"

class LColorCurvesEffect final : public LEffect {
 public:
  LColorCurvesEffect();
  LColorCurvesEffect(const LColorCurvesEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LColorCurvesEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // The same points, in order, on all four curves (tables not compared).
  bool Equals(const LEffect& other) const override;
  bool HasKeyframes() const override { return false; }
  // "rgbcount=n&rgbx0=..&rgby0=..", then "red", "green" and "blue" alike.
  void WriteParams(LStringA* out) const override;
  // Empties the four curves (identity tables, no points), then reads the
  // points of each curve whose count is present; coordinates are clamped
  // to 0..255, at most kMaxCurvePoints points are read per curve and each
  // table is built once at the end.
  void ReadParams(const char* text) override;
  void SplitAt(LEffect* tail, double position) override;

  static constexpr int32_t kMaxCurvePoints = 256;

  LCurveTable rgb;
  LCurveTable red;
  LCurveTable green;
  LCurveTable blue;
};
