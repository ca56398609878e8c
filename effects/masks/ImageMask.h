// The Image Mask (113): a picture file stretched into a rectangle of the
// frame; its brightness weighs the effects after it. The effect keeps the
// file's path and its last-write time, so an edited picture counts as a
// change.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "effects/masks/ShapeMasks.h"

class LImageMaskEffect final : public LRectangularMaskEffect {
 public:
  // The whole frame, no picture.
  LImageMaskEffect();
  // Takes the write time anew from the file when there is a path.
  LImageMaskEffect(const LImageMaskEffect& other);
  LEffect* Clone() const override;
  bool Equals(const LEffect& other) const override;
  bool IsActive() const override { return true; }
  // Keys only count while the picture exists.
  bool HasKeyframes() const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  LMaskFilter* CreateMaskNode(const LFrameSourcePtr& upstream) const override;

  char16_t path[kMaxPath] = {};
  int64_t etime = 0;  // seconds, the picture's last write; 0 unset or missing
};

// Whether the five built-in mask pictures are in the user data folder's
// "MaskImages".
bool AreMaskImagesPresent();
