// Turning an image into 8-bit palette indexes: plain nearest-colour mapping
// and Floyd-Steinberg error diffusion. Pixels of alpha 0 take the palette's
// transparent index when it has one.
#pragma once

#include <cstdint>

class LColorPalette;
class LProgressSink;
struct LImageBuffer;

struct LIndexedConversion {
  const LImageBuffer* source = nullptr;
  const LColorPalette* palette = nullptr;
  LImageBuffer* destination = nullptr;  // becomes format 15, the source's size
};

// 0 done, 1 cancelled (rows so far stay written), 2 failed: "Invalid source
// image", "Invalid color palette", "Invalid destination image"; a line
// buffer of the dithered form that cannot be had gives 2 without a text.
int ConvertToIndexed(LProgressSink& sink, LIndexedConversion& conversion);
int ConvertToIndexedDithered(LProgressSink& sink, LIndexedConversion& conversion);
