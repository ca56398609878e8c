// LInpaintTileFilter: the object-removal node that inpaints the painted
// regions of every frame tile by tile, reusing a tile's last result while
// its 8-pixel surroundings stay the same.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/EffectFilter.h"
#include "effects/removal/MaskTiles.h"

class LInpaintTileFilter : public LEffectFilter {
 public:
  // The mask is resampled to the frame size first when its size differs.
  LInpaintTileFilter(const LFrameSourcePtr& upstream, const LImageBuffer& mask);
  ~LInpaintTileFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  const LMaskTile& Tiles() const { return tiles_; }
  // How many tiles were inpainted (not reused) so far.
  int64_t InpaintCount() const { return inpaintCount_; }

 private:
  LMaskTile tiles_;
  std::vector<std::unique_ptr<LImageBuffer>> cache_;
  int64_t inpaintCount_ = 0;
};

// True when the 8-pixel ring of the tile's rectangle in the frame matches
// the cached image within 35 dB (tiles under 32 pixels either way never do).
bool TileBorderMatches(LImageBuffer& frame, LImageBuffer& cached, const LMaskTile& tile);
