// The Tiles effect: each frame becomes a mosaic of bevelled bricks (rows
// offset by half a tile) or hexagons, each filled with the average colour
// under it and shaded by a relief map, with grey joints between them.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"

class LProgressSink;

struct LTileGeometry {
  int32_t width = 0, height = 0;  // tw, th
  int32_t bevel = 0;
  int32_t rowStep = 0;
};

struct LTilesRenderer {
  LImageBuffer reliefMap;  // one tile, kept between frames by the GPU route
  int32_t cachedBevel = -1;
  float tileCount = 10;      // tiles per frame height
  float bevelFraction = 0;   // share of the tile height; clamped to [0, 0.5]
  int32_t shape = 0;         // 0 bricks, 1 hexagons
};

// False for a tile count that is not above 0 (or not finite). The tile side
// n = round(H / count) is kept to the frame height, so no parameter makes a
// relief map larger than a few frames.
bool ComputeTileGeometry(const LTilesRenderer& renderer, int32_t frameHeight, LTileGeometry* out);

// The map buffer must already have the tile's size: 0 done, 1 cancelled,
// 2 failed.
int32_t BuildTileReliefMap(const LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& reliefMap,
                           int32_t bevel);
// Grey shading from the 3 x 3 relief kernel, spread over 0..255.
void EmbossReliefMap(LImageBuffer& reliefMap);
// A profile cell larger than the map's red there writes grey with alpha 1.
void StampBevelProfile(LImageBuffer& reliefMap, const uint8_t* profile, int32_t side, int32_t x, int32_t y);
// The mean colour of each tile (columns x rows, BGRA32 out); false when
// cancelled.
bool ComputeTileAverages(LProgressSink& progress, const LImageBuffer& frame, LImageBuffer& averages, int32_t tileWidth,
                         int32_t tileHeight, int32_t rowStep);

int32_t RenderTilesCpu(LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& frame);
// False: not done on the GPU (not usable, not BGRA32, no program).
bool RenderTilesGpu(LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& frame);
// The node's call: the GPU route, else the CPU one.
int32_t RenderTiles(LTilesRenderer& renderer, LProgressSink& progress, LImageBuffer& frame);
