// LMaskFilter: the node that applies the effects following a mask effect
// inside that mask. It renders those effects on a private copy of each frame
// and blends the result back into the input through a mask image that a
// subclass draws per frame. The mask subsystem makes the nodes of its mask
// effects through a registered maker; until one is registered, or when it
// declines, the base node passes frames through.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"
#include "frame/ImageBuffer.h"
#include "project/clips/EffectChain.h"

class LEffect;
class LStillFrameSource;

// GenerateMask's statuses.
enum : int32_t {
  kMaskDone = 0,
  kMaskCancelled = 1,
  kMaskFailed = 2,
  kMaskNone = 3,  // the node draws no mask: frames pass through
};

class LMaskFilter : public LFrameFilter {
 public:
  // Keeps its own copy of the mask effect, so the node needs nothing else
  // alive. soft: the mask carries grey levels of its own (gradient, image).
  LMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask, bool soft = false);
  ~LMaskFilter() override;

  // Takes a copy of the effect to render inside the mask (and a second copy
  // for the mask itself when the effect moves or reshapes the picture);
  // mask effects and Clear Mask are ignored. False when a copy could not be
  // made.
  bool AddEffect(const LEffect& effect);

  const LEffect* Mask() const { return mask_; }
  const LEffect* Effects() const { return frameChain_.effects; }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  // Draws the mask(s) for a frame of width x height at the clip position
  // (keyed values are taken there). Shape nodes fill the hard mask, and the
  // soft one too when feathered; soft nodes fill the soft mask.
  virtual int32_t GenerateMask(int32_t width, int32_t height, double position, LProgressSink& sink);
  // Whether the mask effect's edge is softened at present.
  virtual bool FeatheringActive() const { return false; }

  // The soft mask when feathered or soft, else the hard mask.
  LImageBuffer& CurrentMask() { return (soft_ || FeatheringActive()) ? softMask_ : hardMask_; }
  // processed takes input's pixels where the mask is black and a mix by the
  // mask's red byte elsewhere (only black and not-black without softness).
  // Skipped unless mask, processed and input are BGRA32 of one size.
  void BlendMasked(LImageBuffer& processed, const LImageBuffer& input);

  // Geometric effect types that move the mask with the picture.
  static bool IsGeometricEffect(int32_t typeId);

 protected:
  bool soft_;
  LImageBuffer hardMask_;
  LImageBuffer softMask_;

 private:
  bool FeedPipeline(LFrameSourcePtr& pipeline, LStillFrameSource*& still, const LEffectChain& chain,
                    const LImageBuffer& image, int64_t lengthMs, int64_t timeMs);

  LEffect* mask_ = nullptr;
  LEffectChain maskChain_;
  LEffectChain frameChain_;
  LFrameSourcePtr maskPipeline_;
  LStillFrameSource* maskStill_ = nullptr;
  LFrameSourcePtr framePipeline_;
  LStillFrameSource* frameStill_ = nullptr;
};

// Makes the mask node of a mask effect over upstream; null to decline.
using LMaskFilterMaker = LMaskFilter* (*)(const LFrameSourcePtr& upstream, const LEffect& mask);

// Registers the maker (null removes it).
void SetMaskFilterMaker(LMaskFilterMaker maker);

// The registered maker's node, else a pass-through mask node; null only when
// memory runs out (reported).
LMaskFilter* CreateMaskFilter(const LFrameSourcePtr& upstream, const LEffect& mask);

// Polygon Mask (48) and the circular, rectangular, gradient and image masks
// (110 to 113).
bool IsMaskEffectType(int32_t typeId);
