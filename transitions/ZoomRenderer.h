// Zoom (id 34): zooms into clip A toward one place while zooming clip B out
// from another, and cross-fades the two zoomed pictures. At its zoomed end
// a clip's view is half the frame's width and height. BGRA32 only.
#pragma once

#include <cstdint>
#include <memory>

#include "transitions/FadeRenderers.h"
#include "transitions/TransitionRenderer.h"

struct LZoomParams {
  double ax = 0, ay = 0, bx = 0, by = 0;  // offsets of the places, -1..1
  int32_t bRectX = 50, bRectY = 50, aRectX = 50, aRectY = 50;
};

// "ax ay bx by aRectX aRectY bRectX bRectY": all eight, the four numbers
// parsing, or every field its default. Offsets beyond +/-10 are clamped,
// those not finite become 0 (+/-10 for infinities).
LZoomParams ParseZoomParams(const char16_t* text);

// Integer rectangles, right and bottom exclusive.
struct LZoomRect {
  int32_t left, top, right, bottom;
};

class LRectZoomNode;

// With the scene renderer the clips are drawn through two rectangle-zoom
// nodes (made on the first frame of a size); without it on the CPU.
class LZoomRenderer : public LTransitionRenderer {
 public:
  explicit LZoomRenderer(const LZoomParams& params, bool useNodes = false);
  ~LZoomRenderer() override;
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double t) override;
  // The zoomed picture of one clip at t into dest (out's format and size).
  void ZoomClip(LImageBuffer& dest, const LImageBuffer& clip, double t, bool isA) const;
  // The place (D') and view (S') of a clip at t, clamped to the frame.
  void RectsAt(double t, bool isA, int32_t width, int32_t height, LZoomRect* place, LZoomRect* view) const;

 private:
  bool RenderThroughNodes(LImageBuffer& first, LImageBuffer& second, const LImageBuffer& a,
                          const LImageBuffer& b, double t);

  LZoomParams params_;
  LFadeRenderer fade_;
  bool useNodes_;
  std::unique_ptr<LRectZoomNode> nodeA_, nodeB_;
};
