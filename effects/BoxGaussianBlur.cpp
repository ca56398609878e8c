#include "effects/BoxGaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "base/threads/ProgressSink.h"
#include "effects/kernels/IteratedBlur.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGpu.h"

namespace {

constexpr int32_t kCancelEvery = 64;
// Columns filtered together in the vertical pass (one cancel check each);
// their running sums, a line of the picture's height, stay in the cache.
constexpr int32_t kStrip = 32;

// The sums are kept in single precision where every one of them is an
// integer below 2^24 and so exact: a line's running sum stays below
// 255 x 65793, and a filtered value below 65535 x 255. Longer lines use
// 32-bit integers, whose wrapping differences are exact as well.
constexpr int32_t kLongestFloatLine = (1 << 24) / 255 - 1;

inline uint8_t ToByte(uint32_t acc) { return static_cast<uint8_t>(acc >> 16); }
inline uint8_t ToByte(float acc) { return static_cast<uint8_t>(static_cast<int32_t>(acc * (1.0f / 65536.0f))); }

// Running sums of lanes interleaved values per position:
// prefix[lanes * (i + 1) + j] = sum of values[lanes * i' + j] for i' <= i.
template <typename Sum>
void PrefixSums(const uint8_t* values, int64_t valueStep, int32_t count, int32_t lanes, Sum* prefix) {
  for (int32_t j = 0; j < lanes; ++j) prefix[j] = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* v = values + i * valueStep;
    Sum* next = prefix + static_cast<size_t>(lanes) * (i + 1);
    const Sum* last = next - lanes;
    for (int32_t j = 0; j < lanes; ++j) next[j] = last[j] + static_cast<Sum>(v[j]);
  }
}

// A box at a position near an end of a line: its running-sum ends
// relative to the position (cut off at the line's ends) and its tap weight,
// which counts the missing values as the mean of those present.
struct LEdgeBox {
  int32_t top, bottom;
  uint32_t tap;
};

// The positions of a line of count whose boxes are cut off by an end of
// it, [0, first) and [last, count), with kernel.count boxes each.
struct LEdgeTaps {
  int32_t first = 0, last = 0;
  std::vector<LEdgeBox> boxes;  // the ends' positions in turn
  // For BGRA lines, the tap weights again lane by lane: box k of the start's
  // positions at [k x 4 x first + lane], then the same for the end's.
  std::vector<float> laneTaps[2];
};

void BuildEdgeTaps(const LGaussianBoxKernel& kernel, int32_t count, LEdgeTaps& edges) {
  const int32_t widest = kernel.count > 0 ? kernel.radii[kernel.count - 1] : 0;
  const bool hasInterior = 2 * int64_t(widest) + 1 < count;
  edges.first = hasInterior ? widest : count;
  edges.last = hasInterior ? count - widest : count;
  edges.boxes.clear();
  auto add = [&](int32_t i) {
    for (int32_t k = 0; k < kernel.count; ++k) {
      int32_t r = kernel.radii[k];
      int32_t lo = std::max(i - r, 0), hi = std::min(i + r, count - 1);
      uint32_t tap = static_cast<uint32_t>((2 * int64_t(r) + 1) * kernel.tapWeights[k] / (hi - lo + 1));
      edges.boxes.push_back({hi + 1 - i, lo - i, tap});
    }
  };
  for (int32_t i = 0; i < edges.first; ++i) add(i);
  for (int32_t i = std::max(edges.first, edges.last); i < count; ++i) add(i);
  const int32_t ends[2][2] = {{0, edges.first}, {std::max(edges.first, edges.last), count}};
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t begin = ends[side][0], positions = ends[side][1] - begin;
    std::vector<float>& lanes = edges.laneTaps[side];
    lanes.resize(static_cast<size_t>(positions) * 4 * kernel.count);
    for (int32_t i = begin; i < ends[side][1]; ++i) {
      int32_t slot = i < edges.first ? i : edges.first + (i - ends[1][0]);
      for (int32_t k = 0; k < kernel.count; ++k)
        for (int32_t c = 0; c < 4; ++c)
          lanes[(static_cast<size_t>(k) * positions + (i - begin)) * 4 + c] =
              static_cast<float>(edges.boxes[static_cast<size_t>(slot) * kernel.count + k].tap);
    }
  }
}

// The boxes at an edge position i.
const LEdgeBox* EdgeBoxesAt(const LGaussianBoxKernel& kernel, const LEdgeTaps& edges, int32_t i) {
  int32_t slot = i < edges.first ? i : edges.first + (i - std::max(edges.first, edges.last));
  return edges.boxes.data() + static_cast<size_t>(slot) * kernel.count;
}

// One BGRA position near an end of a line, at (prefix + 4 x position).
template <typename Sum>
void FilterEdgePixel(const LEdgeBox* boxes, int32_t count, const Sum* at, uint8_t* out) {
  Sum acc[4] = {};
  for (int32_t k = 0; k < count; ++k) {
    const Sum tap = static_cast<Sum>(boxes[k].tap);
    const Sum* top = at + 4 * static_cast<std::ptrdiff_t>(boxes[k].top);
    const Sum* bottom = at + 4 * static_cast<std::ptrdiff_t>(boxes[k].bottom);
    for (int32_t j = 0; j < 4; ++j) acc[j] += tap * (top[j] - bottom[j]);
  }
  for (int32_t j = 0; j < 4; ++j) out[j] = ToByte(acc[j]);
}

#ifdef __SSE2__
template <>
void FilterEdgePixel<float>(const LEdgeBox* boxes, int32_t count, const float* at, uint8_t* out) {
  __m128 acc = _mm_setzero_ps();
  for (int32_t k = 0; k < count; ++k) {
    __m128 top = _mm_loadu_ps(at + 4 * static_cast<std::ptrdiff_t>(boxes[k].top));
    __m128 bottom = _mm_loadu_ps(at + 4 * static_cast<std::ptrdiff_t>(boxes[k].bottom));
    acc = _mm_add_ps(acc, _mm_mul_ps(_mm_set1_ps(static_cast<float>(boxes[k].tap)), _mm_sub_ps(top, bottom)));
  }
  __m128i v = _mm_cvttps_epi32(_mm_mul_ps(acc, _mm_set1_ps(1.0f / 65536.0f)));
  v = _mm_packs_epi32(v, v);
  int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
  std::memcpy(out, &packed, 4);
}
#endif

// The same for positions first .. end - 1, each of whose boxes lies wholly
// inside the line: box by box over the lanes of all those positions.
struct LInteriorTaps {
  int32_t boxes = 0;
  std::ptrdiff_t above[kMaxGaussianBoxes], below[kMaxGaussianBoxes];  // offsets of a box's ends
  uint32_t taps[kMaxGaussianBoxes];
};

LInteriorTaps InteriorTaps(const LGaussianBoxKernel& kernel, int32_t lanes) {
  LInteriorTaps t;
  t.boxes = kernel.count;
  for (int32_t k = 0; k < kernel.count; ++k) {
    t.above[k] = static_cast<std::ptrdiff_t>(lanes) * (kernel.radii[k] + 1);
    t.below[k] = -static_cast<std::ptrdiff_t>(lanes) * kernel.radii[k];
    t.taps[k] = static_cast<uint32_t>(kernel.tapWeights[k]);
  }
  return t;
}

// Lanes j .. n - 1 one at a time.
template <typename Sum>
void FilterLanes(const LInteriorTaps& t, const Sum* base, size_t j, size_t n, uint8_t* out) {
  for (; j < n; ++j) {
    Sum acc = 0;
    for (int32_t k = 0; k < t.boxes; ++k) acc += static_cast<Sum>(t.taps[k]) * (base[j + t.above[k]] - base[j + t.below[k]]);
    out[j] = ToByte(acc);
  }
}

#ifdef __SSE2__
// Sixteen lanes a step, their sums kept in registers through every box.
size_t FilterLanesSse2(const LInteriorTaps& t, const float* base, size_t n, uint8_t* out) {
  const __m128 scale = _mm_set1_ps(1.0f / 65536.0f);
  size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    __m128 a0 = _mm_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int32_t k = 0; k < t.boxes; ++k) {
      const float* top = base + j + t.above[k];
      const float* bottom = base + j + t.below[k];
      const __m128 tap = _mm_set1_ps(static_cast<float>(t.taps[k]));
      a0 = _mm_add_ps(a0, _mm_mul_ps(tap, _mm_sub_ps(_mm_loadu_ps(top), _mm_loadu_ps(bottom))));
      a1 = _mm_add_ps(a1, _mm_mul_ps(tap, _mm_sub_ps(_mm_loadu_ps(top + 4), _mm_loadu_ps(bottom + 4))));
      a2 = _mm_add_ps(a2, _mm_mul_ps(tap, _mm_sub_ps(_mm_loadu_ps(top + 8), _mm_loadu_ps(bottom + 8))));
      a3 = _mm_add_ps(a3, _mm_mul_ps(tap, _mm_sub_ps(_mm_loadu_ps(top + 12), _mm_loadu_ps(bottom + 12))));
    }
    __m128i lo = _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(a0, scale)), _mm_cvttps_epi32(_mm_mul_ps(a1, scale)));
    __m128i hi = _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(a2, scale)), _mm_cvttps_epi32(_mm_mul_ps(a3, scale)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(lo, hi));
  }
  return j;
}

// Thirty-two lanes a step where the processor has AVX2 and FMA (the fused
// multiply-add rounds nothing: every product and sum is exact).
__attribute__((target("avx2,fma"))) size_t FilterLanesAvx2(const LInteriorTaps& t, const float* base, size_t n,
                                                       uint8_t* out) {
  const __m256 scale = _mm256_set1_ps(1.0f / 65536.0f);
  size_t j = 0;
  for (; j + 32 <= n; j += 32) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
    for (int32_t k = 0; k < t.boxes; ++k) {
      const float* top = base + j + t.above[k];
      const float* bottom = base + j + t.below[k];
      const __m256 tap = _mm256_set1_ps(static_cast<float>(t.taps[k]));
      a0 = _mm256_fmadd_ps(tap, _mm256_sub_ps(_mm256_loadu_ps(top), _mm256_loadu_ps(bottom)), a0);
      a1 = _mm256_fmadd_ps(tap, _mm256_sub_ps(_mm256_loadu_ps(top + 8), _mm256_loadu_ps(bottom + 8)), a1);
      a2 = _mm256_fmadd_ps(tap, _mm256_sub_ps(_mm256_loadu_ps(top + 16), _mm256_loadu_ps(bottom + 16)), a2);
      a3 = _mm256_fmadd_ps(tap, _mm256_sub_ps(_mm256_loadu_ps(top + 24), _mm256_loadu_ps(bottom + 24)), a3);
    }
    // Packing works within 128-bit halves: the permute puts the bytes back
    // in order.
    __m256i lo = _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(a0, scale)),
                                    _mm256_cvttps_epi32(_mm256_mul_ps(a1, scale)));
    __m256i hi = _mm256_packs_epi32(_mm256_cvttps_epi32(_mm256_mul_ps(a2, scale)),
                                    _mm256_cvttps_epi32(_mm256_mul_ps(a3, scale)));
    __m256i bytes = _mm256_packus_epi16(lo, hi);
    bytes = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), bytes);
  }
  return j;
}

// The same with a tap weight for every lane (taps[k x n + j]), over
// running sums that run on, unchanged, past both ends of the line; sixteen
// lanes a step.
__attribute__((target("avx2,fma"))) size_t FilterLaneTapsAvx2(const LInteriorTaps& t, const float* taps,
                                                             const float* base, size_t n, uint8_t* out) {
  const __m256 scale = _mm256_set1_ps(1.0f / 65536.0f);
  size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0;
    for (int32_t k = 0; k < t.boxes; ++k) {
      const float* top = base + j + t.above[k];
      const float* bottom = base + j + t.below[k];
      const float* tap = taps + static_cast<size_t>(k) * n + j;
      a0 = _mm256_fmadd_ps(_mm256_loadu_ps(tap), _mm256_sub_ps(_mm256_loadu_ps(top), _mm256_loadu_ps(bottom)), a0);
      a1 = _mm256_fmadd_ps(_mm256_loadu_ps(tap + 8),
                           _mm256_sub_ps(_mm256_loadu_ps(top + 8), _mm256_loadu_ps(bottom + 8)), a1);
    }
    __m256i i0 = _mm256_cvttps_epi32(_mm256_mul_ps(a0, scale)), i1 = _mm256_cvttps_epi32(_mm256_mul_ps(a1, scale));
    __m128i p0 = _mm_packs_epi32(_mm256_castsi256_si128(i0), _mm256_extracti128_si256(i0, 1));
    __m128i p1 = _mm_packs_epi32(_mm256_castsi256_si128(i1), _mm256_extracti128_si256(i1, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(p0, p1));
  }
  for (; j < n; ++j) {
    float acc = 0;
    for (int32_t k = 0; k < t.boxes; ++k)
      acc += taps[static_cast<size_t>(k) * n + j] * (base[j + t.above[k]] - base[j + t.below[k]]);
    out[j] = ToByte(acc);
  }
  return n;
}

const bool g_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"));
#endif

// n lanes from base through the boxes of t.
template <typename Sum>
void FilterBlock(const LInteriorTaps& t, const Sum* base, size_t n, uint8_t* out) {
  size_t j = 0;
#ifdef __SSE2__
  if constexpr (std::is_same_v<Sum, float>) {
    if (g_avx2) j = FilterLanesAvx2(t, base, n, out);
    j += FilterLanesSse2(t, base + j, n - j, out + j);
  }
#endif
  FilterLanes(t, base, j, n, out);
}

template <typename Sum>
void FilterInterior(const LGaussianBoxKernel& kernel, const Sum* prefix, int32_t lanes, int32_t first, int32_t end,
                    uint8_t* out) {
  const size_t n = static_cast<size_t>(end - first) * lanes;
  FilterBlock(InteriorTaps(kernel, lanes), prefix + static_cast<size_t>(lanes) * first, n, out);
}

// The lanes of the edge position i, each box cut off at the line's ends.
template <typename Sum>
void FilterEdgeLanes(const LGaussianBoxKernel& kernel, const LEdgeTaps& edges, const Sum* prefix, int32_t lanes,
                     int32_t i, uint8_t* out) {
  const LEdgeBox* boxes = EdgeBoxesAt(kernel, edges, i);
  LInteriorTaps t;
  t.boxes = kernel.count;
  for (int32_t k = 0; k < kernel.count; ++k) {
    t.above[k] = static_cast<std::ptrdiff_t>(lanes) * boxes[k].top;
    t.below[k] = static_cast<std::ptrdiff_t>(lanes) * boxes[k].bottom;
    t.taps[k] = boxes[k].tap;
  }
  FilterBlock(t, prefix + static_cast<size_t>(lanes) * i, static_cast<size_t>(lanes), out);
}

template <typename Sum>
void BlurLineWith(const LGaussianBoxKernel& kernel, const LEdgeTaps& edges, const uint8_t* source, uint8_t* out,
                  int32_t count) {
  // The running sums run on past both ends (0 before, the total after), so
  // that a box cut off by an end sums what it covers without a test.
  const int32_t pad = (kernel.count > 0 ? kernel.radii[kernel.count - 1] : 0) + 1;
  thread_local std::vector<Sum> prefix;  // reused from line to line
  prefix.resize(static_cast<size_t>(count + 1 + 2 * pad) * 4);
  Sum* p = prefix.data() + 4 * static_cast<size_t>(pad);
  std::fill(prefix.data(), p, Sum(0));
  PrefixSums(source, 4, count, 4, p);
  for (Sum* after = p + 4 * static_cast<size_t>(count + 1); after < prefix.data() + prefix.size(); after += 4)
    std::memcpy(after, p + 4 * static_cast<size_t>(count), 4 * sizeof(Sum));
  const int32_t first = edges.first, last = edges.last;
  const int32_t ends[2][2] = {{0, first}, {std::max(first, last), count}};
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t begin = ends[side][0], end = ends[side][1];
#ifdef __SSE2__
    if constexpr (std::is_same_v<Sum, float>) {
      if (g_avx2) {
        FilterLaneTapsAvx2(InteriorTaps(kernel, 4), edges.laneTaps[side].data(), p + 4 * static_cast<size_t>(begin),
                           4 * static_cast<size_t>(end - begin), out + 4 * static_cast<size_t>(begin));
        continue;
      }
    }
#endif
    for (int32_t i = begin; i < end; ++i)
      FilterEdgePixel(EdgeBoxesAt(kernel, edges, i), kernel.count, p + 4 * static_cast<size_t>(i), out + 4 * i);
  }
  if (first < last) FilterInterior(kernel, p, 4, first, last, out + 4 * first);
}

// One line through the blur; edges as built for count.
void BlurLine(const LGaussianBoxKernel& kernel, const LEdgeTaps& edges, const uint8_t* source, uint8_t* out,
              int32_t count) {
  if (count <= kLongestFloatLine)
    BlurLineWith<float>(kernel, edges, source, out, count);
  else
    BlurLineWith<uint32_t>(kernel, edges, source, out, count);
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

// clamp(2 x source - blurred, 0, 255) of one line.
void SharpenLine(const LGaussianBoxKernel& kernel, const LEdgeTaps& edges, const uint8_t* source,
                 uint8_t* destination, int32_t count) {
  thread_local std::vector<uint8_t> blurred;
  blurred.resize(static_cast<size_t>(count) * 4);
  BlurLine(kernel, edges, source, blurred.data(), count);
  SharpenBytes(source, blurred.data(), count * 4);
  std::memcpy(destination, blurred.data(), static_cast<size_t>(count) * 4);
}

// The column pass in place over the picture, in strips of columns: the
// running sums go down a strip of columns at once.
template <typename Sum>
int32_t BlurColumns(const LGaussianBoxKernel& kernel, LProgressSink& sink, LImageBuffer& picture, bool sharpen,
                    int32_t g) {
  const int32_t w = picture.width, h = picture.height;
  const int64_t stride = static_cast<int64_t>(picture.stride0);
  uint8_t* bits = picture.GetBits();
  std::vector<Sum> prefix(static_cast<size_t>(h + 1) * kStrip * 4);
  std::vector<uint8_t> filtered(kStrip * 4);
  LEdgeTaps edges;
  BuildEdgeTaps(kernel, h, edges);
  const int32_t first = edges.first, last = edges.last;
  for (int32_t x0 = 0; x0 < w; x0 += kStrip) {
    if (sink.IsCancelled()) return 1;
    const int32_t lanes = std::min(kStrip, w - x0) * 4;
    uint8_t* strip = bits + 4 * static_cast<size_t>(x0);
    PrefixSums(strip, stride, h, lanes, prefix.data());
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = strip + y * stride;
      if (y >= first && y < last)
        FilterInterior(kernel, prefix.data(), lanes, y, y + 1, filtered.data());
      else
        FilterEdgeLanes(kernel, edges, prefix.data(), lanes, y, filtered.data());
      if (sharpen) SharpenBytes(row, filtered.data(), lanes);
      BlendLine(row, filtered.data(), lanes, g);
    }
  }
  return 0;
}

}  // namespace

void BlurRowBoxGaussian(LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* destination, int32_t count) {
  if (count <= 0) return;
  LEdgeTaps edges;
  BuildEdgeTaps(kernel, count, edges);
  BlurLine(kernel, edges, source, destination, count);
}

void SharpenRowBoxGaussian(LGaussianBoxKernel& kernel, const uint8_t* source, uint8_t* destination,
                           int32_t count) {
  if (count <= 0) return;
  LEdgeTaps edges;
  BuildEdgeTaps(kernel, count, edges);
  SharpenLine(kernel, edges, source, destination, count);
}

int32_t BlurFrame32(LGaussianBoxKernel& kernel, LProgressSink& sink, LImageBuffer& destination,
                    const LImageBuffer& source) {
  if (!source.IsValid() || source.format != kPixelBgra32 || !std::isfinite(kernel.radius)) return 2;
  // Blurs try the iterated GPU passes first; 2 leaves the source for the CPU.
  if (kernel.radius < 0 && &destination != &source) {
    const int32_t r = BlurImageGpuIterated(sink, destination, source, static_cast<float>(-kernel.radius));
    if (r != 2) return r;
  }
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
  LEdgeTaps edges;
  BuildEdgeTaps(kernel, w, edges);
  auto filter = [&](const uint8_t* in, uint8_t* out, int32_t count) {
    if (sharpen)
      SharpenLine(kernel, edges, in, out, count);
    else
      BlurLine(kernel, edges, in, out, count);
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
  if (h <= kLongestFloatLine)
    return BlurColumns<float>(kernel, sink, destination, sharpen, g);
  return BlurColumns<uint32_t>(kernel, sink, destination, sharpen, g);
}


namespace {

// A BGR24 row widened to four bytes a pixel, filtered by the 32-bit line,
// and narrowed back.
template <typename Filter>
void FilterRowBgr24(const uint8_t* source, uint8_t* destination, int32_t count, Filter filter) {
  if (count <= 0) return;
  thread_local std::vector<uint8_t> wide, out;
  wide.resize(static_cast<size_t>(count) * 4);
  out.resize(static_cast<size_t>(count) * 4);
  for (int32_t i = 0; i < count; ++i) {
    std::memcpy(&wide[4 * static_cast<size_t>(i)], source + 3 * static_cast<size_t>(i), 3);
    wide[4 * static_cast<size_t>(i) + 3] = 255;
  }
  filter(wide.data(), out.data(), count);
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(destination + 3 * static_cast<size_t>(i), &out[4 * static_cast<size_t>(i)], 3);
}

}  // namespace

void LGaussianBoxKernel::BlurRowBgr24(const uint8_t* source, uint8_t* destination, int32_t count) {
  FilterRowBgr24(source, destination, count,
                 [this](const uint8_t* in, uint8_t* out, int32_t n) { BlurRowBoxGaussian(*this, in, out, n); });
}

void LGaussianBoxKernel::SharpenRowBgr24(const uint8_t* source, uint8_t* destination, int32_t count) {
  FilterRowBgr24(source, destination, count,
                 [this](const uint8_t* in, uint8_t* out, int32_t n) { SharpenRowBoxGaussian(*this, in, out, n); });
}
