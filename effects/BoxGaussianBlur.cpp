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

// Channel sums of the pixels before each position: prefix[4 * i + c].
void PrefixSums(const uint8_t* line, int32_t count, std::vector<int64_t>& prefix) {
  prefix.resize(static_cast<size_t>(count + 1) * 4);
  for (int c = 0; c < 4; ++c) prefix[c] = 0;
  for (int32_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) prefix[4 * (i + 1) + c] = prefix[4 * i + c] + line[4 * i + c];
}

// The blurred line: each box's sum times its tap weight; a box cut off by an
// end of the line counts its missing pixels as the mean of those present.
void BlurLine(const LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* out, int32_t count) {
  thread_local std::vector<int64_t> prefix;  // reused from line to line
  PrefixSums(source, count, prefix);
  const int64_t* p = prefix.data();
  const int32_t n = kernel.count;
  const int32_t widest = n > 0 ? kernel.radii[n - 1] : 0;
  const bool hasInterior = 2 * int64_t(widest) + 1 < count;
  auto edge = [&](int32_t i) {
    int64_t acc[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < n; ++k) {
      int32_t r = kernel.radii[k];
      int64_t lo = std::max<int64_t>(0, int64_t(i) - r), hi = std::min<int64_t>(count - 1, int64_t(i) + r);
      int64_t tap = (2 * int64_t(r) + 1) * kernel.tapWeights[k] / (hi - lo + 1);
      for (int c = 0; c < 4; ++c) acc[c] += tap * (p[4 * (hi + 1) + c] - p[4 * lo + c]);
    }
    for (int c = 0; c < 4; ++c) out[4 * i + c] = static_cast<uint8_t>(acc[c] >> 16);
  };
  int32_t first = hasInterior ? widest : count, last = hasInterior ? count - widest : count;
  for (int32_t i = 0; i < first; ++i) edge(i);
  for (int32_t i = first; i < last; ++i) {
    int64_t acc[4] = {0, 0, 0, 0};
    for (int32_t k = 0; k < n; ++k) {
      const int64_t* hi = p + 4 * (i + kernel.radii[k] + 1);
      const int64_t* lo = p + 4 * (i - kernel.radii[k]);
      const int64_t tap = kernel.tapWeights[k];
      for (int c = 0; c < 4; ++c) acc[c] += tap * (hi[c] - lo[c]);
    }
    for (int c = 0; c < 4; ++c) out[4 * i + c] = static_cast<uint8_t>(acc[c] >> 16);
  }
  for (int32_t i = std::max(first, last); i < count; ++i) edge(i);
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
  for (int32_t i = 0; i < count * 4; ++i)
    destination[i] = static_cast<uint8_t>(std::clamp(2 * source[i] - blurred[i], 0, 255));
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
  std::vector<uint8_t> line(static_cast<size_t>(std::max(w, h)) * 4);
  std::vector<uint8_t> column(static_cast<size_t>(h) * 4);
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
  for (int32_t x = 0; x < w; ++x) {
    if (x % kCancelEvery == 0 && sink.IsCancelled()) return 1;
    for (int32_t y = 0; y < h; ++y) std::memcpy(&column[4 * y], dst + y * destination.stride0 + 4 * x, 4);
    filter(column.data(), line.data(), h);
    BlendLine(column.data(), line.data(), h * 4, g);
    for (int32_t y = 0; y < h; ++y) std::memcpy(dst + y * destination.stride0 + 4 * x, &column[4 * y], 4);
  }
  return 0;
}
