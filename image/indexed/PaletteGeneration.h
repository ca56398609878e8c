// Palettes for indexed output: an octree (the default) or a 6-bit histogram
// followed by median cut, with the last entry left for the colour of
// transparent pixels.
#pragma once

#include <cstdint>

class LColorPalette;
class LProgressSink;
struct LImageBuffer;

inline constexpr int32_t kPaletteOctree = 0;
inline constexpr int32_t kPaletteMedianCut = 1;

struct LPaletteRequest {
  const LImageBuffer* source = nullptr;
  uint64_t maxColors = 256;
  int32_t method = kPaletteOctree;  // 1 median cut, any other value the octree
  uint8_t ignoreTransparency = 0;
  LColorPalette* palette = nullptr;
};

// 0 done, 1 cancelled, 2 failed ("Invalid source image", or no memory).
// When transparency is considered and the source can carry alpha, one entry
// of the budget is left for transparent pixels; when there are pixels of
// alpha 0, their mean colour is appended last and becomes the palette's
// transparent index, so the palette never exceeds maxColors.
int GeneratePalette(LProgressSink& sink, LPaletteRequest& request);
