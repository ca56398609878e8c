// The tiles of an object-removal mask: one rectangle around each painted
// region (1.5 times its size, in multiples of 8 for the inpainting network),
// found by tracing the outer outlines of the mask once when the node is
// built. Holes and anything inside an outline belong to that outline's tile.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/ImageBuffer.h"

// One painted region: its rectangle in frame pixels and that rectangle of
// the mask. The list head is a tile of its own whose next starts the list.
struct LMaskTile {
  std::unique_ptr<LMaskTile> next;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  LImageBuffer mask;

  LMaskTile() = default;
  ~LMaskTile();
};

// A traced outline: closed figures of corner points, each point already
// moved by -0.5 so that pixel (x, y)'s centre is at (x, y).
struct LOutlinePoint {
  float x = 0;
  float y = 0;
};
struct LOutlinePath {
  std::vector<std::vector<LOutlinePoint>> figures;
  bool Empty() const { return figures.empty(); }
  // Even-odd rule over every figure.
  bool Contains(float x, float y) const;
};

// A mask pixel is set when its red byte is not 0 (BGRA32 and the other
// packed formats through their pixel reader); outside the image: not set.
bool IsMaskedPixel(const LImageBuffer& mask, int32_t x, int32_t y);
// The unit edge between grid corners (x1, y1) and (x2, y2) separates a set
// pixel from an unset one (outside the image counts as unset); corners
// outside 0..width, 0..height give false.
bool IsMaskEdge(const LImageBuffer& mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Adds the outer outline of every region to the path.
void TraceMaskOutline(const LImageBuffer& mask, LOutlinePath& path);
// A tile for the region whose bounds are given (floats of the traced
// outline); null for an empty size or failed allocation (reported).
std::unique_ptr<LMaskTile> CutMaskTile(const LImageBuffer& mask, float left, float top, float right, float bottom);
// Replaces the list after head by one tile per outline in tracing order; a
// mask without set pixels leaves the list as it is.
void SplitMaskIntoTiles(const LImageBuffer& mask, LMaskTile& head);
// Frees the tiles after head, one at a time (no deep recursion).
void FreeMaskTiles(LMaskTile& head);

// Where the tile mask is set, destination pixel (x + i, y + j) becomes
// source pixel (i, j); every other pixel is untouched. Any cursor format.
void CopyMaskedPixels(LImageBuffer& destination, LImageBuffer& source, int32_t x, int32_t y, int32_t width,
                      int32_t height, const LImageBuffer& tileMask);
