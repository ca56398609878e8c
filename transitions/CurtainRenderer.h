// Curtain (id 55): two coloured theatre curtains close over clip A and open
// again over clip B, drawn in software with folds, a light gradient and a
// drape that pulls the inner edge back. BGRA32 only.
#pragma once

#include <cstdint>

#include "transitions/TransitionRenderer.h"

class LCurtainRenderer : public LTransitionRenderer {
 public:
  // The colour text "red green blue alpha"; magenta, opaque, when unusable.
  explicit LCurtainRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
  // Draws the left curtain into a cleared BGRA32 buffer of the curtain's
  // width: drape is the fraction its inner edge is pulled back at the
  // bottom (closing) or the top (opening).
  void DrawCurtain(LImageBuffer& curtain, double drape, bool closing) const;

  uint8_t blue = 255, green = 0, red = 255, alpha = 255;
};

// The width of each curtain and the drape at a progress, for a frame width.
struct LCurtainStep {
  int32_t width;
  double drape;
};
LCurtainStep CurtainStepAt(double progress, int32_t frameWidth);
