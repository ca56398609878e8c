// Graded looks of every packed layout: an overlay of the frame's own luma,
// three per-channel tone curves, an optional black vignette and a fixed
// shift of hue (toward red), saturation (-20 %) and lightness (+0.018).
// ApplyTonalLook overlays the plain luma; LVintageTone (Old Photo, Vintage)
// overlays the luma stretched over the frame's own range, with its warm
// curves. Formats 0 to 6, 8 and 9; the fourth byte of 4-byte pixels and
// bit 15 of 16-bit pixels stay as they are.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

struct LTonalLookSettings {
  uint8_t overlayStrength = 0;  // 0: no overlay; 255: the overlay alone
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  double vignetteAmount = 0;  // 0 or less: no vignette
  double vignetteSize = 0;    // clamped to 0..0.5
};

// 0 done, 1 cancelled, 2 a format without a member or the vignette's
// failure. The frame is changed in place.
int32_t ApplyTonalLook(LProgressSink& sink, LImageBuffer& frame, const LTonalLookSettings& settings);

class LVintageTone {
 public:
  // The warm tables are made here; strength is the overlay amount.
  LVintageTone(uint8_t strength, double vignetteSize, double vignetteStrength);
  // 0 done, 1 cancelled, 2 failed or a format without a member.
  int32_t Apply(LProgressSink& sink, LImageBuffer& frame) const;

  uint8_t strength;
  double vignetteSize, vignetteStrength;
  uint8_t red[256], green[256], blue[256];
};
