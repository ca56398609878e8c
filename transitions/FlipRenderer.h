// Flip (id 31) turns the picture like a card about its vertical centre
// line, A on the front and B on the back; Page Curl (id 32) curls A away
// over a cone from a corner, uncovering B. Both draw on the scene
// renderer; BGRA32 only.
#pragma once

#include <cstdint>

#include "gpu/D3DRenderer.h"
#include "transitions/TransitionRenderer.h"

class LFlipRenderer : public LTransitionRenderer {
 public:
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

 private:
  LD3DRenderer renderer_;
  LD3DTexture texture_{&renderer_};
};

class LPageCurlRenderer : public LTransitionRenderer {
 public:
  // Two flag characters, left then top ('1' set, anything else not).
  explicit LPageCurlRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
  bool Left() const { return left_; }
  bool Top() const { return top_; }

 private:
  LD3DRenderer renderer_;
  double progress_ = 0;
  bool left_ = false, top_ = false;
};

// The cone angle and the turn of the page at a progress, in degrees.
void PageCurlDegrees(double progress, double* theta, double* rho);
