#include "gpu/SceneRasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/SceneSampling.h"
#include "platform/ConvexClip.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

bool LSceneRasterizer::SetTarget(int32_t width, int32_t height, bool multisample) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) return false;
  width_ = width;
  height_ = height;
  scale_ = multisample ? 2 : 1;
  UseDirect3D9Rules(d3d9_);
  size_t n = static_cast<size_t>(width) * height * scale_ * scale_;
  colour_.assign(n * 4, 0);
  depth_.assign(n, 0.0f);
  dirty_.assign(static_cast<size_t>(height) * scale_, {width * scale_, 0});
  return true;
}

void LSceneRasterizer::Touch(int32_t y, int32_t from, int32_t to) {
  std::pair<int32_t, int32_t>& d = dirty_[y];
  d.first = std::min(d.first, from);
  d.second = std::max(d.second, to);
}

void LSceneRasterizer::TouchAll() {
  for (std::pair<int32_t, int32_t>& d : dirty_) d = {0, width_ * scale_};
}

void LSceneRasterizer::Clear() {
  // Only what was written since the last clear is not transparent black at
  // depth 0.
  const size_t w = static_cast<size_t>(width_) * scale_;
  for (size_t y = 0; y < dirty_.size(); ++y) {
    std::pair<int32_t, int32_t>& d = dirty_[y];
    if (d.first >= d.second) continue;
    std::fill(colour_.begin() + (y * w + d.first) * 4, colour_.begin() + (y * w + d.second) * 4, 0);
    std::fill(depth_.begin() + y * w + d.first, depth_.begin() + y * w + d.second, 0.0f);
    d = {static_cast<int32_t>(w), 0};
  }
}

void LSceneRasterizer::ClearTo(const uint8_t bgra[4], float depth) {
  for (size_t i = 0; i + 3 < colour_.size(); i += 4) std::memcpy(&colour_[i], bgra, 4);
  ClearDepthTo(depth);
}

void LSceneRasterizer::ClearDepthTo(float depth) {
  std::fill(depth_.begin(), depth_.end(), depth);
  TouchAll();
}

bool LSceneRasterizer::LoadTarget(const uint8_t* pixels, int64_t stride) {
  if (!pixels || colour_.empty() || scale_ != 1 || stride < int64_t(width_) * 4) return false;
  for (int32_t y = 0; y < height_; ++y)
    std::memcpy(&colour_[static_cast<size_t>(y) * width_ * 4], pixels + y * stride, static_cast<size_t>(width_) * 4);
  std::fill(depth_.begin(), depth_.end(), 0.0f);
  TouchAll();
  return true;
}

bool LSceneRasterizer::SetTransform(const float matrix[16]) {
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(matrix[i])) return false;
  std::memcpy(transform_, matrix, sizeof transform_);
  return true;
}

void LSceneRasterizer::SetTextureFactor(const uint8_t bgra[4]) {
  std::memcpy(factor_, bgra, 4);
  plainFactor_ = bgra[0] == 255 && bgra[1] == 255 && bgra[2] == 255 && bgra[3] == 255;
}

bool LSceneRasterizer::DrawTriangles(const LSceneVertex* vertices, int32_t count, const LSceneTexture& texture) {
  if (!vertices || count < 0 || !texture.pixels || texture.width < 1 || texture.height < 1 || colour_.empty())
    return false;
  // A triangle with a corner that is not finite is dropped (false at the
  // end); the others are still drawn.
  bool dropped = false;
  auto finiteVertex = [](const LSceneVertex& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.u) && std::isfinite(p.v);
  };
  const float* m = transform_;
  // Many triangles are drawn band by band of rows, in their order within
  // each band, so that the band's colour and depth stay in the cache.
  bool banded = count >= 32;
  std::vector<Clip> clipped;
  std::vector<std::pair<float, float>> rows;
  int32_t h = height_ * scale_;
  for (int32_t t = 0; t < count; ++t) {
    if (!finiteVertex(vertices[t * 3]) || !finiteVertex(vertices[t * 3 + 1]) || !finiteVertex(vertices[t * 3 + 2])) {
      dropped = true;
      continue;
    }
    Clip poly[9], scratch[9];
    for (int k = 0; k < 3; ++k) {
      const LSceneVertex& p = vertices[t * 3 + k];
      Clip& c = poly[k];
      c.x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
      c.y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
      float z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
      c.w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
      // Depth runs from 1 at z = -w to 0 at z = w, so nearer is greater.
      c.z = d3d9_ ? z : 0.5f * c.w - 0.5f * z;
      c.u = p.u;
      c.v = p.v;
      if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z) || !std::isfinite(c.w)) dropped = true;
    }
    if (!std::isfinite(poly[0].x + poly[0].y + poly[0].z + poly[0].w + poly[1].x + poly[1].y + poly[1].z + poly[1].w +
                       poly[2].x + poly[2].y + poly[2].z + poly[2].w))
      continue;
    // Clip to 0 <= depth <= w; the near side also keeps w positive.
    int n = ClipConvexPolygon(poly, 3, scratch, [](const Clip& c) { return c.z; });
    n = ClipConvexPolygon(scratch, n, poly, [](const Clip& c) { return c.w - c.z; });
    for (int k = 0; k < n; ++k)
      if (poly[k].w <= 1e-6f) poly[k].w = 1e-6f;
    for (int k = 1; k + 1 < n; ++k) {
      if (!banded) {
        RasterTriangle(poly[0], poly[k], poly[k + 1], texture, 0, h);
        continue;
      }
      float top = INFINITY, bottom = -INFINITY;
      for (const Clip* c : {&poly[0], &poly[k], &poly[k + 1]}) {
        float y = (0.5f - c->y / c->w * 0.5f) * h + centre_;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      clipped.insert(clipped.end(), {poly[0], poly[k], poly[k + 1]});
      rows.emplace_back(top, bottom);
    }
  }
  constexpr int32_t kBand = 32;
  for (int32_t band = 0; banded && band < h; band += kBand)
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].second >= band - 1 && rows[i].first <= band + kBand + 1)
        RasterTriangle(clipped[i * 3], clipped[i * 3 + 1], clipped[i * 3 + 2], texture, band,
                       std::min(h, band + kBand));
  return !dropped;
}

bool LSceneRasterizer::DrawRect(float left, float top, float right, float bottom, float z,
                                const LSceneTexture& texture) {
  const float* m = transform_;
  bool simple = m[1] == 0 && m[4] == 0 && m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1;
  if (!simple || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom) ||
      !std::isfinite(z)) {
    LSceneVertex tl{left, top, z, 0, 0}, tr{right, top, z, 1, 0}, bl{left, bottom, z, 0, 1}, br{right, bottom, z, 1, 1};
    LSceneVertex quad[6] = {tl, tr, bl, tr, br, bl};
    return DrawTriangles(quad, 2, texture);
  }
  if (!texture.pixels || texture.width < 1 || texture.height < 1 || colour_.empty()) return false;
  float zc = left * m[2] + top * m[6] + z * m[10] + m[14];
  float depth = d3d9_ ? zc : 0.5f - 0.5f * zc;
  if (!(depth >= 0 && depth <= 1)) return true;  // wholly outside the depth range
  int32_t w = width_ * scale_, h = height_ * scale_;
  float sx0 = ((left * m[0] + m[12] + z * m[8]) * 0.5f + 0.5f) * w + centre_;
  float sx1 = ((right * m[0] + m[12] + z * m[8]) * 0.5f + 0.5f) * w + centre_;
  float sy0 = (0.5f - (top * m[5] + m[13] + z * m[9]) * 0.5f) * h + centre_;
  float sy1 = (0.5f - (bottom * m[5] + m[13] + z * m[9]) * 0.5f) * h + centre_;
  float u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  if (sx1 < sx0) std::swap(sx0, sx1), std::swap(u0, u1);
  if (sy1 < sy0) std::swap(sy0, sy1), std::swap(v0, v1);
  if (!(sx1 > sx0) || !(sy1 > sy0)) return true;
  // Pixel centres inside [start, end): the same pixels the triangles cover.
  int32_t x0 = std::max(0, static_cast<int32_t>(std::ceil(sx0 - 0.5f)));
  int32_t x1 = std::min(w, static_cast<int32_t>(std::ceil(sx1 - 0.5f)));
  int32_t y0 = std::max(0, static_cast<int32_t>(std::ceil(sy0 - 0.5f)));
  int32_t y1 = std::min(h, static_cast<int32_t>(std::ceil(sy1 - 0.5f)));
  if (x0 >= x1 || y0 >= y1) return true;
  float du = (u1 - u0) / (sx1 - sx0), dv = (v1 - v0) / (sy1 - sy0);
  // Bilinear weights in 8-bit fixed point, the columns' worked out once; each
  // row blends its two source rows over the columns' span, then samples.
  int32_t span = x1 - x0;
  std::vector<int32_t> starts(static_cast<size_t>(span));
  std::vector<int16_t> weights(static_cast<size_t>(span) * 4);
  for (int32_t x = x0; x < x1; ++x) {
    LSceneTap tap = Tap(u0 + (x + 0.5f - sx0) * du, texture.width);
    starts[x - x0] = tap.i;
    std::fill_n(&weights[static_cast<size_t>(x - x0) * 4], 4, static_cast<int16_t>(tap.a * 128));
  }
  int32_t first = std::min(starts.front(), starts.back());
  int32_t last = std::min(std::max(starts.front(), starts.back()) + 8, texture.width * 4);
  // Eight entries past the last start stay readable (weight 0 there).
  std::vector<uint16_t> mixed(static_cast<size_t>(texture.width) * 4 + 8);
  std::vector<uint8_t> texels;
  bool direct = plainFactor_ && !blend_ && !depthTest_;
  if (!direct) texels.resize(static_cast<size_t>(span) * 4);
  LSceneTap previous{-1, -1, -1};
  for (int32_t y = y0; y < y1; ++y) {
    LSceneTap row = Tap(v0 + (y + 0.5f - sy0) * dv, texture.height);
    if (row.i != previous.i || row.j != previous.j || row.a != previous.a) {
      MixSceneRows(texture.pixels + static_cast<int64_t>(row.i / 4) * texture.stride,
                   texture.pixels + static_cast<int64_t>(row.j / 4) * texture.stride, row.a, first, last - first,
                   mixed.data());
      previous = row;
    }
    size_t base = static_cast<size_t>(y) * w;
    Touch(y, x0, x1);
    uint8_t* target = &colour_[(base + x0) * 4];
    SampleSceneRow(mixed.data(), starts.data(), weights.data(), span, direct ? target : texels.data());
    if (direct) continue;
    for (int32_t x = x0; x < x1; ++x) {
      size_t at = base + x;
      if (!depthTest_ || depth >= depth_[at]) Put(at, depth, &texels[static_cast<size_t>(x - x0) * 4]);
    }
  }
  return true;
}

inline void LSceneRasterizer::Shade(size_t at, float depth, const LSceneTap& tx, const LSceneTap& ty,
                                    const LSceneTexture& t) {
  uint8_t texel[4];
  SampleSceneTexel(t.pixels + static_cast<int64_t>(ty.i / 4) * t.stride,
                   t.pixels + static_cast<int64_t>(ty.j / 4) * t.stride, tx, ty.a, texel);
  Put(at, depth, texel);
}

inline void LSceneRasterizer::Put(size_t at, float depth, uint8_t texel[4]) {
  if (!plainFactor_)
    for (int c = 0; c < 4; ++c) texel[c] = static_cast<uint8_t>((texel[c] * factor_[c] + 127) / 255);
  uint8_t* d = &colour_[at * 4];
  if (blend_) {
    int32_t a = texel[3];
    for (int c = 0; c < 4; ++c) d[c] = static_cast<uint8_t>((texel[c] * a + d[c] * (255 - a) + 127) / 255);
  } else {
    std::memcpy(d, texel, 4);
  }
  if (depthTest_) depth_[at] = depth;
}

void LSceneRasterizer::RasterTriangle(const Clip& a, const Clip& b, const Clip& c, const LSceneTexture& texture,
                                      int32_t rowBegin, int32_t rowEnd) {
  int32_t w = width_ * scale_, h = height_ * scale_;
  struct Screen {
    float x, y, z, iw, uw, vw;
  } s[3];
  const Clip* in[3] = {&a, &b, &c};
  for (int k = 0; k < 3; ++k) {
    float iw = 1.0f / in[k]->w;
    s[k].x = (in[k]->x * iw * 0.5f + 0.5f) * w + centre_;
    s[k].y = (0.5f - in[k]->y * iw * 0.5f) * h + centre_;
    s[k].z = in[k]->z * iw;
    s[k].iw = iw;
    s[k].uw = in[k]->u * iw;
    s[k].vw = in[k]->v * iw;
  }
  float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
  if (!(std::fabs(area) > 1e-12f)) return;
  if (area < 0) {  // no culling: either winding draws, turned to one
    std::swap(s[1], s[2]);
    area = -area;
  }
  int32_t x0 = std::max(0, static_cast<int32_t>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
  int32_t x1 = std::min(w - 1, static_cast<int32_t>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
  int32_t y0 = std::max(rowBegin, static_cast<int32_t>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
  int32_t y1 = std::min(rowEnd - 1, static_cast<int32_t>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
  if (x0 > x1 || y0 > y1) return;
  float inv = 1.0f / area;
  // Edge k runs opposite corner k; its function is positive inside and
  // changes by stepX[k] a pixel to the right. A top-left rule draws shared
  // edges once.
  const Screen* from[3] = {&s[1], &s[2], &s[0]};
  const Screen* to[3] = {&s[2], &s[0], &s[1]};
  float stepX[3];
  bool tl[3];
  for (int k = 0; k < 3; ++k) {
    stepX[k] = -(to[k]->y - from[k]->y);
    tl[k] = (from[k]->y == to[k]->y && to[k]->x < from[k]->x) || to[k]->y < from[k]->y;
  }
  // Each edge is evaluated from its endpoints in one fixed order, so the two
  // triangles sharing it compute exactly opposite values and no sample on
  // it is left out by both (or drawn by both).
  bool flip[3];
  for (int k = 0; k < 3; ++k)
    flip[k] = from[k]->x > to[k]->x || (from[k]->x == to[k]->x && from[k]->y > to[k]->y);
  auto edge = [&](int k, float x, float y) {
    const Screen* p = flip[k] ? to[k] : from[k];
    const Screen* q = flip[k] ? from[k] : to[k];
    const float v = (q->x - p->x) * (y - p->y) - (q->y - p->y) * (x - p->x);
    return flip[k] ? -v : v;
  };
  // Attributes change linearly along a row; with one w for all corners
  // (a plane facing the viewer) the texture coordinates need no division.
  float dz = (stepX[0] * s[0].z + stepX[1] * s[1].z + stepX[2] * s[2].z) * inv;
  float diw = (stepX[0] * s[0].iw + stepX[1] * s[1].iw + stepX[2] * s[2].iw) * inv;
  float duw = (stepX[0] * s[0].uw + stepX[1] * s[1].uw + stepX[2] * s[2].uw) * inv;
  float dvw = (stepX[0] * s[0].vw + stepX[1] * s[1].vw + stepX[2] * s[2].vw) * inv;
  bool affine = s[0].iw == s[1].iw && s[1].iw == s[2].iw;
  float constantW = 1.0f / s[0].iw;
  for (int32_t y = y0; y <= y1; ++y) {
    float py = y + 0.5f;
    // The span of the row where every edge can be inside, one pixel wider
    // than exact; the test below decides.
    float left = float(x0), right = float(x1);
    bool empty = false;
    for (int k = 0; k < 3 && !empty; ++k) {
      float atZero = edge(k, 0.0f, py);
      if (stepX[k] > 0) left = std::max(left, std::floor(-atZero / stepX[k] - 0.5f) - 1);
      else if (stepX[k] < 0) right = std::min(right, std::ceil(-atZero / stepX[k] - 0.5f) + 1);
      else empty = atZero < 0 || (atZero == 0 && !tl[k]);
    }
    if (empty || left > right) continue;
    int32_t xs = static_cast<int32_t>(left), xe = static_cast<int32_t>(right);
    // Trim the span to the first and last pixels inside; the triangle is
    // convex, so every pixel between them is inside too.
    float px = xs + 0.5f;
    float e[3] = {edge(0, px, py), edge(1, px, py), edge(2, px, py)};
    auto inside = [&](const float* f) {
      return (f[0] > 0 || (f[0] == 0 && tl[0])) && (f[1] > 0 || (f[1] == 0 && tl[1])) &&
             (f[2] > 0 || (f[2] == 0 && tl[2]));
    };
    // The ends are tested with the edge functions evaluated afresh at each
    // pixel: stepped sums drift, and a shared edge must be decided alike by
    // both of its triangles.
    auto at = [&](int32_t x, float* f) {
      for (int k = 0; k < 3; ++k) f[k] = edge(k, x + 0.5f, py);
    };
    for (; xs <= xe; ++xs) {
      at(xs, e);
      if (inside(e)) break;
    }
    if (xs > xe) continue;
    float f[3];
    for (; xe > xs; --xe) {
      at(xe, f);
      if (inside(f)) break;
    }
    size_t rowStart = static_cast<size_t>(y) * w;
    Touch(y, xs, xe + 1);
    float l0 = e[0] * inv, l1 = e[1] * inv, l2 = e[2] * inv;
    float z = l0 * s[0].z + l1 * s[1].z + l2 * s[2].z;
    float iw = l0 * s[0].iw + l1 * s[1].iw + l2 * s[2].iw;
    float uw = l0 * s[0].uw + l1 * s[1].uw + l2 * s[2].uw;
    float vw = l0 * s[0].vw + l1 * s[1].vw + l2 * s[2].vw;
    // Facing the viewer, texel positions step in 32.32 fixed point along the
    // row (while they stay small enough for it); otherwise each pixel
    // divides by its w.
    double tw = texture.width, th = texture.height, span = xe - xs + 1.0;
    double fx = uw * constantW * tw - 0.5, fy = vw * constantW * th - 0.5;
    double dfx = duw * constantW * tw, dfy = dvw * constantW * th;
    bool fixed = affine && std::fabs(fx) + std::fabs(dfx) * span < 1e6 && std::fabs(fy) + std::fabs(dfy) * span < 1e6;
    if (fixed) {
      auto toFixed = [](double v) { return static_cast<int64_t>(std::floor(v * 4294967296.0 + 0.5)); };
      int64_t qx = toFixed(fx), qy = toFixed(fy), dqx = toFixed(dfx), dqy = toFixed(dfy);
      if (plainFactor_ && !blend_ && depthTest_) {
        // Texels land as sampled: straight into the target.
        uint8_t* colour = colour_.data();
        float* depth = depth_.data();
        for (size_t at = rowStart + xs, end = rowStart + xe; at <= end; ++at, qx += dqx, qy += dqy, z += dz) {
          if (!(z >= depth[at])) continue;
          LSceneTap tx = FixedTap(qx, texture.width), ty = FixedTap(qy, texture.height);
          SampleSceneTexel(texture.pixels + static_cast<int64_t>(ty.i / 4) * texture.stride,
                           texture.pixels + static_cast<int64_t>(ty.j / 4) * texture.stride, tx, ty.a,
                           colour + at * 4);
          depth[at] = z;
        }
        continue;
      }
      for (size_t at = rowStart + xs, end = rowStart + xe; at <= end; ++at, qx += dqx, qy += dqy, z += dz)
        // Hidden pixels are left before any sampling.
        if (!depthTest_ || z >= depth_[at])
          Shade(at, z, FixedTap(qx, texture.width), FixedTap(qy, texture.height), texture);
      continue;
    }
    for (size_t at = rowStart + xs, end = rowStart + xe; at <= end; ++at) {
      if (!depthTest_ || z >= depth_[at]) {
        float toW = affine ? constantW : 1.0f / iw;
        Shade(at, z, Tap(uw * toW, texture.width), Tap(vw * toW, texture.height), texture);
      }
      z += dz;
      iw += diw;
      uw += duw;
      vw += dvw;
    }
  }
}

bool LSceneRasterizer::ReadBack(uint8_t* pixels, int64_t stride) const {
  if (!pixels || colour_.empty() || stride < int64_t(width_) * 4) return false;
  int32_t w = width_ * scale_;
  if (scale_ == 1 && stride == int64_t(width_) * 4) {  // rows of the same pitch: one block
    std::memcpy(pixels, colour_.data(), colour_.size());
    return true;
  }
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* row = pixels + y * stride;
    if (scale_ == 1) {
      std::memcpy(row, &colour_[static_cast<size_t>(y) * w * 4], static_cast<size_t>(w) * 4);
      continue;
    }
    const uint8_t* r0 = &colour_[static_cast<size_t>(y) * 2 * w * 4];
    const uint8_t* r1 = r0 + static_cast<size_t>(w) * 4;
    int32_t x = 0;
#ifdef __SSE2__
    // Four pixels a step: each channel's 2 x 2 sum in 16-bit lanes.
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    for (; x + 4 <= width_; x += 4) {
      auto pairs = [&](int32_t at) {  // two output pixels from four columns
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + at));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + at));
        __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi));
        return _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
      };
      __m128i out = _mm_packus_epi16(pairs(x * 8), pairs(x * 8 + 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x * 4), out);
    }
#endif
    for (; x < width_; ++x)
      for (int c = 0; c < 4; ++c) {
        size_t p = (static_cast<size_t>(y) * 2 * w + x * 2) * 4 + c;
        int sum = colour_[p] + colour_[p + 4] + colour_[p + w * 4] + colour_[p + w * 4 + 4];
        row[x * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
      }
  }
  return true;
}
