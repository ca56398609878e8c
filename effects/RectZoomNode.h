// LRectZoomNode: draws its upstream frame through a view rectangle that
// moves from a start to an end rectangle (fractions of the frame: left,
// top, right, bottom) over the clip, at its own output size, on the scene
// renderer. LPanZoomNode is the Pan & Zoom effect's form of it; the Zoom
// transition draws single pictures through RenderAt.
#pragma once

#include <cstdint>

#include "effects/EffectFilter.h"
#include "gpu/D3DRenderer.h"

class LPanZoomEffect;

// (2t^3 - 3t^2 + 1) x start + (3t^2 - 2t^3) x end.
double SmoothStep(double start, double end, double t);

class LRectZoomNode : public LEffectFilter {
 public:
  LRectZoomNode(const LFrameSourcePtr& upstream, int32_t width, int32_t height, const double start[4],
                const double end[4], bool smooth);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Render(LImageBuffer& out, const LVideoFrame& frame, int64_t timeMs) override;
  // The picture through the view at the progress (0..1) into out, at the
  // node's size; 0 done, 2 failed.
  int RenderAt(LImageBuffer& out, const LImageBuffer& picture, double progress);

  // (time / length - motion start) / motion length within 0..1; 0 when the
  // motion length is below 0.00001.
  double ProgressAt(int64_t timeMs) const;
  // The view rectangle at a progress.
  void ViewAt(double progress, double view[4]) const;
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  double start[4];
  double end[4];
  bool smooth;
  double motionStart = 0.0;
  double motionLength = 1.0;

 protected:
  LRectZoomNode(const LFrameSourcePtr& upstream, const LPanZoomEffect& sizing, const double start[4],
                const double end[4]);

 private:
  int32_t width_, height_;
  LD3DRenderer renderer_;
  LD3DTexture texture_{&renderer_};
};

class LPanZoomNode final : public LRectZoomNode {
 public:
  // The upstream's size, fitted to the effect's aspect when it has one.
  LPanZoomNode(const LFrameSourcePtr& upstream, const LPanZoomEffect& effect);
};
