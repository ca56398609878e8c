// LCustomMaskRenderer: the Custom transition, which mixes the two clips
// through a grey mask picture (a built-in mask or a picture file) zooming
// about a point of the frame; BlendThroughMask is its per-format mix.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "transitions/TransitionRenderer.h"

struct LCustomMaskParams {
  double zoom = 1.0;
  double centreX = 0.5;
  double centreY = 0.5;
  bool zoomIn = false;
  bool invert = false;
  char16_t mask[260] = {};  // a file path or "?PRESETMASK<index>"
};

// Zoom is kept within 0..kCustomZoomMax and the centre within
// -kCustomCentreReach..1 + kCustomCentreReach; values that are not finite
// keep their defaults.
inline constexpr double kCustomZoomMax = 1000.0;
inline constexpr double kCustomCentreReach = 10.0;

// The six fields "%31s %31s %31s %d %d %259[^\n]", as many as match.
LCustomMaskParams ParseCustomMaskParams(const char16_t* text);

// The mask picture index of a "?PRESETMASK%d" text (0 when unreadable);
// -1 when the text is not a preset marker.
int32_t PresetMaskIndexOf(const char16_t* mask);

class LCustomMaskRenderer : public LTransitionRenderer {
 public:
  explicit LCustomMaskRenderer(const LCustomMaskParams& params) : params_(params) {}

  bool SupportsPixelFormat(int32_t format) override { return format >= 0 && format < 10; }
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

  // Fills the mask for the frame's pixel format and size.
  bool PrepareMask(const LImageFormat& frame);
  bool LoadPresetMask(const LImageFormat& frame, int32_t resourceId);

  const LImageBuffer& Mask() const { return mask_; }

 private:
  LCustomMaskParams params_;
  LImageBuffer mask_;
};

// out = base where the mask is white, other where it is black, drawn with
// the mask scaled by s about (centreX, centreY); base outside the scaled
// mask. The mask has the frames' format and size. False for formats
// without a member (7 and above 9).
bool BlendThroughMask(LImageBuffer& out, const LImageBuffer& other, const LImageBuffer& base,
                      const LImageBuffer& mask, double centreX, double centreY, double s);
