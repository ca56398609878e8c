// LGradientTable: a 256-entry colour ramp from gradient stops, and the map
// that replaces each pixel of a picture by the ramp's colour at its luma.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/ImageBuffer.h"

class LProgressSink;

struct LGradientMapStop {
  uint32_t colour = 0xFF000000;  // 0xAARRGGBB
  float position = 0;            // 0 to 1
};

class LGradientTable {
 public:
  // Sorts copies of the stops by position (equal positions keep their
  // order), clamped to 0..1, and fills entry i with the ramp at i / 256,
  // alpha 255. No stops: every entry 0 and no image. The 256 x 1 BGRA32
  // image holds the entries for a GPU pass.
  void Build(const std::vector<LGradientMapStop>& stops);

  // Each pixel of a BGRA32 image becomes entry (155 G + 76 R + 25 B) >> 8
  // (all four bytes). 0 done, 1 cancelled (asked after the walk), 2 for an
  // invalid image.
  int32_t Apply(LProgressSink& sink, LImageBuffer& image) const;

  uint32_t entries[256] = {};
  LImageBuffer image;
};
