// LMaskWipeRenderer: the renderer of the wipes, reveals, splits, fans,
// radials, shapes, Checker Board, Dissolve Rough, Squares, Dissolve and the
// line transitions: clip B shows where a threshold sweeping 0..0xFFFFFF has
// passed the mask value, blended over a softness band. Masks are built once
// per frame size and cached as PNG files.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "transitions/TransitionRenderer.h"

class LMaskWipeRenderer : public LTransitionRenderer {
 public:
  explicit LMaskWipeRenderer(int32_t id);

  bool SupportsPixelFormat(int32_t format) override { return format >= 0 && format <= 9; }
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

  // Makes the mask for the frame's width and height, from the cache file
  // when it holds one of that size, else drawn anew and saved.
  virtual bool BuildMask(const LImageFormat& frame);
  // The cache file of the frame's size; false when there is no folder.
  virtual bool GetMaskFileName(const LImageFormat& frame, char16_t* path);

  uint32_t Softness() const { return softness_; }
  const LImageBuffer& Mask() const { return mask_; }

  // The thresholds at a progress (clamped to 0..1) for a softness.
  static void Thresholds(double progress, uint32_t softness, uint32_t* low, uint32_t* high);

 protected:
  // Turns a drawn grey picture into the mask and saves it; true when the
  // mask holds it (a failed save is ignored).
  bool AdoptAndSave(LImageBuffer& picture, const char16_t* path);

  int32_t id_;
  uint32_t softness_;
  LImageBuffer mask_;
};

// The softness of a wipe id.
uint32_t WipeSoftnessOf(int32_t id);
