// The renderers of the fade transitions: LFadeRenderer (Fade, Cross Fade,
// Fade through white, Fade through Black, Fade Out Left, Fade In Right),
// LColorFadeRenderer (Fade through Color) and LCustomFadeRenderer (Custom
// Fade with its through-colour flag and position).
#pragma once

#include <cstdint>

#include "transitions/TransitionRenderer.h"

class LFadeRenderer : public LTransitionRenderer {
 public:
  explicit LFadeRenderer(int32_t id) : id_(id) {}
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

 private:
  int32_t id_;
};

class LColorFadeRenderer : public LTransitionRenderer {
 public:
  // The colour from the parameter text over magenta of alpha 255.
  explicit LColorFadeRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
  uint32_t ColorWord() const { return colour_; }

 private:
  uint32_t colour_ = 0xFF000000u;
};

class LCustomFadeRenderer : public LTransitionRenderer {
 public:
  explicit LCustomFadeRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

 private:
  bool throughColor_ = false;
  int32_t position_ = 0;  // 0 centre, 1 fade out left, 2 fade in right
  uint32_t colour_ = 0xFF000000u;
};

// The two-phase amount of the fades through something: for p <= 0.5 clip A
// with r = 2p, else clip B with r = 2 - 2p, in single precision.
struct LFadePhase {
  bool useB;
  float r;
};
LFadePhase FadePhaseOf(double progress);

// True when a and b are valid and of one format and size, and out is
// described with that format and size.
bool TransitionFramesMatch(const LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b);
