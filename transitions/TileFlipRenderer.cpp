/*
 * Turns a grid of tiles from picture A to picture B on the GPU. The constructor fixes each tile's
 * axis and sense and, where needed, a random rank; StartOf derives a start time from them, and
 * Render gives each tile a tenth of the progress to turn. The mix depends only on the progress
 * passed in, so frames can be drawn in any order. The columns and rows must stay as constructed,
 * because they index the tile list.
 */
#include "transitions/TileFlipRenderer.h"

#include <algorithm>
#include <cmath>

#include "frame/ImageBuffer.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRects.h"
#include "transitions/SceneQuads.h"
#include "transitions/TransitionParams.h"
#include "transitions/TransitionRandom.h"

namespace {

constexpr uint32_t kTileFlipSeed = 1565952822u;
constexpr double kDegreesPerTurn = 180.0;  // pi in degrees

uint32_t ClampCount(int64_t v) { return static_cast<uint32_t>(std::clamp<int64_t>(v, 1, 100)); }

// Packs one brightness into three equal bytes and drops the fraction: 253.9 gives 253, or
// 0xFDFDFD.
uint32_t Grey(double level) {
  const double g = std::clamp(level, 0.0, 255.0);
  const uint32_t v = static_cast<uint32_t>(g);
  return v | (v << 8) | (v << 16);
}

}  // namespace

LTileFlipRenderer::LTileFlipRenderer(const char16_t* text) {
  int64_t v[5];
  const int32_t n = ScanTransitionInts(text, v, 5);
  if (n >= 5) {
    columns = ClampCount(v[0]);
    rows = ClampCount(v[1]);
    direction = v[2] >= 0 && v[2] <= 8 ? static_cast<int32_t>(v[2]) : 0;
  }
  if (n >= 4) stagger = v[3] == 1;
  if (n >= 5) fold = v[4] == 1;
  // Both counts are at most 100, so the product cannot overflow and the list holds at most 10000
  // tiles.
  const uint32_t count = columns * rows;
  tiles_.resize(count);
  // The fixed seed gives equal parameters the same pattern on each run. Ranks and axes come from
  // one stream, so reordering the loops below would change the pattern.
  LLcgRandom seeds(kTileFlipSeed);
  LXorshift128 random(seeds);
  // Stretches s / count, which stops short of 1, over the full 0..1: with 25 tiles the last rank
  // is 0.96 / 0.96 = 1. A single tile would make the divisor 0, hence its own case.
  const double normal = count > 1 ? 1.0 - 1.0 / count : 1.0;
  if (direction == 0 || stagger) {
    std::vector<uint32_t> left(count);
    for (uint32_t i = 0; i < count; ++i) left[i] = i;
    for (uint32_t s = 0; s < count; ++s) {
      // Drawing without replacement gives each tile a different rank.
      const uint32_t at = random.Next() % static_cast<uint32_t>(left.size());
      tiles_[left[at]].order = count > 1 ? (static_cast<double>(s) / count) / normal : 0.0;
      left.erase(left.begin() + at);
    }
  }
  for (uint32_t j = 0; j < rows; ++j) {
    for (uint32_t k = 0; k < columns; ++k) {
      LTile& tile = tiles_[k + columns * j];
      if (direction == 0) {
        tile.horizontal = (random.Next() & 1) != 0;
        tile.negative = (random.Next() & 1) != 0;
      } else {
        tile.horizontal = direction >= 3;
        tile.negative = direction == 1 || direction == 4 || direction == 7 || direction == 8;
      }
    }
  }
}

bool LTileFlipRenderer::SupportsPixelFormat(int32_t format) { return IsBgra32Format(format); }

double LTileFlipRenderer::StartOf(uint32_t k, uint32_t j) const {
  const LTile& tile = tiles_[k + columns * j];
  if (direction == 0) return tile.order * 0.9;
  // A single column or row counts as position 0, which avoids dividing by zero.
  const double c = columns > 1 ? static_cast<double>(k) / (columns - 1) : 0.0;
  const double r = rows > 1 ? static_cast<double>(j) / (rows - 1) : 0.0;
  double position = 0;
  switch (direction) {
    case 1: position = 1 - c; break;
    case 2: position = c; break;
    case 3: position = r; break;
    case 4: position = 1 - r; break;
    case 5: position = ((1 - c) + r) / 2; break;
    case 6: position = (c + r) / 2; break;
    case 7: position = ((1 - r) + (1 - c)) / 2; break;
    default: position = ((1 - r) + c) / 2; break;
  }
  return (stagger ? 0.8 : 0.9) * position + (stagger ? tile.order * 0.1 : 0.0);
}

bool LTileFlipRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double p) {
  if (!TransitionFramesMatch(out, a, b) || !IsBgra32Format(a.format) || !std::isfinite(p)) return false;
  if (!renderer_.Begin(out, 4)) return false;
  renderer_.EnableDepthTest();
  renderer_.ClearTargetAndDepth(0, 0, 1.0);
  LD3DTexture ta(&renderer_), tb(&renderer_);
  // A picture that cannot be uploaded is left out.
  const bool hasA = ta.Upload(a), hasB = tb.Upload(b);
  const LMatrix4 projection = fold ? ScenePerspective() : OrthoMatrix(-2, 2, -2, 2, 1, 10);
  const float cw = 1.0f / columns, rh = 1.0f / rows;
  for (uint32_t j = 0; j < rows; ++j) {
    for (uint32_t k = 0; k < columns; ++k) {
      const LTile& tile = tiles_[k + columns * j];
      // Runs from 0 before the start to 1 when turned: a tile starting at 0.45 is half-way at
      // progress 0.5.
      const double e = std::clamp((p - StartOf(k, j)) * 10.0, 0.0, 1.0);
      const float xc = ((k + 0.5f) / columns - 0.5f) * 4, yc = ((j + 0.5f) / rows - 0.5f) * 4;
      const LTextureRect rect{k * cw, j * rh, (k + 1) * cw, (j + 1) * rh};
      const LQuadCorners quad{{{-cw, rh, 0}, {cw, rh, 0}, {-cw, -rh, 0}, {cw, -rh, 0}}};
      // A flat flap covers its whole tile: the halves under it would only
      // tie with it in depth.
      if (fold && e > 0) {
        // B's half uncovered by the flap brightens, A's other half darkens.
        const float zb = e <= 0.5 ? -2.0f : -1.9999f;
        // A half tile is centred a quarter of the tile from its middle: with five rows a tile is
        // 0.8 high, so the shift is rh = 0.2. A's half goes to the opposite side.
        const float shift = tile.horizontal ? (tile.negative ? rh : -rh) : (tile.negative ? cw : -cw);
        const LMatrix4 scale = tile.horizontal ? ScalingMatrix(2, -1, 1) : ScalingMatrix(1, -2, 1);
        LTextureRect half = rect, other = rect;
        if (tile.horizontal) {
          const float mid = (j + 0.5f) * rh;
          (tile.negative ? half.bottom : half.top) = mid;
          (tile.negative ? other.top : other.bottom) = mid;
        } else {
          const float mid = (k + 0.5f) * cw;
          (tile.negative ? half.left : half.right) = mid;
          (tile.negative ? other.right : other.left) = mid;
        }
        auto placed = [&](float offset, float z) {
          const float dx = tile.horizontal ? 0 : offset, dy = tile.horizontal ? offset : 0;
          return MultiplyMatrix(MultiplyMatrix(scale, TranslationMatrix(xc + dx, yc + dy, z)), projection);
        };
        if (hasB && UseMatrix(renderer_, placed(shift, zb)))
          DrawTexturedQuad(renderer_, tb, half, quad, 1.0f, Grey((std::pow(e - 1, 7) + 1) * 255));
        if (hasA && UseMatrix(renderer_, placed(-shift, zb - 0.0002f)))
          DrawTexturedQuad(renderer_, ta, other, quad, 1.0f, Grey((1 - e * e * e) * 255));
      }
      double turn = (tile.negative ? -e : e) * kDegreesPerTurn;
      // The pictures swap at 90 degrees. The extra half turn keeps the tile in the same plane but
      // shows B unmirrored: e = 0.6 gives 108 + 180 = 288, and the turn ends flat at 360.
      if (e > 0.5) turn += kDegreesPerTurn;
      const LMatrix4 rotate = tile.horizontal ? RotateMatrix4XY(turn, 0) : RotateMatrix4XY(0, turn);
      const LMatrix4 m = MultiplyMatrix(
          MultiplyMatrix(MultiplyMatrix(rotate, ScalingMatrix(2, -2, 1)), TranslationMatrix(xc, yc, -2)), projection);
      const bool front = e <= 0.5;
      if ((front ? hasA : hasB) && UseMatrix(renderer_, m))
        DrawTexturedQuad(renderer_, front ? ta : tb, rect, quad, 1.0f);
    }
  }
  renderer_.DisableDepthTest();
  renderer_.End(out);
  return true;
}
