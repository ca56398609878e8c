// Tile Flip (id 44): the frame is cut into tiles that turn over like cards,
// A on the front and B on the back, in a sweep in one of eight directions
// or in a random order; stagger adds a random delay, fold makes each tile
// fold over its centre line in perspective. Scene renderer; BGRA32 only.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/D3DRenderer.h"
#include "transitions/TransitionRenderer.h"

class LTileFlipRenderer : public LTransitionRenderer {
 public:
  // "columns rows direction stagger fold"; counts kept within 1..100.
  explicit LTileFlipRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
  // When the tile (column k, row j from the bottom) starts to turn.
  double StartOf(uint32_t k, uint32_t j) const;

  uint32_t columns = 5, rows = 5;
  int32_t direction = 0;
  bool stagger = true, fold = true;

 private:
  struct LTile {
    double order = 0;      // 0 .. 1 (normalised), random or staggered types only
    bool horizontal = false;
    bool negative = false;
  };
  // Drawn once: the random order, axes and senses never change.
  std::vector<LTile> tiles_;
  LD3DRenderer renderer_;
};
