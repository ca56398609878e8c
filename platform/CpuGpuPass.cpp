// Pixel passes of the CPU device: the strip is clipped to the depth range,
// rasterised at pixel centres with perspective-correct texture coordinates
// and colours, and each covered pixel runs the kernel of the pass's shader.
// Kernels exist only for the fixed shaders; any other id draws nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ConvexClip.h"
#include "platform/CpuGpuDevice.h"

namespace {

// A plane a pass reads or writes.
struct Plane {
  uint8_t* bytes = nullptr;  // null: an empty register
  int32_t width = 0, height = 0;
  uint32_t rowBytes = 0;
  uint32_t format = 0;  // 87, 88, 61, 49 or 41
};

// What a kernel can read during one pass. The planes point into texture buffers and the constants
// into the caller's block, so both are valid only while RunPass holds the lock. Registers past the
// pass's view count stay empty.
struct Inputs {
  Plane views[8];
  const uint8_t* constants;
  uint32_t constantBytes;
  bool point;
};

// Texel (x, y) as red, green, blue, alpha; empty registers read as zero.
void Fetch(const Plane& p, int32_t x, int32_t y, float out[4]) {
  if (!p.bytes) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  // Coordinates are not checked here: x and y must lie inside the plane.
  const uint8_t* t = p.bytes + static_cast<size_t>(y) * p.rowBytes;
  // Channels the format lacks read as 0 and a missing alpha as 1.
  out[1] = out[2] = 0;
  out[3] = 1;
  switch (p.format) {
    case 87: case 88:
      t += static_cast<size_t>(x) * 4;
      // Memory order is blue, green, red, alpha, so red comes from byte 2.
      out[0] = t[2] / 255.0f;
      out[1] = t[1] / 255.0f;
      out[2] = t[0] / 255.0f;
      // Format 88 ignores its fourth byte and reads as opaque.
      out[3] = p.format == 87 ? t[3] / 255.0f : 1.0f;
      break;
    case 61: out[0] = t[x] / 255.0f; break;
    case 49:
      out[0] = t[x * 2] / 255.0f;
      out[1] = t[x * 2 + 1] / 255.0f;
      break;
    default: std::memcpy(&out[0], t + static_cast<size_t>(x) * 4, 4); break;
  }
}

// Clamped sampling at a texture coordinate, point or bilinear.
void Sample(const Plane& p, float u, float v, bool point, float out[4]) {
  // An empty plane has width 0, for which clampTo would return -1, so it leaves before any
  // clamping.
  if (!p.bytes) return Fetch(p, 0, 0, out);
  auto clampTo = [](int32_t i, int32_t n) { return i < 0 ? 0 : i >= n ? n - 1 : i; };
  if (point) return Fetch(p, clampTo(static_cast<int32_t>(std::floor(u * p.width)), p.width),
                          clampTo(static_cast<int32_t>(std::floor(v * p.height)), p.height), out);
  // Texel centres lie at half positions. With width 4 and u = 0.5, fx is 1.5, so texels 1 and 2
  // are mixed half and half.
  float fx = u * p.width - 0.5f, fy = v * p.height - 0.5f;
  float x0 = std::floor(fx), y0 = std::floor(fy);
  float ax = fx - x0, ay = fy - y0;
  int32_t ix = static_cast<int32_t>(x0), iy = static_cast<int32_t>(y0);
  float a[4], b[4], c[4], d[4];
  // Each neighbour is clamped by itself, which repeats the edge texel outward: at u = 0 the
  // columns -1 and 0 both become 0 and the result is the plain edge colour.
  Fetch(p, clampTo(ix, p.width), clampTo(iy, p.height), a);
  Fetch(p, clampTo(ix + 1, p.width), clampTo(iy, p.height), b);
  Fetch(p, clampTo(ix, p.width), clampTo(iy + 1, p.height), c);
  Fetch(p, clampTo(ix + 1, p.width), clampTo(iy + 1, p.height), d);
  for (int k = 0; k < 4; ++k) {
    float top = a[k] + (b[k] - a[k]) * ax, bottom = c[k] + (d[k] - c[k]) * ax;
    out[k] = top + (bottom - top) * ay;
  }
}

// The index counts 4-byte slots. A slot past the end of the block reads as 0, which kernels use as
// the default of an absent constant. memcpy also avoids any demand on the block's alignment.
float ConstantFloat(const Inputs& in, uint32_t index) {
  float f = 0;
  if ((index + 1) * 4 <= in.constantBytes) std::memcpy(&f, in.constants + index * 4, 4);
  return f;
}

// Takes the slot's bits as an integer, without converting from float; some kernels store shapes
// this way.
int32_t ConstantInt(const Inputs& in, uint32_t index) {
  int32_t i = 0;
  if ((index + 1) * 4 <= in.constantBytes) std::memcpy(&i, in.constants + index * 4, 4);
  return i;
}

// The element of a float plane at index i (row-major), zero past its end.
float Element(const Plane& p, int64_t i) {
  if (!p.bytes || p.width <= 0 || i < 0 || i >= int64_t(p.width) * p.height) return 0;
  float out[4];
  // Row-major: in a plane 4 wide, index 10 is column 2 of row 2.
  Fetch(p, static_cast<int32_t>(i % p.width), static_cast<int32_t>(i / p.width), out);
  return out[0];
}

// One output pixel of the shader at texture coordinate (u, v) and target
// pixel (x, y) with the vertex colour; false for a shader without kernel.
bool Shade(uint32_t id, const Inputs& in, float u, float v, int32_t x, int32_t y, const float colour[4], float out[4]) {
  float s[4], t[4];
  switch (id) {
    case 720: case 719:  // the first source as it is
      Sample(in.views[0], u, v, in.point, out);
      return true;
    case 722: case 721:  // the chroma pair of an NV12 source
      Sample(in.views[1], u, v, in.point, out);
      return true;
    case 820: case 819:  // Y of an I420 source into a luma target
      Sample(in.views[0], u, v, in.point, s);
      out[0] = s[0];
      out[1] = out[2] = out[3] = 0;
      return true;
    case 818: case 817:  // U and V of an I420 source into a chroma target
      Sample(in.views[1], u, v, in.point, s);
      Sample(in.views[2], u, v, in.point, t);
      out[0] = s[0];
      out[1] = t[0];
      out[2] = out[3] = 0;
      return true;
    case 770: case 769:  // faded by the opacity constant
      Sample(in.views[0], u, v, in.point, out);
      // Only alpha is scaled, so the fading shows once the pass blends. Without a constant the
      // opacity is 0.
      out[3] *= ConstantFloat(in, 0);
      return true;
    case 746: case 745: {  // straight-alpha colour over the unchanged background
      Sample(in.views[0], u, v, in.point, s);
      // Coverage of one layer over another: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. The colours
      // are weighted by alpha, summed, then divided by this so the result is straight again; at 0
      // there is nothing to divide.
      float a = colour[3] + s[3] * (1 - colour[3]);
      for (int k = 0; k < 3; ++k)
        out[k] = a > 0 ? (colour[k] * colour[3] + s[k] * s[3] * (1 - colour[3])) / a : 0;
      out[3] = a;
      return true;
    }
    case 2029:  // product of two tensors
      // Point sampling whatever the pass asks for, since mixing neighbouring elements would change
      // the values.
      Sample(in.views[0], u, v, true, s);
      Sample(in.views[1], u, v, true, t);
      out[0] = s[0] * t[0];
      out[1] = out[2] = 0;
      out[3] = 1;
      return true;
    case 2167: case 2168: {  // normalised by the mean and variance at element 0
      float mean = Element(in.views[1], 0), variance = Element(in.views[2], 0);
      // A variance of 4 gives the factor 0.5. Zero variance keeps the factor at 1 instead of
      // dividing by zero.
      float r = variance != 0 ? 1 / std::sqrt(variance) : 1;
      float w[4], b[4];
      Sample(in.views[0], u, v, true, s);
      Sample(in.views[3], u, v, true, w);
      Sample(in.views[4], u, v, true, b);
      out[0] = (s[0] - mean) * r * w[0] + b[0];
      out[1] = out[2] = 0;
      out[3] = 1;
      return true;
    }
    case 2111: case 2112: {  // per-channel normalisation; shapes at b0
      int32_t outWidth = ConstantInt(in, 0), outCount = ConstantInt(in, 2), channels = ConstantInt(in, 10);
      // The pixel's flat element index: at output width 4, pixel (1, 2) is element 9.
      int64_t e = int64_t(y) * outWidth + x;
      // Elements are split evenly in channel order: 12 elements in 3 channels are 4 each, so
      // element 9 belongs to channel 2. A missing or impossible shape gives 0 here, which sends
      // all elements to channel 0.
      int64_t perChannel = channels > 0 && outCount >= channels ? outCount / channels : 0;
      // The cap takes in the remainder of an uneven split: with 13 elements in 3 channels, element
      // 12 would come out as channel 3 and is put in channel 2.
      int64_t channel = perChannel ? std::min<int64_t>(e / perChannel, channels - 1) : 0;
      float mean = Element(in.views[1], channel), variance = Element(in.views[2], channel);
      float r = variance > 0 ? 1 / std::sqrt(variance) : 1;
      Sample(in.views[0], u, v, true, s);
      // Scale and bias are looked up by channel, unlike the kernel before, which samples them at
      // the pixel's own position.
      out[0] = (s[0] - mean) * r * Element(in.views[3], channel) + Element(in.views[4], channel);
      out[1] = out[2] = 0;
      out[3] = 1;
      return true;
    }
    case 2300: {  // hue mix: rows of the constant block are the input channels' weights
      Sample(in.views[0], u, v, true, s);
      // Rows of the block are 4 slots apart, so output k takes slots k, 4 + k and 8 + k. Only the
      // upper end is capped here; Unorm raises negative results to 0 in byte targets.
      for (int k = 0; k < 3; ++k)
        out[k] = std::min(1.0f, s[0] * ConstantFloat(in, k) + s[1] * ConstantFloat(in, 4 + k) +
                                    s[2] * ConstantFloat(in, 8 + k));
      out[3] = s[3];
      return true;
    }
    case 2301: {  // tone curve 1 - (1 - c)^exponent; a luma view changes alone
      Sample(in.views[0], u, v, true, out);
      const float e = ConstantFloat(in, 0);
      // The value of a luma view sits in red alone, so the other channels keep what Sample gave
      // them.
      const int n = in.views[0].format == 61 ? 1 : 3;
      // The table's byte: the curve in 1/256 steps, rounded, at most 255.
      for (int k = 0; k < n; ++k) {
        // Byte 128 with exponent 2: 1 - 128 / 256 = 0.5, squared 0.25, so f is 0.75 and the result
        // is byte 192. Dividing by 256 keeps the base of the power above 0 even for byte 255.
        const float f = 1 - std::pow(std::max(0.0f, 1 - std::round(out[k] * 255) / 256), e);
        out[k] = std::min(255.0f, std::floor(f * 256 + 0.5f)) / 255;
      }
      return true;
    }
    case 2302: {  // Sobel |gx| + |gy|; borders repeat the nearest interior result
      const Plane& p = in.views[0];
      // A pixel on the border takes the centre next to it, so column 0 shows the result of column
      // 1. The inner max keeps the upper bound from falling below 1 in planes narrower than 3, as
      // std::clamp requires.
      const int32_t cx = std::clamp(x, 1, std::max(1, p.width - 2)), cy = std::clamp(y, 1, std::max(1, p.height - 2));
      // Indexed by row, column, channel.
      float n[3][3][4];
      // Neighbours are clamped once more because a plane narrower or lower than 3 has no full ring
      // around its centre.
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
          Fetch(p, std::clamp(cx + i - 1, 0, p.width - 1), std::clamp(cy + j - 1, 0, p.height - 1), n[j][i]);
      for (int k = 0; k < 3; ++k) {
        // Right column minus left with weights 1, 2, 1. A full step from 0 to 1 gives 4, which the
        // sum below caps at 1.
        const float gx = 2 * (n[1][2][k] - n[1][0][k]) + n[0][2][k] + n[2][2][k] - n[0][0][k] - n[2][0][k];
        const float gy = 2 * (n[0][1][k] - n[2][1][k]) + n[0][0][k] + n[0][2][k] - n[2][0][k] - n[2][2][k];
        out[k] = std::min(1.0f, std::fabs(gx) + std::fabs(gy));
      }
      out[3] = n[1][1][3];
      return true;
    }
    case 2303: {  // vignette {size, strength, 0, 0, colour}; in place over view 0
      const Plane& p = in.views[0];
      // Read at the target pixel and not at u and v, so source and target pixels correspond one to
      // one.
      Fetch(p, x, y, out);
      const float size = ConstantFloat(in, 0), strength = ConstantFloat(in, 1);
      const int64_t w = p.width, h = p.height;
      // Radii in pixels of height: with h = 100 and size 0.25 the effect starts at radius 25 and
      // is complete at 80.
      const int64_t inner = static_cast<int64_t>((0.5 - size) * h), outer = static_cast<int64_t>(0.8 * h);
      // Kept squared to spare a root per pixel. ri + 1 keeps the divisor below positive when the
      // inner radius reaches the outer one.
      const int64_t ri = inner * inner, ro = std::max(outer * outer, ri + 1);
      const int64_t dy = y - static_cast<int64_t>(0.5 * h);
      // Dividing by the aspect ratio turns the circle into an ellipse that fits the frame: in 200
      // x 100, an offset of 100 columns counts as 50.
      const int64_t dx = static_cast<int64_t>((x - static_cast<int64_t>(0.5 * w)) / (static_cast<double>(w) / h));
      // Where the squared distance lies between the radii. With radii 25 and 80, a distance of 50
      // gives (2500 - 625) / 5775, about 0.32.
      const double e = static_cast<double>(dy * dy + dx * dx - ri) / static_cast<double>(ro - ri);
      if (e <= 0) return true;
      // Past the outer radius the colour covers fully whatever the strength; between the radii
      // strength scales it, up to 255.
      const int32_t kk = e >= 1 ? 255 : static_cast<int32_t>(std::min(e * 255 * strength, 255.0));
      for (int k = 0; k < 3; ++k) {
        // The mix is done on whole bytes and truncates: 200 towards 0 with kk = 82 is 200 * 173 /
        // 255 = 135.
        const int32_t c = static_cast<int32_t>(out[k] * 255 + 0.5f), colour = static_cast<int32_t>(ConstantFloat(in, 4 + k) * 255 + 0.5f);
        out[k] = ((c * (255 - kk) + kk * colour) / 255) / 255.0f;
      }
      // Alpha moves towards 255 by the same share, so the vignette also shows over transparent
      // parts.
      const int32_t a = static_cast<int32_t>(out[3] * 255 + 0.5f);
      out[3] = ((a * (255 - kk) + kk * 255) / 255) / 255.0f;
      return true;
    }
    case 2309: {  // 360 view: {1/u, 1/t, W, H, 1/W, 1/H, 0, 0, rows of the rotation}
      const float w = ConstantFloat(in, 2), h = ConstantFloat(in, 3);
      // The pixel becomes a viewing ray: columns 0 to W map to -1 to 1, scaled by the first two
      // constants, at depth 1.
      float d[3] = {(2.0f * x / w - 1) * ConstantFloat(in, 0), (2.0f * y / h - 1) * ConstantFloat(in, 1), 1};
      const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      if (length != 0)
        for (float& c : d) c /= length;
      float o[3];
      // Each output component is the ray times one row of the rotation; rows are 4 slots apart and
      // the fourth slot is not read.
      for (int k = 0; k < 3; ++k)
        o[k] = d[0] * ConstantFloat(in, 8 + 4 * k) + d[1] * ConstantFloat(in, 9 + 4 * k) + d[2] * ConstantFloat(in, 10 + 4 * k);
      // The factor is 1 / (2 pi), so longitude spans the picture's width once. A ray straight
      // ahead, (0, 0, 1), has angle 0 and lands at 0.5, the middle.
      float lx = std::fmod(std::atan2(o[0], o[2]) * 0.15915494f + 0.5f, 1.0f);
      float ly = std::fmod(std::asin(std::clamp(o[1], -1.0f, 1.0f)) * 0.31830987f + 0.5f, 1.0f);
      // fmod keeps the sign of its dividend, so a value slightly below 0 is brought back into
      // range.
      if (lx < 0) lx += 1;
      if (ly < 0) ly += 1;
      const Plane& p = in.views[0];
      // A coordinate that rounds up to 1 would name the column or row just past the end, hence the
      // min.
      Fetch(p, std::min(p.width - 1, static_cast<int32_t>(std::floor(lx * p.width))),
            std::min(p.height - 1, static_cast<int32_t>(std::floor(ly * p.height))), out);
      return true;
    }
    case 2305: case 2306: case 2307: case 2308: {  // one direction of a Gaussian of sigma radius / 3;
      // 2307 and 2308 feather the alpha alone
      // {width, height, radius, 0}: the first pass of a pair runs along rows,
      // the second along columns; taps cut off by an edge are renormalised.
      const Plane& p = in.views[0];
      // The floor on sigma keeps radius 0 from dividing by zero; only the centre tap is taken then
      // and the pixel is unchanged. Radius 9 gives sigma 3 and taps from -9 to 9.
      const float r = ConstantFloat(in, 2), sigma = std::max(r / 3, 1e-3f);
      // The cap limits the taps per pixel for a huge radius.
      const int32_t reach = static_cast<int32_t>(std::ceil(std::min(r, 4096.0f)));
      const bool rows = id == 2305 || id == 2307;
      float total = 0;
      out[0] = out[1] = out[2] = out[3] = 0;
      for (int32_t i = -reach; i <= reach; ++i) {
        const int32_t sx = rows ? x + i : x, sy = rows ? y : y + i;
        // A skipped tap adds nothing to total either, so the division below spreads its weight
        // over the others and edges do not darken.
        if (sx < 0 || sy < 0 || sx >= p.width || sy >= p.height) continue;
        const float w = std::exp(-float(i) * i / (2 * sigma * sigma));
        Fetch(p, sx, sy, s);
        for (int k = 0; k < 4; ++k) out[k] += s[k] * w;
        total += w;
      }
      for (int k = 0; k < 4; ++k) out[k] = total > 0 ? out[k] / total : 0;
      if (id >= 2307) {  // the feathering pair: colour kept, alpha 0 stays 0
        Fetch(p, x, y, s);
        // Pixels that were transparent stay so, which makes the alpha fade inward from the shape's
        // edge and not spread beyond it.
        const float alpha = s[3] > 0 ? out[3] : 0;
        for (int k = 0; k < 3; ++k) out[k] = s[k];
        out[3] = alpha;
      }
      return true;
    }
    case 2304: {  // fisheye {strength, zoom, W, H}: bilinear, transparent black outside
      const Plane& p = in.views[0];
      const float strength = ConstantFloat(in, 0), zoom = ConstantFloat(in, 1);
      const int32_t w = p.width, h = p.height, hx = w / 2, hy = h / 2;
      out[0] = out[1] = out[2] = out[3] = 0;
      // With almost no strength the picture is copied as it is, so zoom has no effect here.
      if (std::fabs(strength) <= 1.1920929e-7f) {
        Fetch(p, x, y, out);
        return true;
      }
      // Dividing by the diagonal makes the same strength bend pictures of different sizes alike.
      const double z = strength / std::sqrt(double(h) * h + double(w) * w);
      const double e = std::sqrt(double(hy) * hy + double(hx) * hx) * z;
      const double dy = y - hy, dx = x - hx;
      double l = std::sqrt((dy * dy + dx * dx) * 0.5) * z;
      if (strength < 0) l = std::fabs(l) + (e - std::sqrt(std::max(0.0, e * e - l * l))) * 0.5;
      // The source offset is shortened by atan(l) / l, whose limit at the centre is 1. At l = 1 it
      // is about 0.785, so with zoom 1 a pixel 100 from the centre reads about 78.5 from it.
      const double m = l != 0 ? std::atan(l) / l : 1;
      const double sx = dx * m * zoom + hx, sy = dy * m * zoom + hy;
      const double x0 = std::floor(sx), x1 = std::ceil(sx), y0 = std::floor(sy), y1 = std::ceil(sy);
      // All four texels must exist, or the pixel stays transparent. The negated test also turns
      // away coordinates that are not numbers.
      if (!(x0 >= 0 && x1 < w && y0 >= 0 && y1 < h)) return true;
      // On a whole coordinate floor and ceil agree and both distances would be 0; two halves of
      // the same texel keep the weights' sum at 1.
      const double ax = x1 == x0 ? 0.5 : x1 - sx, bx = x1 == x0 ? 0.5 : sx - x0;
      const double ay = y1 == y0 ? 0.5 : y1 - sy, by = y1 == y0 ? 0.5 : sy - y0;
      float q[4][4];
      Fetch(p, int32_t(x0), int32_t(y0), q[0]);
      Fetch(p, int32_t(x1), int32_t(y0), q[1]);
      Fetch(p, int32_t(x0), int32_t(y1), q[2]);
      Fetch(p, int32_t(x1), int32_t(y1), q[3]);
      for (int k = 0; k < 4; ++k) {
        // Each row's mix is rounded to a whole byte value before the vertical mix, so folding the
        // steps into one expression could change the result.
        const double top = std::round(q[0][k] * 255 * ax + q[1][k] * 255 * bx);
        const double bottom = std::round(q[2][k] * 255 * ax + q[3][k] * 255 * bx);
        out[k] = static_cast<float>(std::round(top * ay + bottom * by) / 255);
      }
      return true;
    }
    case 2310: {  // glitch row shifts into a column: shift + 32768 in red (low) and green (high)
      const int64_t phase = int64_t(ConstantFloat(in, 1)), period = std::max<int64_t>(1, int64_t(ConstantFloat(in, 3)));
      const int64_t shift = int64_t(ConstantFloat(in, 5)), density = int64_t(ConstantFloat(in, 6));
      const int64_t hashA = int64_t(ConstantFloat(in, 7)), hashB = int64_t(ConstantFloat(in, 8));
      // Rows are counted from the phase and cut into blocks of period rows: q is the block, r the
      // row inside it.
      const uint64_t t = uint64_t(y) + uint64_t(phase), q = t / uint64_t(period), r = t % uint64_t(period);
      // The block number is scrambled into c and d, which depend only on q and the two hash
      // constants. Rows of one block thus agree, and the same constants repeat the same pattern.
      const int64_t k = int64_t(q % 251), c = (k * 53 + hashA) % 251, d = (k * 73 + hashB) % 251;
      int64_t value = 0;
      // A hash below density switches the block on, so 0 gives none and 251 gives all. The shifted
      // band leaves out c / 512 of the period at its start and d / 512 at its end: period 100 with
      // c = d = 128 shifts rows 25 to 74.
      if ((c * c + 19) % 251 < density && r >= uint64_t(c * period / 512) && r < uint64_t(period - d * period / 512))
        value = int64_t(std::floor(double(shift * (((d * d + 71) % 251) - 125)) / 128));
      // The offset makes signed shifts fit two unsigned bytes: -63 becomes 32705, stored as low
      // byte 193 and high byte 127.
      const int64_t v = std::clamp<int64_t>(value + 32768, 0, 65535);
      out[0] = float(v & 255) / 255;
      out[1] = float(v >> 8) / 255;
      out[2] = 0;
      out[3] = 1;
      return true;
    }
    case 2311: {  // glitch displacement {W, 1/W, 0, 0, split}: the row's shift from the column
      const Plane& p = in.views[0];
      // The column has one texel for each output row; rows past its end take the last one.
      Fetch(in.views[1], 0, std::min(y, std::max(0, in.views[1].height - 1)), s);
      // Reverses the packing of the shift kernel: 193 + 127 * 256 - 32768 = -63. Rounding recovers
      // the exact bytes from the normalised values.
      const int32_t shift = int32_t(std::lround(s[0] * 255)) + (int32_t(std::lround(s[1] * 255)) << 8) - 32768;
      const int32_t split = int32_t(ConstantFloat(in, 4));
      auto clampX = [&p](int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, p.width - 1)); };
      // Clamping repeats the row's edge pixel where the shift points outside.
      const int32_t i = clampX(int64_t(x) + shift);
      Fetch(p, i, y, out);
      // Green and alpha stay from the shifted pixel, while red comes from split columns to its
      // right and blue from split columns to its left.
      Fetch(p, clampX(int64_t(i) + split), y, t);
      out[0] = t[0];
      Fetch(p, clampX(int64_t(i) - split), y, t);
      out[2] = t[2];
      return true;
    }
    case 2340: {  // a BGRA picture over a BGRA background, straight alpha
      Sample(in.views[0], u, v, in.point, s);
      Sample(in.views[1], u, v, in.point, t);
      const float a = s[3] + t[3] * (1 - s[3]);
      // Both colours are weighted by their share of a and divided by it again, because neither
      // picture is premultiplied. When both are transparent the result is 0.
      for (int k = 0; k < 3; ++k) out[k] = a > 0 ? (s[k] * s[3] + t[k] * t[3] * (1 - s[3])) / a : 0;
      out[3] = a;
      return true;
    }
    case 2341: case 2342: {  // a BGRA picture over an NV12 background: limited-range luma, then the chroma pair
      Sample(in.views[0], u, v, in.point, s);
      const float r = s[0] * 255, g = s[1] * 255, b = s[2] * 255;
      if (id == 2341) {
        Sample(in.views[1], u, v, in.point, t);
        // Fixed-point weights over 1024, with 16896 / 1024 = 16.5 as the offset: black gives 16.5
        // and white about 235.4, before scaling back to 0 to 1.
        const float y = (263 * r + 516 * g + 100 * b + 16896) / 1024 / 255;
        out[0] = y * s[3] + t[0] * (1 - s[3]);
        out[1] = out[2] = 0;
      } else {
        // The background's chroma is view 2 and its luma view 1, so the two shader ids read
        // different registers.
        Sample(in.views[2], u, v, in.point, t);
        // The three weights add up to 0 in both lines, so any grey comes out at the neutral 128.
        const float cb = ((450 * b - 298 * g - 152 * r) / 1024 + 128) / 255;
        const float cr = ((450 * r - 377 * g - 73 * b) / 1024 + 128) / 255;
        out[0] = cb * s[3] + t[0] * (1 - s[3]);
        out[1] = cr * s[3] + t[1] * (1 - s[3]);
        out[2] = 0;
      }
      out[3] = 1;
      return true;
    }
    case 2343: {  // a flat picture placed into an equirectangular frame:
      // {M (4 x 4, rows), left, right, top, bottom}; transparent off the quad.
      out[0] = out[1] = out[2] = out[3] = 0;
      // The output pixel is a direction: u spans longitude -pi to pi and v latitude -pi / 2 to pi
      // / 2. The centre (0.5, 0.5) gives the direction (0, 0, 1).
      const float lon = (u - 0.5f) * 6.2831853f, lat = (v - 0.5f) * 3.14159265f;
      const float d[3] = {std::sin(lon) * std::cos(lat), std::sin(lat), std::cos(lon) * std::cos(lat)};
      float m[9];
      // Only the upper left 3 x 3 of the matrix is used; the step of 4 skips the fourth column.
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[3 * i + j] = ConstantFloat(in, 4 * i + j);
      // d = p M, so p = d M^-1 by the adjugate over the determinant.
      const float a[9] = {m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
                          m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
                          m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
      const float det = m[0] * a[0] + m[1] * a[3] + m[2] * a[6];
      // A matrix that cannot be inverted places the picture nowhere, so the pixel stays
      // transparent.
      if (std::fabs(det) < 1e-12f) return true;
      float p[3];
      for (int j = 0; j < 3; ++j) p[j] = (d[0] * a[j] + d[1] * a[3 + j] + d[2] * a[6 + j]) / det;
      // A point with p[2] at or below 0 lies behind the viewer, and the division below would
      // mirror it into view.
      if (p[2] <= 0) return true;
      const float qx = p[0] / p[2], qy = p[1] / p[2];
      const float left = ConstantFloat(in, 16), right = ConstantFloat(in, 17);
      const float top = ConstantFloat(in, 18), bottom = ConstantFloat(in, 19);
      const float su = (qx - left) / (right - left), sv = (qy - top) / (bottom - top);
      // Written as a negation so that not-a-number results, as from left equal to right, also
      // count as outside.
      if (!(su >= 0 && su <= 1 && sv >= 0 && sv <= 1)) return true;
      Sample(in.views[0], su, sv, false, out);
      return true;
    }
    case 2330: {  // tiles over (frame, tile means, relief map): pass 1 draws, pass 0 copies
      Fetch(in.views[0], x, y, out);
      // Slot 7 picks the pass; the copying pass is already finished with the fetched pixel.
      if (ConstantFloat(in, 7) == 0) return true;
      const int32_t tw = int32_t(ConstantFloat(in, 2)), th = int32_t(ConstantFloat(in, 3));
      const int32_t columns = int32_t(ConstantFloat(in, 4)), rows = int32_t(ConstantFloat(in, 5));
      const int32_t step = std::max(1, int32_t(ConstantFloat(in, 6)));
      const float alpha = out[3];
      auto byte = [](float f) { return int32_t(std::lround(f * 255)); };
      // Grey remains where no tile face or bevel covers the pixel.
      int32_t colour[3] = {128, 128, 128};
      // Tiles are drawn row by row; a later row's face or bevel covers an
      // earlier one's, and joints (relief alpha 0) leave what lies below.
      for (int32_t r = std::max(0, (y - th) / step); r <= y / step + 1 && r < rows; ++r) {
        // Row 0 starts one step above the picture, and even rows start half a tile to the left,
        // which staggers the joints.
        const int32_t ty = step * (r - 1), tx0 = r % 2 == 0 ? -(tw / 2) : 0;
        if (y < ty || y >= ty + th || x < tx0) continue;
        const int32_t c = (x - tx0) / tw;
        if (c >= columns) continue;
        float relief[4], mean[4];
        // The relief map is read at the pixel's position inside its tile, while the mean below is
        // read at the tile's column and row.
        Fetch(in.views[2], x - (tx0 + c * tw), y - ty, relief);
        const int32_t a = byte(relief[3]), v = byte(relief[0]);
        if (a == 0) continue;
        Fetch(in.views[1], c, r, mean);
        for (int k = 0; k < 3; ++k) {
          const int32_t m = byte(mean[k]);
          // Relief alpha 1 takes a shade from the map alone, from 2 at v = 0 to 255 at v = 255.
          // Otherwise the relief modulates the tile's mean, and v = 128 is nearly neutral: a mean
          // of 100 stays 100, and 200 becomes 201. With v = 255, a mean of 100 brightens to 199.
          colour[k] = a == 1 ? (((v - 255) * 127 / 128 - 1) & 0xFF)
                      : m < 128 ? (m * v) >> 7
                                : 255 - (((255 - m) * (255 - v)) >> 7);
        }
      }
      for (int k = 0; k < 3; ++k) out[k] = colour[k] / 255.0f;
      out[3] = alpha;
      return true;
    }
    case 2320: case 2321: {  // cubic taps (offset, weight) after the head; 2321: the chroma pair
      // A bound second view marks a two-plane source, whose constant head is 12 slots instead of
      // 8.
      const bool chroma = id == 2321, nv12 = in.views[1].bytes != nullptr;
      const Plane& p = chroma ? in.views[1] : in.views[0];
      const uint32_t first = nv12 ? 12 : 8;
      const float norm = ConstantFloat(in, 2);
      out[0] = out[1] = out[2] = out[3] = 0;
      for (uint32_t i = 0; i < 27; ++i) {
        // Slots past the block read as 0, so a shorter tap list simply ends. 27 taps after the
        // longer head end at slot 120, within the 128 slots RunPass admits.
        const float weight = ConstantFloat(in, first + 4 * i + 2);
        if (weight == 0) continue;
        // Bilinear whatever the pass asks for, since an offset may fall between texels and one tap
        // then mixes its neighbours.
        Sample(p, u + ConstantFloat(in, first + 4 * i), v + ConstantFloat(in, first + 4 * i + 1), false, s);
        for (int k = 0; k < 4; ++k) out[k] += s[k] * weight;
      }
      for (int k = 0; k < 4; ++k) out[k] *= norm;
      return true;
    }
    default: return false;
  }
}

// Rounds to the nearest byte: 0.5 gives 128. The comparisons are ordered so that a value that is
// not a number fails v > 0 and becomes 0.
uint8_t Unorm(float v) {
  v = v * 255.0f + 0.5f;
  return static_cast<uint8_t>(v > 0 ? (v < 255 ? v : 255) : 0);
}

// Stores one shaded pixel in the target's own layout. Blending applies only to the four-byte
// formats and overwrites c, so the caller's array does not survive it.
void Write(const Plane& p, int32_t x, int32_t y, float c[4], bool blend) {
  uint8_t* t = p.bytes + static_cast<size_t>(y) * p.rowBytes;
  switch (p.format) {
    case 87: case 88: {
      t += static_cast<size_t>(x) * 4;
      if (blend) {
        float d[4];
        Fetch(p, x, y, d);
        // The old alpha has to be kept aside, because the colour lines and the alpha line all need
        // it.
        float a = c[3];
        for (int k = 0; k < 3; ++k) c[k] = c[k] * a + d[k] * (1 - a);
        c[3] = a + d[3] * (1 - a);
      }
      t[0] = Unorm(c[2]);
      t[1] = Unorm(c[1]);
      t[2] = Unorm(c[0]);
      t[3] = p.format == 87 ? Unorm(c[3]) : 255;
      break;
    }
    case 61: t[x] = Unorm(c[0]); break;
    case 49:
      t[x * 2] = Unorm(c[0]);
      t[x * 2 + 1] = Unorm(c[1]);
      break;
    // Floats are stored as they are, without clamping or rounding, so tensors keep their full
    // range.
    default: std::memcpy(t + static_cast<size_t>(x) * 4, &c[0], 4); break;
  }
}

// Clip-space corner with its ten attributes (u, v, colour) in one array.
struct Corner {
  float p[4];
  float a[6];
};


// Draws clipped triangles of one pass into its target. vw and vh are the viewport size, and drew
// turns false once the shader proves to have no kernel, which ends the loop in RunPass.
struct Raster {
  uint32_t shader;
  const Inputs* in;
  Plane target;
  int32_t vw, vh;
  bool blend;
  bool drew = true;

  void Triangle(const Corner* c) {
    struct S {
      float x, y, iw, a[6];
    } s[3];
    for (int k = 0; k < 3; ++k) {
      float iw = 1.0f / c[k].p[3];
      // Clip range -1 to 1 becomes 0 to vw, so 0 in a viewport 100 wide lands at 50. The y line is
      // flipped because rows count downward.
      s[k].x = (c[k].p[0] * iw * 0.5f + 0.5f) * vw;
      s[k].y = (0.5f - c[k].p[1] * iw * 0.5f) * vh;
      s[k].iw = iw;
      // Attributes divided by w vary linearly across the screen; the plain ones do not.
      for (int j = 0; j < 6; ++j) s[k].a[j] = c[k].a[j] * iw;
    }
    // Twice the signed area, which is also the sum of the three edge values at any point.
    float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    // Drops triangles without area; the negated form catches a result that is not a number too.
    if (!(std::fabs(area) > 1e-12f)) return;
    // Both windings are drawn. Swapping two corners makes the edge values positive inside, as the
    // test below expects.
    if (area < 0) {
      std::swap(s[1], s[2]);
      area = -area;
    }
    int32_t w = std::min(vw, target.width), h = std::min(vh, target.height);
    float minX = std::min({s[0].x, s[1].x, s[2].x}), maxX = std::max({s[0].x, s[1].x, s[2].x});
    float minY = std::min({s[0].y, s[1].y, s[2].y}), maxY = std::max({s[0].y, s[1].y, s[2].y});
    // The bounds are clamped while still floats, so far-off corners do not overflow the integer
    // casts.
    int32_t x0 = static_cast<int32_t>(std::max(0.0f, std::floor(minX)));
    int32_t x1 = static_cast<int32_t>(std::min(float(w - 1), std::ceil(maxX)));
    int32_t y0 = static_cast<int32_t>(std::max(0.0f, std::floor(minY)));
    int32_t y1 = static_cast<int32_t>(std::min(float(h - 1), std::ceil(maxY)));
    auto edge = [](const S& p, const S& q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    auto topLeft = [](const S& p, const S& q) { return (p.y == q.y && q.x < p.x) || q.y < p.y; };
    bool tl[3] = {topLeft(s[1], s[2]), topLeft(s[2], s[0]), topLeft(s[0], s[1])};
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        float px = x + 0.5f, py = y + 0.5f;
        float e[3] = {edge(s[1], s[2], px, py), edge(s[2], s[0], px, py), edge(s[0], s[1], px, py)};
        bool inside = true;
        // A centre exactly on an edge is decided by the edge's direction. Two triangles sharing an
        // edge run along it in opposite directions, so just one of them takes the pixel and
        // blending does not apply twice.
        for (int k = 0; k < 3; ++k) inside = inside && (e[k] > 0 || (e[k] == 0 && tl[k]));
        if (!inside) continue;
        // Each edge value over the area is the weight of the opposite corner, and the three add up
        // to 1.
        float l[3] = {e[0] / area, e[1] / area, e[2] / area};
        float iw = l[0] * s[0].iw + l[1] * s[1].iw + l[2] * s[2].iw;
        float at[6];
        // Dividing by the interpolated 1 / w restores the true attribute. Halfway between w = 1, u
        // = 0 and w = 3, u = 1 this is (1 / 6) / (2 / 3) = 0.25, not 0.5.
        for (int j = 0; j < 6; ++j) at[j] = (l[0] * s[0].a[j] + l[1] * s[1].a[j] + l[2] * s[2].a[j]) / iw;
        float out[4];
        if (!Shade(shader, *in, at[0], at[1], x, y, at + 2, out)) {
          drew = false;
          return;
        }
        Write(target, x, y, out, blend);
      }
  }
};

// RunPass refuses other vertices because infinities and not-a-number values would spread through
// clipping into the integer pixel bounds.
bool Finite(const LGpuPassVertex& v) {
  bool ok = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w) &&
            std::isfinite(v.u) && std::isfinite(v.v);
  for (float c : v.colour) ok = ok && std::isfinite(c);
  return ok;
}

}  // namespace

// Lists the pass kernels of Shade and the compute kernels of Dispatch together, so a kernel added
// to either needs its id here too; RunPass refuses ids that are absent.
bool LCpuGpuDevice::HasShader(uint32_t id) {
  static const uint32_t kKernels[] = {719, 720, 721, 722, 817, 818, 819, 820, 769, 770,
                                      745, 746, 2029, 2167, 2168, 2111, 2112, 604, 610, 620, 621, 622, 623,
                                      2300, 2301, 2302, 2303, 2304, 2305, 2306, 2307, 2308, 2309, 2310,
                                      2311, 2320, 2321, 2330, 2340, 2341, 2342, 2343};
  return std::find(std::begin(kKernels), std::end(kKernels), id) != std::end(kKernels);
}

// The caller must hold lock_, and the returned pointer is good only while it does. The outputs may
// be written even when the result is false.
bool LCpuGpuDevice::ViewPlane(const LGpuPassView& view, uint8_t** bytes, int32_t* width, int32_t* height,
                              uint32_t* rowBytes) {
  Texture* t = Find(view.texture);
  if (!t) return false;
  *bytes = t->bytes.data();
  *width = t->width;
  *height = t->height;
  *rowBytes = t->rowBytes;
  // Chroma starts after the height luma rows and keeps their row bytes. In a 4 x 4 texture it
  // begins at byte 16 and measures 2 x 2 pairs.
  if (t->format == 103 && view.format == 49) {
    *bytes += static_cast<size_t>(t->rowBytes) * t->height;
    *width /= 2;
    *height /= 2;
    return true;
  }
  // Formats 87 and 88 share one layout, so either may be viewed as the other; the view's format
  // then decides whether the fourth byte counts as alpha.
  return t->format == view.format || (t->format == 103 && view.format == 61) ||
         ((t->format == 87 || t->format == 88) && (view.format == 87 || view.format == 88));
}

bool LCpuGpuDevice::ClearView(const LGpuPassView& view, const float colour[4]) {
  std::lock_guard<std::mutex> hold(lock_);
  Plane p;
  p.format = view.format;
  if (!colour || !ViewPlane(view, &p.bytes, &p.width, &p.height, &p.rowBytes)) return false;
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      // A fresh copy for each pixel, since Write takes an array it may change.
      float c[4] = {colour[0], colour[1], colour[2], colour[3]};
      Write(p, x, y, c, false);
    }
  return true;
}

bool LCpuGpuDevice::RunPass(const LGpuPass& pass) {
  if (pass.viewCount < 0 || pass.viewCount > 8 || (pass.viewCount && !pass.views) || pass.constantBytes > 512 ||
      (pass.constantBytes && !pass.constants) || pass.vertexCount < 0 || (pass.vertexCount && !pass.vertices) ||
      pass.viewportWidth <= 0 || pass.viewportHeight <= 0 || !HasShader(pass.shader))
    return false;
  // Checked before the lock and before any drawing, so a refused pass leaves the target untouched.
  for (int32_t i = 0; i < pass.vertexCount; ++i)
    if (!Finite(pass.vertices[i])) return false;
  // Held until the last pixel, because the planes point straight into the textures' buffers.
  std::lock_guard<std::mutex> hold(lock_);
  auto planeOf = [this](const LGpuPassView& view, Plane* plane) {
    // A zero handle is an empty register, not an error. The target alone must name a texture,
    // which is tested separately below.
    if (!view.texture) return true;
    plane->format = view.format;
    return ViewPlane(view, &plane->bytes, &plane->width, &plane->height, &plane->rowBytes);
  };
  Inputs in{{}, pass.constants, pass.constantBytes, pass.pointSampling};
  Plane target;
  if (!pass.target.texture || !planeOf(pass.target, &target)) return false;
  for (int32_t i = 0; i < pass.viewCount; ++i) {
    // Reading the texture being drawn is refused, as a device unbinds it.
    if (pass.views[i].texture && pass.views[i].texture == pass.target.texture) return false;
    if (!planeOf(pass.views[i], &in.views[i])) return false;
  }
  Raster raster{pass.shader, &in, target, pass.viewportWidth, pass.viewportHeight, pass.blend};
  // Each vertex from the third on completes a triangle with the two before it. Fewer than three
  // draw nothing and still succeed.
  for (int32_t i = 0; i + 2 < pass.vertexCount && raster.drew; ++i) {
    // Clipping a convex polygon by a plane adds at most one corner, so three planes turn 3 corners
    // into at most 6.
    Corner poly[9], scratch[9];
    for (int k = 0; k < 3; ++k) {
      // Strip order: odd triangles swap two corners to keep their winding.
      const LGpuPassVertex& v = pass.vertices[i + ((i & 1) && k ? 3 - k : k)];
      poly[k] = {{v.x, v.y, v.z, v.w}, {v.u, v.v, v.colour[0], v.colour[1], v.colour[2], v.colour[3]}};
    }
    // The polygon moves between the two arrays and ends in scratch. The planes are z at least 0, z
    // at most w, and w at least 1e-6, the last so that the division in Triangle stays finite.
    int n = ClipConvexPolygon(poly, 3, scratch, [](const Corner& c) { return c.p[2]; });
    n = ClipConvexPolygon(scratch, n, poly, [](const Corner& c) { return c.p[3] - c.p[2]; });
    n = ClipConvexPolygon(poly, n, scratch, [](const Corner& c) { return c.p[3] - 1e-6f; });
    // The clipped polygon is convex, so a fan around its first corner covers it: 5 corners give 3
    // triangles, and fewer than 3 give none.
    for (int k = 1; k + 1 < n; ++k) {
      Corner tri[3] = {scratch[0], scratch[k], scratch[k + 1]};
      raster.Triangle(tri);
    }
  }
  return raster.drew;
}
