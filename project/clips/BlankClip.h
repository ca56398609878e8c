// LBlankClip: a generated picture (clip type 1): a solid colour, a colour
// gradient through any number of stops, or a tiled pattern picture, with
// its record and its frames.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "project/clips/Clip.h"

struct LGradientStop {
  uint32_t colour = 0;
  uint8_t alpha = 255;
  float position = 0.0f;  // 0 to 1 along the gradient
};

enum : int32_t { kBlankSolid = 0, kBlankGradient = 1, kBlankPattern = 2 };

class LBlankClip : public LClip {
 public:
  LBlankClip() : LClip(kClipBlank) {}
  LBlankClip(const LBlankClip& other);

  LClip* Clone() const override;
  // Only from another blank clip: the base state, then the look.
  void CopyFrom(const LClip& other, bool withEffects) override;
  // Full mode: every group. Description mode: only what the type shows.
  void WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                   const LClip* otherClip) const override;
  void ReadParams(const LParamMap& map) override;
  LFrameSourcePtr CreateSourceNode(LProject* project, const LRenderOutput& output,
                                   const LRenderSettings& settings) override;

  int32_t blankType = kBlankSolid;
  uint32_t colour = 0;
  uint8_t alpha = 255;
  LArray<LGradientStop> stops;
  int64_t patternIndex = 0;  // 0 to 56
  double patternScale = 10.0;
  bool patternSmooth = true;
  float gradientFrom[2] = {0.0f, 0.0f};
  float gradientTo[2] = {0.0f, 1.0f};
  int32_t gradientType = 4;

 private:
  void CopyLookFrom(const LBlankClip& other);
};
