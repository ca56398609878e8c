// Page Flip (id 56): a diagonal fold line sweeps from a corner across the
// frame, turning A over like a page onto B, with a light-grey flap and its
// soft shadow; drawn in software. BGRA32 only.
#pragma once

#include <cstdint>

#include "transitions/TransitionRenderer.h"

class LPageFlipRenderer : public LTransitionRenderer {
 public:
  // Two flag characters, left then top; both set without a text, a text of
  // one character sets left only.
  explicit LPageFlipRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
  bool Left() const { return left_; }
  bool Top() const { return top_; }

 private:
  bool left_ = true, top_ = true;
};

// Whether pixel (x, y) of a width x height frame shows B with the fold at
// distance h from the corner.
bool PageFlipShowsB(int32_t x, int32_t y, int32_t width, int32_t height, float h, bool left, bool top);
// The major axis of the ellipse of perimeter p and minor axis b (Ramanujan's
// approximation), or -1 when there is none.
double EllipseMajorAxisForPerimeter(double p, double b);
