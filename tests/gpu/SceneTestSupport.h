// Textures and quads for the scene renderer tests.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/SceneRasterizer.h"

struct SolidTexture {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  LSceneTexture View() const { return {pixels.data(), width, height, width * 4}; }
};

inline SolidTexture Solid(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  SolidTexture t{2, 2, {}};
  for (int i = 0; i < 4; ++i) t.pixels.insert(t.pixels.end(), {b, g, r, a});
  return t;
}

// Smooth ramps, so that only geometry edges are sharp.
inline SolidTexture GradientTexture(int32_t w, int32_t h) {
  SolidTexture t{w, h, {}};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      t.pixels.insert(t.pixels.end(), {uint8_t(x * 255 / w), uint8_t(y * 255 / h), uint8_t((x + y) * 2), 255});
  return t;
}

// Two triangles covering left, top to right, bottom at depth z.
inline std::vector<LSceneVertex> Quad(float left, float top, float right, float bottom, float z) {
  LSceneVertex tl{left, top, z, 0, 0}, tr{right, top, z, 1, 0}, bl{left, bottom, z, 0, 1}, br{right, bottom, z, 1, 1};
  return {tl, tr, bl, tr, br, bl};
}
