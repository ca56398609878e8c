// Our devices draw these through the scene rasteriser: the page-curl vertex
// program runs here per mesh point, the shards go through their matrices.
#include "gpu/GpuDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/math/Matrix4.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "gpu/PageCurlPoint.h"
#include "gpu/SceneRasterizer.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// The source as BGRA32 rows in CPU memory.
bool CpuBgraOf(const LImageBuffer& source, LImageBuffer& temp, const LImageBuffer** out) {
  // Pixels already in the right form are used in place, so source must outlive the use of *out.
  if (source.format == kPixelBgra32 && !source.IsOnGpu() && ImagePlane(source, 0)) {
    *out = &source;
    return true;
  }
  if (source.IsOnGpu()) {
    // A download that is not BGRA32 stays in temp and becomes the input of the conversion below.
    if (!DownloadGpuTexture(temp, source)) return false;
    if (temp.format == kPixelBgra32) {
      *out = &temp;
      return true;
    }
  }
  LImageBuffer converted;
  converted.Set(kPixelBgra32, source.width, source.height);
  if (!converted.ConvertFrom(source.IsOnGpu() ? temp : source)) return false;
  if (converted.IsOnGpu() && !converted.DownloadFromGpu()) return false;
  // temp may have been the conversion's input, so it can only be reused from here on.
  temp.Reset();
  temp.Allocate(converted.Format());
  if (!temp.GetBits()) return false;
  // Copied row by row because the two images may have different strides.
  for (int32_t y = 0; y < temp.height; ++y)
    std::copy_n(converted.GetBits() + y * converted.stride0, temp.width * 4, temp.GetBits() + y * temp.stride0);
  *out = &temp;
  return true;
}

// The rendered target becomes the destination's texture.
bool Finish(LImageBuffer& destination, const LSceneRasterizer& scene) {
  LImageBuffer result;
  result.Allocate([&] {
    LImageFormat f;
    f.Set(kPixelBgra32, scene.Width(), scene.Height());
    return f;
  }());
  if (!result.GetBits() || !scene.ReadBack(result.GetBits(), static_cast<int64_t>(result.stride0))) return false;
  return destination.UploadCopyOf(result);
}

// The arcsine of the curl program: the polynomial arccosine mirrored.
float CurlAsin(float a) {
  // The polynomial works on |a|; a negative a takes pi minus that arccosine, and pi / 2 minus the
  // result is the arcsine. At 1 the root is 0, giving pi / 2; at -1 it gives -pi / 2; at 0 it is
  // off by about 0.00007. Beyond 1 the root is of a negative number and yields NaN.
  float m = std::fabs(a);
  float acos = (((-0.0187293f * m + 0.074261f) * m - 0.212114f) * m + 1.57073f) * std::sqrt(1.0f - m);
  if (a < 0) acos = kPi - acos;
  return kPi / 2 - acos;
}

// glFrustum in row-vector layout.
void FrustumMatrix(float l, float r, float b, float t, float n, float f, float* m) {
  float v[16] = {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b),
                 -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
  std::copy_n(v, 16, m);
}

}  // namespace

void PageCurlAngles(double x, float* theta, float* rho) {
  double t, r;
  if (x >= 0.333) {
    t = 22.5 - (x - 0.333) * 12.5 / 0.667;
    r = (x - 0.333) * 80 / 0.667;
  } else {
    t = 90 - 202.5 * x;
    r = 0;
  }
  *theta = static_cast<float>(t * kPi / 180);
  *rho = static_cast<float>(r * kPi / 180);
}

// Lists the 20 x 20 quads of a 21 x 21 point grid, point number = row x 21 + column, as two
// triangles each; out must hold 2400 entries. The flags choose the side each direction starts
// from. With both false the first quad is 0, 21, 1, 21, 1, 22; with both true it is 440, 419, 439,
// 419, 439, 418. Without a depth test, this order decides which part of the curled page ends on
// top.
void BuildPageCurlIndices(bool startLeft, bool startTop, uint16_t* out) {
  int step = startTop ? -21 : 21;
  int h = startTop ? 420 : 0;
  size_t at = 0;
  for (int row = 0; row < 20; ++row, h += step) {
    int l = h + step;
    for (int k = 0; k < 20; ++k) {
      int m = startLeft ? 20 - k : k;
      int o = startLeft ? m - 1 : m + 1;
      int quad[6] = {h + m, l + m, h + o, l + m, h + o, l + o};
      for (int q : quad) out[at++] = static_cast<uint16_t>(q);
    }
  }
}

void CurlPagePoint(float x, float y, float theta, float rho, bool startLeft, bool startTop, float out[3]) {
  // Page coordinates run from 0 to 2. Mirroring before the curl and again after it lets one curl
  // serve all four corners, and subtracting 1 centres the result. With startLeft, x 0.5 becomes
  // 1.5; a point the curl leaves alone comes out at -0.5, the same as 0.5 - 1.
  if (startLeft) x = 2 - x;
  if (startTop) y = 2 - y;
  float X = x, Y = y, Z = 0;
  PageCurlPoint(&X, &Y, &Z, theta, rho, CurlAsin);
  out[0] = startLeft ? -(X - 1) : X - 1;
  out[1] = startTop ? -(Y - 1) : Y - 1;
  out[2] = Z;
}

bool DrawPageCurlGpu(LImageBuffer& destination, const LImageBuffer& source, double progress, bool startLeft,
                     bool startTop) {
  if (!IsGpuUsable() || !source.IsValid()) return false;
  LImageBuffer sourceTemp, targetTemp;
  const LImageBuffer* src;
  if (!CpuBgraOf(source, sourceTemp, &src)) return false;
  LSceneRasterizer scene;
  if (!scene.SetTarget(source.width, source.height, false)) return false;
  // An existing destination must match the source's size; its pixels are loaded first and remain
  // wherever no triangle lands.
  if (destination.IsValid()) {
    const LImageBuffer* dst;
    if (destination.width != source.width || destination.height != source.height) return false;
    if (!CpuBgraOf(destination, targetTemp, &dst) || !scene.LoadTarget(ImagePlane(*dst, 0), int64_t(dst->stride0)))
      return false;
  }
  float theta, rho;
  PageCurlAngles(progress, &theta, &rho);
  LSceneVertex mesh[441];
  for (int j = 0; j <= 20; ++j)
    for (int c = 0; c <= 20; ++c) {
      float p[3];
      CurlPagePoint(0.1f * c, 2 - 0.1f * j, theta, rho, startLeft, startTop, p);
      // No depth test here, and depth is not clipped on our devices.
      mesh[j * 21 + c] = {p[0], p[1], 0.0f, 0.05f * c, 0.05f * j};
    }
  uint16_t indices[2400];
  BuildPageCurlIndices(startLeft, startTop, indices);
  std::vector<LSceneVertex> triangles(2400);
  // DrawTriangles is given plain vertex triples, so the indices are expanded here: 2400 vertices
  // for 800 triangles.
  for (int i = 0; i < 2400; ++i) triangles[i] = mesh[indices[i]];
  LSceneTexture texture{ImagePlane(*src, 0), src->width, src->height, static_cast<int32_t>(src->stride0)};
  if (!scene.DrawTriangles(triangles.data(), 800, texture)) return false;
  // The destination is replaced only here, so a failure while drawing leaves it as it was.
  return Finish(destination, scene);
}

float ShardOpacity(float d) {
  // Written as a negated test so that NaN also gives 0. Depths up to 2 are opaque, 3 gives 0.5,
  // and 4 or more gives 0.
  if (!(d < 4)) return 0;
  return d > 2 ? 1 - (d - 2) * 0.5f : 1;
}

// Both arrays are read as 100 x 100 values, row by row. Unlike the page curl, the destination's
// old pixels are not loaded into the target.
bool DrawShatterGpu(LImageBuffer& destination, const LImageBuffer& source, const float* depths, const float* angles) {
  if (!IsGpuUsable() || !source.IsValid() || !depths || !angles) return false;
  LImageBuffer sourceTemp;
  const LImageBuffer* src;
  if (!CpuBgraOf(source, sourceTemp, &src)) return false;
  LSceneRasterizer scene;
  if (!scene.SetTarget(source.width, source.height, false)) return false;
  LSceneTexture texture{ImagePlane(*src, 0), src->width, src->height, static_cast<int32_t>(src->stride0)};
  return RenderShards(scene, texture, depths, angles) && Finish(destination, scene);
}

bool RenderShards(LSceneRasterizer& scene, const LSceneTexture& texture, const float* depths, const float* angles) {
  // Scales x and y by 5 and moves z back by 5. The projection then divides by 5 - d, so a shard at
  // depth 0 keeps its size and place, while one at depth 3 appears 2.5 times as large.
  float view[16] = {5, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
  float projection[16], viewProjection[16];
  FrustumMatrix(-1, 1, -1, 1, 1, 10, projection);
  // The result goes into the middle argument; the outer two are the factors, applied left to right
  // to row vectors.
  MultiplyMatrix4(view, viewProjection, projection);
  for (int row = 0; row < 100; ++row)
    for (int column = 0; column < 100; ++column) {
      int k = row * 100 + column;
      float d = depths[k];
      float opacity = ShardOpacity(d);
      if (opacity <= 0) continue;
      float c = std::cos(angles[k]), s = std::sin(angles[k]);
      // Turns the shard about its own centre, then moves it into the grid. Centres run from -0.99
      // to 0.99 in steps of 0.02, the shard's own width, so unturned shards at depth 0 tile the
      // whole target.
      float place[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, -0.99f + 0.02f * column, -0.99f + 0.02f * row, 0, 1};
      float matrix[16];
      MultiplyMatrix4(place, matrix, viewProjection);
      if (!scene.SetTransform(matrix)) return false;
      float u0 = 0.01f * column, u1 = 0.01f * (column + 1), vTop = 1 - 0.01f * row, vBottom = 1 - 0.01f * (row + 1);
      LSceneVertex tl{-0.01f, 0.01f, d, u0, vTop}, bl{-0.01f, -0.01f, d, u0, vBottom};
      LSceneVertex tr{0.01f, 0.01f, d, u1, vTop}, br{0.01f, -0.01f, d, u1, vBottom};
      LSceneVertex strip[6] = {tl, bl, tr, bl, tr, br};
      // A fading shard writes its reduced alpha: no blending.
      const uint8_t factor[4] = {255, 255, 255, static_cast<uint8_t>(opacity * 255 + 0.5f)};
      // The factor and the transform are state of the scene, so both are set again for each shard
      // drawn. Depth 3 gives opacity 0.5 and an alpha of 128.
      scene.SetTextureFactor(factor);
      if (!scene.DrawTriangles(strip, 2, texture)) return false;
    }
  return true;
}
