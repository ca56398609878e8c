/*
 * Looks into a 360-degree panorama through a turned camera, and does the reverse by placing a flat
 * picture into a panorama. Render360View tries a shader pass first and falls back to the CPU
 * route, which stores the source position of each output pixel in the renderer and reuses that map
 * until a size or an angle changes. For placement, BuildPlacementMatrix and SetBillboardQuad
 * supply the same matrix and rectangle to the shader route and the CPU route. The shader route
 * draws the picture on its own layer and then combines it with the background; the CPU route
 * blends straight into the destination.
 */
#include "effects/kernels/View360.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/kernels/KernelGpuPasses.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"
#include "frame/PixelCursor.h"
#include "gpu/GpuPlacement.h"

namespace {

// Scales at or below this count as zero, because the view map divides by them.
constexpr float kTiny = 1.1920929e-7f;

// Angles from project text are clamped to whole turns either way.
double Radians(int32_t degrees) { return std::clamp(degrees, -36000, 36000) * 0.017453292; }

// The view pass's 96-byte block: scales, sizes, then the matrix in rows.
bool TryViewPass(float u, float t, const float rows[9], LImageBuffer& destination, const LImageBuffer& source) {
  const float w = static_cast<float>(destination.width), h = static_cast<float>(destination.height);
  // The matrix rows are padded to four floats. u and t must not be zero, since their reciprocals
  // are sent; both callers rule that out first.
  const float block[24] = {1 / u,   1 / t,   w, h, 1 / w, 1 / h, 0, 0,       rows[0], rows[1], rows[2], 0,
                           rows[3], rows[4], rows[5], 0, rows[6], rows[7], rows[8], 0, 0, 0, 0, 1};
  return TryKernelPass(View360Shader(), block, 24, destination, source, destination);
}

// The CPU route multiplies the ray as a row vector from the left. Rows of the transposed matrix
// dotted with the same ray give the same direction. out must not be m itself.
void Transpose(const float m[9], float out[9]) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[3 * i + j] = m[3 * j + i];
}

}  // namespace

void BuildRotationMatrix(double a, double b, float out[9]) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  // The pitch matrix times the yaw matrix. Its third row is where the view's centre ray (0, 0, 1)
  // ends up: a yaw of 90 degrees turns it to longitude +90, and a pitch of 30 to latitude -30, a
  // third of the way down the panorama.
  const double m[9] = {cb, 0, -sb, sa * sb, ca, sa * cb, ca * sb, -sa, ca * cb};
  for (int k = 0; k < 9; ++k) out[k] = static_cast<float>(m[k]);
}

void SetBillboardQuad(LBillboardQuad& quad, int32_t width, int32_t height) {
  quad.width = width;
  quad.height = height;
  // The shorter side spans -1..1 and the longer one keeps the proportion: 1920 x 1080 gives x from
  // -1.78 to 1.78 and y from -1 to 1. The lower bound of 1 avoids dividing by zero.
  const float lo = static_cast<float>(std::max(1, std::min(width, height)));
  const float c = static_cast<float>(std::max(width, height)) / lo;
  const float cx = width > height ? c : 1, cy = width < height ? c : 1;
  // The order matters to the placement code, which reads the x limits from corners 0 and 2 and the
  // y limits from corners 0 and 1.
  const float xs[4] = {-cx, -cx, cx, cx}, ys[4] = {-cy, cy, cy, -cy};
  for (int k = 0; k < 4; ++k) {
    quad.corners[k][0] = xs[k];
    quad.corners[k][1] = ys[k];
    quad.corners[k][2] = 1;
  }
}

bool Render360ViewGpu(const L360ViewRenderer& renderer, LImageBuffer& destination, const LImageBuffer& source) {
  if (destination.format == kPixelNone || destination.width <= 0 || destination.height <= 0) return false;
  // At a multiple of 180 degrees either the sine or the cosine of the half angle is 0, which
  // leaves no usable scale.
  if (renderer.fieldOfView % 180 == 0 || !source.IsValid() || source.format != kPixelBgra32) return false;
  const double half = std::clamp(renderer.fieldOfView, -36000, 36000) * 0.01745329251 * 0.5;
  // The cotangent of half the angle, 1 for 90 degrees and about 1.73 for 60. Dividing by the
  // aspect ratio widens the horizontal span to match: 16:9 at 90 degrees gives u = 0.5625.
  const float t = static_cast<float>(std::cos(half) / std::sin(half));
  const float u = t / (static_cast<float>(destination.width) / destination.height);
  float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  if (renderer.pitch || renderer.yaw) {
    float m[9];
    BuildRotationMatrix(Radians(renderer.pitch), Radians(renderer.yaw), m);
    Transpose(m, rows);
  }
  return TryViewPass(u, t, rows, destination, source);
}

bool Render360ViewCpu(L360ViewRenderer& renderer, LImageBuffer& destination, const LImageBuffer& source) {
  if (!source.IsValid() || destination.width <= 0 || destination.height <= 0 || destination.format == kPixelNone)
    return false;
  // The map keeps a row and a column in 16 bits each.
  if (source.width > 65535 || source.height > 32767) return false;
  const int32_t ws = source.width, hs = source.height, w = destination.width, h = destination.height;
  // d = 1 makes the view span 90 degrees vertically. A 4096 x 2048 source gives f = 0.5, so the x
  // of a ray runs from -2 to 2.
  const float d = 1.0f, f = d / (static_cast<float>(ws) / hs);
  if (std::fabs(f) <= kTiny || std::fabs(d) <= kTiny) return false;
  float m[9];
  BuildRotationMatrix(Radians(renderer.pitch), Radians(renderer.yaw), m);
  // A source already on the GPU gets a shader attempt here, before its pixels are needed in CPU
  // memory and before a map is built.
  if (source.IsOnGpu() && source.format == kPixelBgra32) {
    float rows[9];
    Transpose(m, rows);
    if (TryViewPass(f, d, rows, destination, source)) return true;
  }
  // The old contents can be dropped, because the loops below write each destination pixel.
  if (!destination.IsValid() || destination.IsOnGpu()) destination.Allocate(destination.Format());
  LPixelCursor in, out;
  // The cast is for the cursor's signature; this route only reads the source through it.
  InitPixelCursor(in, const_cast<LImageBuffer&>(source), 0);
  InitPixelReadWriteCursor(out, destination, 0);
  if (!in.start || !out.start) return false;
  // The key holds the values the map is computed from, so a new input to that computation must be
  // added here too. The size test also catches a map that has not been built yet.
  const int32_t key[6] = {w, h, ws, hs, renderer.pitch, renderer.yaw};
  if (renderer.map.size() != static_cast<size_t>(w) * h || std::memcmp(key, renderer.mapKey, sizeof key) != 0) {
    renderer.map.resize(static_cast<size_t>(w) * h);
    std::memcpy(renderer.mapKey, key, sizeof key);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        float v[3] = {(2.0f * x / w - 1) / f, (2.0f * y / h - 1) / d, 1};
        // asin needs a unit vector. z starts at 1, so the length is at least 1.
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length != 0)
          for (float& c : v) c /= length;
        const float o[3] = {v[0] * m[0] + v[1] * m[3] + v[2] * m[6], v[0] * m[1] + v[1] * m[4] + v[2] * m[7],
                            v[0] * m[2] + v[1] * m[5] + v[2] * m[8]};
        const float longitude = std::atan2(o[0], o[2]);
        // Rounding can push the component just past 1, where asin returns NaN.
        const float latitude = std::asin(std::clamp(o[1], -1.0f, 1.0f));
        // The factor is 1 / (2 pi): longitude 0 falls on the middle column. A value of 1 folds
        // back to 0, because both edges of the panorama are the same meridian.
        float lx = std::fmod(longitude * 0.15915494f + 0.5f, 1.0f);
        float ly = std::fmod(latitude * 0.31830987f + 0.5f, 1.0f);
        if (lx < 0) lx += 1;
        if (ly < 0) ly += 1;
        // The product can round up to ws itself, which would be one column too far.
        const int32_t sx = std::min(ws - 1, static_cast<int32_t>(std::floor(lx * ws)));
        const int32_t sy = std::min(hs - 1, static_cast<int32_t>(std::floor(ly * hs)));
        // Row 500, column 1000 is stored as 500 * 65536 + 1000 = 32769000; the loops below take it
        // apart with a shift and a mask.
        renderer.map[static_cast<size_t>(y) * w + x] = (sy << 16) | sx;
      }
  }
  const int32_t* map = renderer.map.data();
  // Four-byte pixels of one format copy straight across.
  if (source.format == destination.format && GetCursorPixelBytes(source.format) == 4) {
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = out.start + static_cast<ptrdiff_t>(y) * out.lineStep;
      for (int32_t x = 0; x < w; ++x) {
        const int32_t i = map[static_cast<size_t>(y) * w + x];
        std::memcpy(row + 4 * static_cast<size_t>(x),
                    in.start + static_cast<ptrdiff_t>(i >> 16) * in.lineStep + static_cast<ptrdiff_t>(i & 0xFFFF) * 4, 4);
      }
    }
    return true;
  }
  // Other formats go through Read and Write with a four-byte pixel between them; current has to be
  // set before either call.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const int32_t i = map[static_cast<size_t>(y) * w + x];
      uint8_t p[4];
      in.current =
          in.start + static_cast<ptrdiff_t>(i >> 16) * in.lineStep + static_cast<ptrdiff_t>(i & 0xFFFF) * in.pixelStep;
      in.Read(p);
      out.current = out.start + static_cast<ptrdiff_t>(y) * out.lineStep + static_cast<ptrdiff_t>(x) * out.pixelStep;
      out.Write(p);
    }
  return true;
}

bool Render360View(L360ViewRenderer& renderer, LImageBuffer& destination, const LImageBuffer& source) {
  // The CPU route also covers what the first call refuses, such as a source that is not BGRA32 or
  // a field of view that is a multiple of 180.
  return Render360ViewGpu(renderer, destination, source) || Render360ViewCpu(renderer, destination, source);
}

void BuildPlacementMatrix(const L360PlacementRenderer& renderer, float out[9]) {
  // A percentage, kept at 1 or more so that s cannot be 0; the CPU placement divides by its
  // square.
  const float s = std::clamp(renderer.scale, 1, 100000) / 100.0f;
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::memcpy(out, identity, sizeof identity);
  // The rotation replaces the whole matrix, so it must come before the scaling. s acts as the
  // distance of the picture's plane: at scale 200 an edge at 1 is seen at a tangent of 1 / 2.
  if (renderer.pitch || renderer.yaw) BuildRotationMatrix(-Radians(renderer.pitch), Radians(renderer.yaw), out);
  // diag(1, 1, s) on the left scales the third row.
  for (int j = 0; j < 3; ++j) out[6 + j] *= s;
}

bool RenderPlaceIn360(const L360PlacementRenderer& renderer, LImageBuffer& destination, const LImageBuffer& background,
                      const LImageBuffer& source) {
  if (!background.IsValid() || !source.IsValid() || !IsGpuUsable() || source.format != kPixelBgra32) return false;
  float m[9];
  BuildPlacementMatrix(renderer, m);
  LBillboardQuad quad;
  SetBillboardQuad(quad, source.width, source.height);
  // The matrix is padded to 4 x 4 and followed by the picture's limits as x0, x1, y0, y1.
  const float block[20] = {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, 0, 0, 0, 1,
                           quad.corners[0][0], quad.corners[2][0], quad.corners[0][1], quad.corners[1][1]};
  LImageBuffer placed, shape;
  // shape carries just a format and a size, the background's, and gets no pixels here.
  static_cast<LImageFormat&>(shape) = LImageFormat(kPixelBgra32, background.width, background.height);
  return TryKernelPass(PlacementShader(), block, 20, placed, source, shape) &&
         ConvertBgraImageGpu(destination, placed, background);
}

bool RenderPlaceIn360Cpu(const L360PlacementRenderer& renderer, LImageBuffer& destination,
                         const LImageBuffer& background, const LImageBuffer& source) {
  // The destination may be the background, which is then painted in place. It may not be the
  // source, which would be overwritten while it is still being read.
  if (!background.IsValid() || !source.IsValid() || background.format != kPixelBgra32 ||
      source.format != kPixelBgra32 || background.width <= 0 || background.height <= 0 || source.width <= 0 ||
      source.height <= 0 || &destination == &source)
    return false;
  if (&destination != &background) {
    destination.Allocate(LImageFormat(kPixelBgra32, background.width, background.height));
    if (!destination.IsValid() || !destination.CopyPixels(background)) return false;
  }
  LImageBuffer& input = const_cast<LImageBuffer&>(source);  // only brought into CPU memory
  if (!destination.EnsureCpuMemory() || !input.EnsureCpuMemory()) return false;
  float m[9];
  BuildPlacementMatrix(renderer, m);
  // Must be clamped as in BuildPlacementMatrix, or the division by s * s would not undo the scale
  // in the third row.
  const double s = std::clamp(renderer.scale, 1, 100000) / 100.0;
  LBillboardQuad quad;
  SetBillboardQuad(quad, source.width, source.height);
  const double x0 = quad.corners[0][0], x1 = quad.corners[2][0], y0 = quad.corners[0][1], y1 = quad.corners[1][1];
  const int32_t W = destination.width, H = destination.height;
  const double pi = 3.14159265358979323846;
  for (int32_t y = 0; y < H; ++y) {
    // Rows run with the latitude and columns with the longitude, as the
    // 360 view reads them: the centre column looks along +z.
    const double latitude = ((y + 0.5) / H - 0.5) * pi;
    uint8_t* row = destination.GetBits() + static_cast<size_t>(y) * destination.stride0;
    for (int32_t x = 0; x < W; ++x) {
      // Taken at the pixel's centre: with W = 4 the first column looks toward -135 degrees.
      const double longitude = ((x + 0.5) / W - 0.5) * 2 * pi;
      const double d[3] = {std::cos(latitude) * std::sin(longitude), std::sin(latitude),
                           std::cos(latitude) * std::cos(longitude)};
      // Into the picture's own frame: the rotation's rows are orthonormal
      // and the third is scaled by s, so the inverse divides by s twice.
      const double lx = d[0] * m[0] + d[1] * m[1] + d[2] * m[2];
      const double ly = d[0] * m[3] + d[1] * m[4] + d[2] * m[5];
      const double lz = (d[0] * m[6] + d[1] * m[7] + d[2] * m[8]) / (s * s);
      // Zero and below lie beside or behind the viewer, where the division would mirror the
      // picture or blow up; the negated test rejects NaN too.
      if (!(lz > 1e-9)) continue;
      const double px = lx / lz, py = ly / lz;
      // The upper limits are excluded so that the fraction stays below 1. px = 0 in a picture 1920
      // wide gives column 960, and the nearest pixel is taken without interpolation.
      if (px < x0 || px >= x1 || py < y0 || py >= y1) continue;
      const int32_t sx = std::min(source.width - 1, static_cast<int32_t>((px - x0) / (x1 - x0) * source.width));
      const int32_t sy = std::min(source.height - 1, static_cast<int32_t>((py - y0) / (y1 - y0) * source.height));
      const uint8_t* p = input.GetBits() + static_cast<size_t>(sy) * input.stride0 + 4 * static_cast<size_t>(sx);
      uint8_t* q = row + 4 * static_cast<size_t>(x);
      const uint32_t a = p[3];
      if (a == 255) {
        std::memcpy(q, p, 4);
      } else if (a != 0) {
        // Straight alpha over the background: 200 at a = 128 over 100 gives (12700 + 25600) / 255
        // = 150. Fully clear pixels leave the background as it is.
        for (int k = 0; k < 3; ++k) q[k] = static_cast<uint8_t>((q[k] * (255 - a) + p[k] * a) / 255);
        q[3] = static_cast<uint8_t>(std::min<uint32_t>(255, a + q[3] * (255 - a) / 255));
      }
    }
  }
  return true;
}
