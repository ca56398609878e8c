// LVintageTone: the warm vintage grade shared by Vintage and Old Photo: a
// luminance overlay mixed in by a strength, three fixed channel tables, a
// black vignette and a small hue, saturation and lightness shift. CPU,
// BGRA32.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

class LVintageTone {
 public:
  LVintageTone(uint8_t strength, double vignetteSize, double vignetteStrength);
  // 0 done, 1 cancelled, 2 failed or not BGRA32.
  int32_t Apply(LProgressSink& sink, LImageBuffer& frame) const;

  uint8_t strength;
  double vignetteSize;
  double vignetteStrength;
  uint8_t red[256], green[256], blue[256];
};
