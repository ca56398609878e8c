// The off-screen scene renderer our effects, transitions and titles draw
// with in place of a Direct3D 9 device: perspective-correct textured
// triangles clipped to the depth range, depth test GREATEREQUAL against a
// depth cleared to 0, SRCALPHA / INVSRCALPHA blending, modulation by a
// texture factor, clamped bilinear sampling, 2 x 2 supersampling when
// multisampling is asked for, and read-back into BGRA memory.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "gpu/SceneSampling.h"

// A corner of the renderer's geometry: position and texture coordinate.
struct LSceneVertex {
  float x, y, z;
  float u, v;
};

// Pixels the renderer samples: BGRA rows.
struct LSceneTexture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
};

class LSceneRasterizer {
 public:
  // A target of width x height (each 1 to 16384); false when refused.
  bool SetTarget(int32_t width, int32_t height, bool multisample);
  // Colour to transparent black and depth to 0, as every scene starts.
  void Clear();
  // Every pixel to the colour (B, G, R, A) and the depth to the value.
  void ClearTo(const uint8_t bgra[4], float depth);
  // The depth only.
  void ClearDepthTo(float depth);
  // Colour from BGRA rows of the target size (depth to 0); false when the
  // target is supersampled or the memory is missing.
  bool LoadTarget(const uint8_t* pixels, int64_t stride);
  // 4 x 4 row-vector matrix (a point is a row times it) into clip space;
  // false, keeping the old one, when any entry is not finite.
  bool SetTransform(const float matrix[16]);
  // Positions come through a Direct3D 9 world matrix: its z is already the
  // depth (0 far, 1 near) and pixel centres sit at whole coordinates, which
  // the matrix's half-pixel shift lines texel centres up with.
  void UseDirect3D9Rules(bool on) {
    d3d9_ = on;
    centre_ = on ? 0.5f * scale_ : 0.0f;
  }
  // Nearest texel instead of bilinear filtering.
  void SetPointSampling(bool on) { point_ = on; }
  bool PointSampling() const { return point_; }
  void EnableDepthTest(bool on) { depthTest_ = on; }
  void EnableAlphaBlend(bool on) { blend_ = on; }
  // The texture factor: B, G, R, A bytes each texel is multiplied by.
  void SetTextureFactor(const uint8_t bgra[4]);
  // Triangles (three vertices each) sampling the texture; false when the
  // input is refused (non-finite coordinates, no texture).
  bool DrawTriangles(const LSceneVertex* vertices, int32_t count, const LSceneTexture& texture);
  // The texture over a rectangle at depth z: (left, top) gets texture
  // coordinate (0, 0), (right, bottom) (1, 1). Axis-aligned rectangles under
  // an affine transform without rotation take a fast path; others are drawn
  // as two triangles.
  bool DrawRect(float left, float top, float right, float bottom, float z, const LSceneTexture& texture);
  // The target as BGRA rows of the target size (supersampled targets
  // averaged 2 x 2) into memory of stride bytes a row.
  bool ReadBack(uint8_t* pixels, int64_t stride) const;
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  struct Clip {
    float x, y, z, w, u, v;
  };
  // Draws the rows rowBegin to rowEnd - 1 of the triangle's.
  void RasterTriangle(const Clip& a, const Clip& b, const Clip& c, const LSceneTexture& texture, int32_t rowBegin,
                      int32_t rowEnd);
  // Samples and writes pixel at (index into the target) that passed the
  // depth test.
  inline void Shade(size_t at, float depth, const LSceneTap& tx, const LSceneTap& ty, const LSceneTexture& texture);
  // Columns from .. to - 1 of target row y may hold other than transparent
  // black at depth 0 (what Clear has to reset).
  void Touch(int32_t y, int32_t from, int32_t to);
  void TouchAll();
  // Modulates, blends and writes a texel (and its depth) at the index.
  inline void Put(size_t at, float depth, uint8_t texel[4]);

  int32_t width_ = 0, height_ = 0, scale_ = 1;
  std::vector<uint8_t> colour_;
  std::vector<float> depth_;
  std::vector<std::pair<int32_t, int32_t>> dirty_;  // per target row: columns written since the last clear
  float transform_[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool depthTest_ = false, blend_ = false;
  uint8_t factor_[4] = {255, 255, 255, 255};
  bool plainFactor_ = true;
  bool d3d9_ = false, point_ = false;
  float centre_ = 0.0f;  // screen offset of the positions, in target samples

  LSceneTap Tap(float coordinate, int32_t size) const {
    return point_ ? PointSceneTap(coordinate, size) : MakeSceneTap(coordinate, size);
  }
  LSceneTap FixedTap(int64_t position, int32_t size) const {
    return point_ ? FixedPointSceneTap(position, size) : FixedSceneTap(position, size);
  }
};
