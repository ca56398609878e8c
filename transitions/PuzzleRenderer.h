// LPuzzleRenderer: the Puzzle transition, the mask wipe with a jigsaw mask
// in which every piece (with its knobs) carries one value, so pieces switch
// from clip A to clip B one by one, at random or border first ("Solve
// Puzzle").
#pragma once

#include <cstdint>

#include "transitions/MaskWipeRenderer.h"

struct LPuzzleParams {
  bool solve = false;
  int32_t piecesWide = 5;
  int32_t piecesHigh = 5;
};

// "%i %i %i": taken only when the text holds exactly three numbers, counts
// clamped to 3..50; otherwise 0, 5, 5.
LPuzzleParams ParsePuzzleParams(const char16_t* text);

class LPuzzleRenderer : public LMaskWipeRenderer {
 public:
  explicit LPuzzleRenderer(const char16_t* text);

  bool SupportsPixelFormat(int32_t format) override { return format == 0; }
  bool BuildMask(const LImageFormat& frame) override;
  bool GetMaskFileName(const LImageFormat& frame, char16_t* path) override;

  const LPuzzleParams& Params() const { return params_; }

 private:
  LPuzzleParams params_;
};

// Draws the jigsaw mask of the parameters into a BGRA32 buffer of its size;
// false when the buffer is invalid.
bool DrawPuzzleMask(const LPuzzleParams& params, LImageBuffer& mask);
