// The render nodes that move, scale and turn the picture by drawing the
// frame as one textured rectangle through a 4 x 4 transform with the scene
// renderer: Motion, Scale, Rotation, the three axis rotations and Shake.
#pragma once

#include <cstdint>

#include "effects/EffectFilter.h"
#include "effects/TransformMatrix.h"
#include "frame/ImageFormat.h"
#include "gpu/D3DRenderer.h"

class LEffect;
class LEffectParam;

// What one frame's render draws: the transform, the rectangle's corners in
// model units, the target size and whether edges are multisampled.
struct LQuadSetup {
  LMatrix4 transform;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // (x0, y0) bottom left, y up
  int32_t width = 0, height = 0;
  bool multisample = false;
  bool nothing = false;  // leave the frame unchanged
};

class LSceneTransformFilter : public LEffectFilter {
 public:
  // Takes a copy of the effect; outputFormat is the chain's picture.
  LSceneTransformFilter(const LFrameSourcePtr& upstream, const LEffect& effect, const LImageFormat& outputFormat);
  ~LSceneTransformFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Render(LImageBuffer& out, const LVideoFrame& frame, int64_t timeMs) override;

  // The transform of one frame; false when the frame cannot be drawn.
  virtual bool Setup(const LVideoFrame& frame, double position, LQuadSetup& setup) = 0;

 protected:
  // The parameter's value at the position, within its range (a value that
  // is not a number gives the default).
  double ValueAt(const char* key, double position) const;
  // The orthographic projection of the output: one unit is its height.
  LMatrix4 OutputProjection() const;
  double OutputAspect() const;
  // The transform drawn over the frame's rectangle fitted into the output,
  // at the output's size.
  void FitToOutput(const LVideoFrame& frame, const LMatrix4& transform, LQuadSetup& setup) const;

  LEffect* effect_ = nullptr;  // the node's own copy
  LImageFormat output_;
  LD3DRenderer renderer_;
  LD3DTexture texture_{&renderer_};  // the upstream picture, its memory kept from frame to frame
};

class LMotionFilter final : public LSceneTransformFilter {
 public:
  using LSceneTransformFilter::LSceneTransformFilter;
  bool Setup(const LVideoFrame& frame, double position, LQuadSetup& setup) override;
};

class LScaleFilter final : public LSceneTransformFilter {
 public:
  using LSceneTransformFilter::LSceneTransformFilter;
  bool Setup(const LVideoFrame& frame, double position, LQuadSetup& setup) override;
};

// Rotation (three angles with path modes) and the axis rotations (one angle,
// the axis from the type): perspective at the frame's size.
class LRotationFilter final : public LSceneTransformFilter {
 public:
  using LSceneTransformFilter::LSceneTransformFilter;
  bool Setup(const LVideoFrame& frame, double position, LQuadSetup& setup) override;
};

class LShakeFilter final : public LSceneTransformFilter {
 public:
  LShakeFilter(const LFrameSourcePtr& upstream, const LEffect& effect, const LImageFormat& outputFormat);
  ~LShakeFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool Setup(const LVideoFrame& frame, double position, LQuadSetup& setup) override;

 private:
  // New random targets for the offsets and the angle from the time on; the
  // same time always gives the same shake.
  void Regenerate(int64_t timeMs);

  int64_t nextRegeneration_ = 0;
  LEffectParam* lists_[3] = {};  // x offset, y offset, rotation
};

// The fitted rectangle of a frame of fw x fh inside an output of w x h (its
// aspect kept), as half-sizes in units of the output height.
void FitQuad(int32_t fw, int32_t fh, int32_t w, int32_t h, float* halfWidth, float* halfHeight);

// Makes the node of a transform effect (Motion, Scale, Rotation, the axis
// rotations, Shake) into out; false for other effects. A node that cannot
// be allocated leaves the shared null source (reported).
bool BuildTransformNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect,
                        const LImageFormat& outputFormat);
