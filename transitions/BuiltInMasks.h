// The grey pictures the transitions ship with, drawn in code: the Heart
// distance picture (256 x 256, darkest at the centre), the blotchy Dissolve
// Rough texture (172 x 172) and the Custom transition's masks "Target"
// (512 x 512), "Cloud" (640 x 360) and "Raindrop" (500 x 500).
#pragma once

#include <cstdint>

struct LImageBuffer;

enum LBuiltInMask : int32_t {
  kBuiltInHeart = 563,
  kBuiltInRough = 561,
  kBuiltInTarget = 564,
  kBuiltInCloud = 565,
  kBuiltInRaindrop = 566,
};

// Makes the picture as opaque grey BGRA32; false for an unknown id or when
// memory is short.
bool MakeBuiltInMask(LImageBuffer& picture, int32_t id);
