#include "effects/BoxGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"

namespace {

constexpr int32_t kCancelEvery = 64;
// Columns filtered together in the vertical pass (one cancel check each).
constexpr int32_t kStrip = 64;

// Running sums of lanes interleaved values per position:
// prefix[lanes * (i + 1) + j] = sum of values[lanes * i' + j] for i' <= i.
// Unsigned arithmetic wraps, and a box's difference stays exact because a
// box never sums to 2^32.
void PrefixSums(const uint8_t* values, int64_t valueStep, int32_t count, int32_t lanes, uint32_t* prefix) {
  for (int32_t j = 0; j < lanes; ++j) prefix[j] = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* v = values + i * valueStep;
    uint32_t* next = prefix + static_cast<size_t>(lanes) * (i + 1);
    const uint32_t* last = next - lanes;
    for (int32_t j = 0; j < lanes; ++j) next[j] = last[j] + v[j];
  }
}

// The filtered lanes at position i: each box's sum times its tap weight,
// >> 16. A box cut off by an end of the line counts its missing values as
// the mean of those present.
// FixedLanes: lanes known at compile time (0: use lanes).
template <int32_t FixedLanes>
inline void FilterAt(const LGaussianBoxKernel& kernel, const uint32_t* prefix, int32_t count, int32_t dynamicLanes,
                     int32_t i, bool interior, uint32_t* acc, uint8_t* out) {
  const int32_t lanes = FixedLanes ? FixedLanes : dynamicLanes;
  for (int32_t j = 0; j < lanes; ++j) acc[j] = 0;
  for (int32_t k = 0; k < kernel.count; ++k) {
    int32_t r = kernel.radii[k];
    int32_t lo = i - r, hi = i + r;
    uint32_t tap = static_cast<uint32_t>(kernel.tapWeights[k]);
    if (!interior) {
      lo = std::max(lo, 0);
      hi = std::min(hi, count - 1);
      tap = static_cast<uint32_t>((2 * int64_t(r) + 1) * kernel.tapWeights[k] / (hi - lo + 1));
    }
    const uint32_t* top = prefix + static_cast<size_t>(lanes) * (hi + 1);
    const uint32_t* bottom = prefix + static_cast<size_t>(lanes) * lo;
    for (int32_t j = 0; j < lanes; ++j) acc[j] += tap * (top[j] - bottom[j]);
  }
  for (int32_t j = 0; j < lanes; ++j) out[j] = static_cast<uint8_t>(acc[j] >> 16);
}

// Whether every box at i lies inside a line of count.
inline bool Interior(const LGaussianBoxKernel& kernel, int32_t count, int32_t i) {
  int32_t widest = kernel.count > 0 ? kernel.radii[kernel.count - 1] : 0;
  return 2 * int64_t(widest) + 1 < count && i >= widest && i < count - widest;
}

void BlurLine(const LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* out, int32_t count) {
  thread_local std::vector<uint32_t> prefix;  // reused from line to line
  prefix.resize(static_cast<size_t>(count + 1) * 4);
  PrefixSums(source, 4, count, 4, prefix.data());
  uint32_t acc[4];
  const int32_t widest = kernel.count > 0 ? kernel.radii[kernel.count - 1] : 0;
  const bool hasInterior = 2 * int64_t(widest) + 1 < count;
  const int32_t first = hasInterior ? widest : count, last = hasInterior ? count - widest : count;
  const uint32_t* p = prefix.data();
  for (int32_t i = 0; i < first; ++i) FilterAt<4>(kernel, p, count, 4, i, false, acc, out + 4 * i);
  for (int32_t i = first; i < last; ++i) FilterAt<4>(kernel, p, count, 4, i, true, acc, out + 4 * i);
  for (int32_t i = std::max(first, last); i < count; ++i) FilterAt<4>(kernel, p, count, 4, i, false, acc, out + 4 * i);
}

// clamp(2 x source - blurred, 0, 255) per byte, in place over blurred.
void SharpenBytes(const uint8_t* source, uint8_t* blurred, int32_t bytes) {
  for (int32_t i = 0; i < bytes; ++i) blurred[i] = static_cast<uint8_t>(std::clamp(2 * source[i] - blurred[i], 0, 255));
}

// old + ((g x (new - old)) >> 8) per byte; g = 257 takes new.
void BlendLine(uint8_t* old, const uint8_t* filtered, int32_t bytes, int32_t g) {
  if (g >= 257) {
    std::memcpy(old, filtered, bytes);
    return;
  }
  for (int32_t i = 0; i < bytes; ++i) old[i] = static_cast<uint8_t>(old[i] + ((g * (filtered[i] - old[i])) >> 8));
}

}  // namespace

void BlurRowBoxGaussian(LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* destination, int32_t count) {
  if (count <= 0) return;
  BlurLine(kernel, source, destination, count);
}

void SharpenRowBoxGaussian(LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* destination,
                           int32_t count) {
  if (count <= 0) return;
  thread_local std::vector<uint8_t> blurred;
  blurred.resize(static_cast<size_t>(count) * 4);
  BlurLine(kernel, source, blurred.data(), count);
  SharpenBytes(source, blurred.data(), count * 4);
  std::memcpy(destination, blurred.data(), static_cast<size_t>(count) * 4);
}

int32_t BlurFrame32(LGaussianBoxKernel& kernel, LProgressSink& sink, LImageBuffer& destination,
                    const LImageBuffer& source) {
  if (!source.IsValid() || source.format != kPixelBgra32 || !std::isfinite(kernel.radius)) return 2;
  LImageBuffer downloaded;
  const LImageBuffer* from = &source;
  if (source.IsOnGpu()) {
    if (!DownloadGpuTexture(downloaded, source)) return 2;
    from = &downloaded;
  }
  if (!destination.IsValid()) {
    LImageFormat f;
    f.Set(kPixelBgra32, source.width, source.height);
    destination.Allocate(f);
  }
  if (!destination.IsValid() || destination.format != kPixelBgra32 || destination.width != source.width ||
      destination.height != source.height)
    return 2;
  const uint8_t* src = ImagePlane(*from, 0);
  uint8_t* dst = destination.GetBits();
  if (!src || !dst) return 2;
  const int32_t w = source.width, h = source.height;
  const double r = kernel.radius;
  const double a = std::fabs(r);
  const int32_t g = a >= 6 ? 257 : static_cast<int32_t>(a * 256 / 6 + 0.5);
  const bool sharpen = r > 0;
  auto filter = [&](const uint8_t* in, uint8_t* out, int32_t count) {
    if (sharpen)
      SharpenRowBoxGaussian(kernel, in, out, count);
    else
      BlurRowBoxGaussian(kernel, in, out, count);
  };
  std::vector<uint8_t> line(static_cast<size_t>(w) * 4);
  for (int32_t y = 0; y < h; ++y) {
    if (y % kCancelEvery == 0 && sink.IsCancelled()) return 1;
    const uint8_t* in = src + y * from->stride0;
    uint8_t* out = dst + y * destination.stride0;
    if (r == 0 || kernel.count == 0) {
      if (out != in) std::memmove(out, in, static_cast<size_t>(w) * 4);
      continue;
    }
    filter(in, line.data(), w);
    if (out != in) std::memcpy(out, in, static_cast<size_t>(w) * 4);
    BlendLine(out, line.data(), w * 4, g);
  }
  if (r == 0 || kernel.count == 0) return 0;
  // Columns in strips: the running sums go down a strip of columns at once.
  std::vector<uint32_t> prefix(static_cast<size_t>(h + 1) * kStrip * 4);
  std::vector<uint32_t> acc(kStrip * 4);
  std::vector<uint8_t> filtered(kStrip * 4);
  for (int32_t x0 = 0; x0 < w; x0 += kStrip) {
    if (sink.IsCancelled()) return 1;
    int32_t lanes = std::min(kStrip, w - x0) * 4;
    uint8_t* strip = dst + 4 * static_cast<size_t>(x0);
    PrefixSums(strip, static_cast<int64_t>(destination.stride0), h, lanes, prefix.data());
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = strip + y * destination.stride0;
      FilterAt<0>(kernel, prefix.data(), h, lanes, y, Interior(kernel, h, y), acc.data(), filtered.data());
      if (sharpen) SharpenBytes(row, filtered.data(), lanes);
      BlendLine(row, filtered.data(), lanes, g);
    }
  }
  return 0;
}
