// Blur (id 47): blurs clip A more and more, cross-fades the blurred A into
// the equally blurred B, and sharpens B back. BGRA32, BGR24, RGB565 and
// RGBA32.
#pragma once

#include <cstdint>

#include "transitions/TransitionRenderer.h"

class LBlurRenderer : public LTransitionRenderer {
 public:
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
};

// The blur radius of a progress on a frame of width x height: half the
// shorter side at 0.5, zero at both ends, by the square of the distance.
double BlurTransitionRadius(double progress, int32_t width, int32_t height);

// Blurs source into destination (allocated like the source when empty) by
// the nested-box Gaussian of the radius (0 copies, below 6 fades the blur
// in); formats 0, 1, 2 and 5, any other false. The 24-bit and RGB565 forms
// (BlurFrame24, BlurFrameRgb565) and RGBA32 (BlurFrameRgba32) filter their
// channels alike, as the BGRA32 blur does.
bool BlurImageByFormat(LImageBuffer& destination, const LImageBuffer& source, double radius);
