// Roll (id 33): clip A swings out of the frame about its bottom-right
// corner, a quarter turn clockwise, uncovering clip B. Drawn on the scene
// renderer, or through the drawing surface when the scene renderer is not
// there; BGRA32 only.
#pragma once

#include <cstdint>

#include "transitions/TransitionRenderer.h"

class LRollRenderer : public LTransitionRenderer {
 public:
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
};

// out shows b with a turned by degrees about its corner (0 top left, 1 top
// right, 2 bottom left, 3 bottom right) on top; the scene renderer or, with
// useScene false, the drawing surface.
bool RotatePictureAboutCorner(double degrees, int32_t corner, bool clockwise, LImageBuffer& out,
                              const LImageBuffer& a, const LImageBuffer& b, bool useScene);
