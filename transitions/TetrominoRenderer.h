// Tetromino (id 46): B fills the frame like a game of falling blocks. The
// frame is a grid of cells packed with tetrominoes from the bottom up (a
// seeded random packing); the pieces drop in one after another, each
// carrying its part of B. Software; BGRA32 only.
#pragma once

#include <cstdint>
#include <vector>

#include "transitions/TransitionRenderer.h"

struct LTetrominoPiece {
  int32_t orientation = 0;  // 0 .. 18
  int32_t column = -1;
  int32_t row = -1;
};

// The four cells (column offset, row offset; rows grow downward) of an
// orientation; any other value gives those of 0.
void GetTetrominoCells(int32_t orientation, int32_t cells[4][2]);

class LTetrominoRenderer : public LTransitionRenderer {
 public:
  // The column count, 12 without a number, kept within 1..100.
  explicit LTetrominoRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
  // The grid and piece list for a picture size (kept while the size stays).
  void BuildLayout(int32_t width, int32_t height);

  int32_t columns = 12;
  int32_t rows = 0;
  uint32_t total = 0;
  float cellWidth = 0, cellHeight = 0;
  std::vector<LTetrominoPiece> pieces;

 private:
  int32_t cachedWidth_ = -1, cachedHeight_ = -1;
};
