#include "frame/FastI420Scaler.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/X86Simd.h"
#include "platform/CpuFeatures.h"

namespace {

constexpr std::array<uint8_t, 256> kSteps = [] {
  std::array<uint8_t, 256> t{};
  for (int n = 1; n < 256; ++n) t[n] = static_cast<uint8_t>(255 / n);
  return t;
}();

// blend(x, y, w) = (x * 256 + (y - x) * w) >> 8, arithmetic shift; the same
// as x + (((y - x) * w) >> 8) because x * 256 has no fraction to lose.
inline uint8_t Blend(int a, int b, int w) { return static_cast<uint8_t>(a + (((b - a) * w) >> 8)); }

// The two error-term walks, shared by lines and rows. Spreading m + 1
// source items over outputs first..n: an output that takes the next source
// item s calls take(k, s, pending) with the outputs that waited since the
// last one; returns the outputs still waiting at the end.
template <typename Take>
int64_t SpreadWalk(int64_t m, int64_t n, int64_t first, Take take) {
  int64_t e = 2 * m - n, s = 0, pending = 0;
  for (int64_t k = first; k <= n; ++k) {
    if (e < 0) {
      ++pending;
      e += 2 * m;
      continue;
    }
    take(k, ++s, pending);
    pending = 0;
    e += 2 * m - 2 * n;
  }
  return pending;
}

// Folding source items 1..m into outputs 1..n: an item that produces the
// next output calls produce(out, j, skipped) with the items skipped before
// it. Returns the items skipped after the last output when the error term
// ends negative, else -1.
template <typename Produce>
int64_t FoldWalk(int64_t m, int64_t n, Produce produce) {
  int64_t e = 2 * n - m, skipped = 0, out = 1;
  for (int64_t j = 1; j <= m; ++j) {
    if (e < 0) {
      ++skipped;
      e += 2 * n;
      continue;
    }
    // The walk gives exactly n outputs; never more.
    if (out > n) break;
    produce(out++, j, skipped);
    skipped = 0;
    e += 2 * n - 2 * m;
  }
  return e < 0 ? skipped : -1;
}

// One output sample of a scaled line: S[x] + (((S[x + 1] - S[x]) * w) >> 8).
// w = 0 copies S[x], 128 averages the pair, 256 copies S[x + 1]; x + 1 is
// always a source sample. The two samples of a pair filled by halves (the
// wide-enlargement case of two pending samples) are marked and patched after.
struct LLineOp {
  int32_t x;
  int32_t w;
};
constexpr int32_t kHalfLow = 1000;  // a + d - h
constexpr int32_t kHalfHigh = 1001;  // a + d + h

// The plan of one line size pair, worked out once per plane.
class LLinePlan {
 public:
  LLinePlan() = default;
  LLinePlan(const LLinePlan&) = delete;
  LLinePlan& operator=(const LLinePlan&) = delete;
  ~LLinePlan() {
    CheckedFree(ops_);
    CheckedFree(halves_);
    CheckedFree(groups_);
  }
  bool Build(int32_t sourceWidth, int32_t destinationWidth);
  void Scale(uint8_t* d, const uint8_t* s) const;
  // d = the row blend (as BlendRows) of the line scaled from s1 and from s2,
  // in one pass; only for plans without half-filled pairs.
  bool CanScaleTwoRows() const { return halfCount_ == 0; }
  void ScaleTwoRows(uint8_t* d, const uint8_t* s1, const uint8_t* s2, int rowWeight) const;

 private:
  void Copy(int64_t j, int64_t x) { ops_[j] = x < m_ ? LLineOp{static_cast<int32_t>(x), 0} : LLineOp{m_ - 1, 256}; }
  void Mix(int64_t j, int64_t x, int32_t w) { ops_[j] = {static_cast<int32_t>(x), w}; }
  void Half(int64_t j, int64_t x, int32_t kind) {
    ops_[j] = {static_cast<int32_t>(x), kind};
    halves_[halfCount_++] = static_cast<int32_t>(j);
  }
  void Widen();
  void Narrow();
  void BuildGroups();
  // The whole groups through SSSE3 (both rows blended when s2 is given);
  // returns the outputs done.
  int64_t ScaleGroups(uint8_t* d, const uint8_t* s, const uint8_t* s2, int rowWeight) const;
  uint8_t Sample(const uint8_t* s, int64_t j) const { return Blend(s[ops_[j].x], s[ops_[j].x + 1], ops_[j].w); }

  int32_t m_ = 0, n_ = 0;  // last source and destination sample
  LLineOp* ops_ = nullptr;
  int32_t* halves_ = nullptr;
  int64_t halfCount_ = 0;
  // The same plan for SSSE3 in groups of eight outputs, each read through
  // windows_ windows of 16 source bytes: per group the windows' byte masks
  // (16 bytes each), the eight weights (16-bit) and the windows' offsets.
  uint8_t* groups_ = nullptr;
  int64_t groupCount_ = 0;  // every whole group of eight; the rest goes sample by sample
  int32_t windows_ = 0;
  int64_t groupBytes_ = 0;
};

bool LLinePlan::Build(int32_t sourceWidth, int32_t destinationWidth) {
  m_ = sourceWidth - 1;
  n_ = destinationWidth - 1;
  if (m_ == n_ || m_ == 0) return true;  // copies and single-sample fills need no plan
  uint64_t count = static_cast<uint64_t>(n_) + 1;
  ops_ = static_cast<LLineOp*>(CheckedMalloc(count * sizeof(LLineOp)));
  halves_ = static_cast<int32_t*>(CheckedMalloc(count * sizeof(int32_t)));
  if (!ops_ || !halves_) return false;
  if (n_ > m_) {
    Widen();
  } else {
    Narrow();
  }
  BuildGroups();
  return true;
}

// Splits each group of eight outputs into the fewest windows (1, 2, 4 or 8
// outputs sharing one 16-byte load) that hold both samples of every output.
void LLinePlan::BuildGroups() {
#ifdef RODUVIDO_X86_SIMD
  // A window reads 16 bytes from its first sample, or the line's last 16
  // where that would reach past the end; lines shorter than 16 bytes go
  // sample by sample.
  int64_t groups = (static_cast<int64_t>(n_) + 1) / 8;
  if (!GetCpuFeatures().ssse3 || m_ < 15 || groups == 0) return;
  auto firstSample = [this](int64_t k, int64_t per) {
    int32_t lo = ops_[k].x;
    for (int64_t i = 1; i < per; ++i) lo = std::min(lo, ops_[k + i].x);
    return lo;
  };
  auto fits = [&](int32_t windows) {
    int64_t per = 8 / windows;
    for (int64_t k = 0; k < groups * 8; k += per) {
      int32_t hi = ops_[k].x;
      for (int64_t i = 1; i < per; ++i) hi = std::max(hi, ops_[k + i].x);
      if (hi + 1 - firstSample(k, per) > 15) return false;
    }
    return true;
  };
  int32_t windows = 1;
  while (windows < 8 && !fits(windows)) windows *= 2;
  int64_t per = 8 / windows;
  int64_t bytes = (16 * windows + 16 + 4 * windows + 15) & ~int64_t{15};
  groups_ = static_cast<uint8_t*>(CheckedMalloc(static_cast<uint64_t>(groups * bytes)));
  if (!groups_) return;  // the plain loop does all
  for (int64_t g = 0; g < groups; ++g) {
    uint8_t* masks = groups_ + g * bytes;
    auto* weights = reinterpret_cast<uint16_t*>(masks + 16 * windows);
    auto* bases = reinterpret_cast<int32_t*>(masks + 16 * windows + 16);
    std::memset(masks, 0x80, static_cast<size_t>(16 * windows));
    for (int32_t w = 0; w < windows; ++w) {
      int64_t k0 = g * 8 + w * per;
      bases[w] = std::min(firstSample(k0, per), m_ - 15);
      for (int64_t i = 0; i < per; ++i) masks[16 * w + 2 * (w * per + i)] = static_cast<uint8_t>(ops_[k0 + i].x - bases[w]);
    }
    for (int64_t lane = 0; lane < 8; ++lane) {
      int32_t w = ops_[g * 8 + lane].w;
      weights[lane] = static_cast<uint16_t>(w <= 256 ? w : 0);  // halves are patched after
    }
  }
  groupCount_ = groups;
  windows_ = windows;
  groupBytes_ = bytes;
#endif
}

#ifdef RODUVIDO_X86_SIMD
// Eight outputs a step: the windows' samples gathered by byte shuffles into
// 16-bit lanes, then (a (256 - w) + b w) >> 8, which equals the blend and
// stays below 65536.
template <int32_t Windows>
__attribute__((target("ssse3"))) inline __m128i GatherGroup(const uint8_t* s, const uint8_t* masks, __m128i w) {
  const __m128i one = _mm_set1_epi8(1);
  const int32_t* bases = reinterpret_cast<const int32_t*>(masks + 16 * Windows + 16);
  __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
  for (int32_t k = 0; k < Windows; ++k) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + bases[k]));
    __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(masks + 16 * k));
    a = _mm_or_si128(a, _mm_shuffle_epi8(v, m));
    b = _mm_or_si128(b, _mm_shuffle_epi8(v, _mm_add_epi8(m, one)));
  }
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, _mm_sub_epi16(_mm_set1_epi16(256), w)), _mm_mullo_epi16(b, w));
  return _mm_srli_epi16(sum, 8);
}

// Eight outputs a step: the windows' samples gathered by byte shuffles into
// 16-bit lanes, then (a (256 - w) + b w) >> 8, which equals the blend and
// stays below 65536. With a second row, both rows are scaled and blended
// with the row weight in the same lanes.
template <int32_t Windows, bool TwoRows>
__attribute__((target("ssse3"))) void ScaleGroupsSsse3(uint8_t* d, const uint8_t* s, const uint8_t* s2,
                                                       int rowWeight, const uint8_t* groups, int64_t count,
                                                       int64_t bytes) {
  const __m128i wy = _mm_set1_epi16(static_cast<int16_t>(rowWeight));
  const __m128i wx = _mm_set1_epi16(static_cast<int16_t>(256 - rowWeight));
  for (int64_t g = 0; g < count; ++g) {
    const uint8_t* masks = groups + g * bytes;
    const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(masks + 16 * Windows));
    __m128i r = GatherGroup<Windows>(s, masks, w);
    if constexpr (TwoRows) {
      __m128i r2 = GatherGroup<Windows>(s2, masks, w);
      r = rowWeight == 127 ? _mm_srli_epi16(_mm_add_epi16(r, r2), 1)
                           : _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(r, wx), _mm_mullo_epi16(r2, wy)), 8);
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + 8 * g), _mm_packus_epi16(r, _mm_setzero_si128()));
  }
}

template <bool TwoRows>
void DispatchGroups(int32_t windows, uint8_t* d, const uint8_t* s, const uint8_t* s2, int rowWeight,
                    const uint8_t* groups, int64_t count, int64_t bytes) {
  switch (windows) {
    case 1:
      ScaleGroupsSsse3<1, TwoRows>(d, s, s2, rowWeight, groups, count, bytes);
      break;
    case 2:
      ScaleGroupsSsse3<2, TwoRows>(d, s, s2, rowWeight, groups, count, bytes);
      break;
    case 4:
      ScaleGroupsSsse3<4, TwoRows>(d, s, s2, rowWeight, groups, count, bytes);
      break;
    default:
      ScaleGroupsSsse3<8, TwoRows>(d, s, s2, rowWeight, groups, count, bytes);
      break;
  }
}
#endif

int64_t LLinePlan::ScaleGroups(uint8_t* d, const uint8_t* s, const uint8_t* s2, int rowWeight) const {
#ifdef RODUVIDO_X86_SIMD
  if (!groups_) return 0;
  if (s2) {
    DispatchGroups<true>(windows_, d, s, s2, rowWeight, groups_, groupCount_, groupBytes_);
  } else {
    DispatchGroups<false>(windows_, d, s, nullptr, 0, groups_, groupCount_, groupBytes_);
  }
  return groupCount_ * 8;
#else
  return 0;
#endif
}

void LLinePlan::Widen() {
  int64_t m = m_, n = n_;
  Copy(0, 0);
  if (n <= 2 * m) {
    // Up to twice the size: between two samples, their average.
    int64_t e = 2 * m - n, s = 0;
    for (int64_t j = 1; j < n; ++j) {
      if (e < 0) {
        Mix(j, s, 128);
        e += 2 * m;
      } else {
        Copy(j, ++s);
        e += 2 * m - 2 * n;
      }
    }
    if (e >= 0) ++s;
    Copy(n, s);
    return;
  }
  // Larger: outputs before the next source sample wait (the first one too)
  // and are filled between the two samples once it is taken.
  int64_t last = 0;
  int64_t p = SpreadWalk(m, n, 0, [&](int64_t k, int64_t taken, int64_t waiting) {
    Copy(k, taken);
    last = taken;
    if (waiting == 1) {
      Mix(k - 1, taken - 1, 128);
    } else if (waiting == 2) {
      Half(k - 2, taken - 1, kHalfLow);
      Half(k - 1, taken - 1, kHalfHigh);
    } else if (waiting >= 3) {
      int64_t step = FastScaleStep(waiting + 1);
      for (int64_t i = 1; i <= waiting; ++i) Mix(k - waiting + i - 1, taken - 1, static_cast<int32_t>((i * step) & 255));
    }
  });
  // The last output and those still waiting take the last sample.
  for (int64_t i = 0; i < (p > 1 ? p : 1); ++i) Copy(n - i, last);
}

void LLinePlan::Narrow() {
  int64_t last = 0;
  Copy(0, 0);
  int64_t p = FoldWalk(m_, n_, [&](int64_t out, int64_t j, int64_t skipped) {
    if (skipped == 0) {
      Copy(out, j);
    } else {
      Mix(out, j - 1, FastScaleStep(skipped + 1));
    }
    last = out;
  });
  // Still short of the line's end: the last output is made again from it.
  if (p == 0) Copy(last, m_);
  if (p > 0) Mix(last, m_ - 1, FastScaleStep(p + 1));
}

void LLinePlan::Scale(uint8_t* d, const uint8_t* s) const {
  if (m_ == n_) {
    std::memcpy(d, s, static_cast<size_t>(n_) + 1);
    return;
  }
  if (m_ == 0) {
    std::memset(d, s[0], static_cast<size_t>(n_) + 1);
    return;
  }
  for (int64_t j = ScaleGroups(d, s, nullptr, 0), n = n_; j <= n; ++j) d[j] = Sample(s, j);
  for (int64_t i = 0; i < halfCount_; ++i) {
    int32_t j = halves_[i];
    if (ops_[j].w != kHalfLow && ops_[j].w != kHalfHigh) continue;  // replaced by a later rule
    int a = s[ops_[j].x], b = s[ops_[j].x + 1];
    int half = (b - a) >> 1;
    int quarter = half / 2;  // truncated toward zero
    d[j] = static_cast<uint8_t>(ops_[j].w == kHalfLow ? a + half - quarter : a + half + quarter);
  }
}

#ifdef RODUVIDO_X86_SIMD
// Sixteen samples a step; returns how many were done.
int64_t BlendRowsSse2(uint8_t* z, const uint8_t* x, const uint8_t* y, int64_t n, int w) {
  int64_t i = 0;
  if (w == 127) {
    // The rounded-up average less the bit it rounded up.
    const __m128i one = _mm_set1_epi8(1);
    for (; i + 16 <= n; i += 16) {
      __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
      __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
      __m128i avg = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), avg);
    }
    return i;
  }
  const __m128i wy = _mm_set1_epi16(static_cast<int16_t>(w));
  const __m128i wx = _mm_set1_epi16(static_cast<int16_t>(256 - w));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + i));
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wx),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wy));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wx),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wy));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i),
                     _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8)));
  }
  return i;
}
#endif

// z = (x + y) >> 1 for the weight 127, else blend(x, y, w); z may be x or y.
void BlendRows(uint8_t* z, const uint8_t* x, const uint8_t* y, int64_t n, int w) {
  int64_t i = 0;
#ifdef RODUVIDO_X86_SIMD
  if (GetCpuFeatures().sse2) i = BlendRowsSse2(z, x, y, n, w);
#endif
  for (; i < n; ++i) z[i] = w == 127 ? static_cast<uint8_t>((x[i] + y[i]) >> 1) : Blend(x[i], y[i], w);
}

void LLinePlan::ScaleTwoRows(uint8_t* d, const uint8_t* s1, const uint8_t* s2, int rowWeight) const {
  int64_t count = static_cast<int64_t>(n_) + 1;
  if (m_ == n_) {
    BlendRows(d, s1, s2, count, rowWeight);
    return;
  }
  if (m_ == 0) {
    uint8_t v;
    BlendRows(&v, s1, s2, 1, rowWeight);
    std::memset(d, v, static_cast<size_t>(count));
    return;
  }
  for (int64_t j = ScaleGroups(d, s1, s2, rowWeight); j < count; ++j) {
    int x = Sample(s1, j), y = Sample(s2, j);
    d[j] = static_cast<uint8_t>(rowWeight == 127 ? (x + y) >> 1 : Blend(x, y, rowWeight));
  }
}

struct LPlaneView {
  uint8_t* bits;
  int64_t stride;
  int32_t width, height;
  uint8_t* Row(int64_t y) const { return bits + y * stride; }
};

bool ScalePlane(const LPlaneView& d, const LPlaneView& s) {
  LLinePlan line;
  if (!line.Build(s.width, d.width)) return false;
  int64_t p = s.height - 1, q = d.height - 1, width = d.width;
  if (q >= p) {
    // Rows between two source rows wait and are blended once the next is scaled.
    line.Scale(d.Row(0), s.Row(0));
    int64_t waiting = SpreadWalk(p, q, 1, [&](int64_t r, int64_t taken, int64_t pending) {
      line.Scale(d.Row(r), s.Row(taken));
      int64_t step = FastScaleStep(pending + 1);
      const uint8_t* above = d.Row(r - pending - 1);
      for (int64_t i = 1; i <= pending; ++i) {
        BlendRows(d.Row(r - pending - 1 + i), above, d.Row(r), width, static_cast<int>((i * step) & 255));
      }
    });
    // Rows still waiting repeat the last source row taken.
    for (int64_t r = q - waiting + 1; r <= q; ++r) std::memcpy(d.Row(r), d.Row(q - waiting), static_cast<size_t>(width));
    return true;
  }
  // Shrinking: skipped rows fold into the next row produced; the first and
  // last destination rows serve as scratch and are written last.
  FoldWalk(p, q, [&](int64_t out, int64_t j, int64_t skipped) {
    if (skipped == 0) {
      line.Scale(d.Row(out), s.Row(j));
    } else if (line.CanScaleTwoRows()) {
      line.ScaleTwoRows(d.Row(out), s.Row(j - 1), s.Row(j), FastScaleStep(skipped + 1));
    } else {
      line.Scale(d.Row(0), s.Row(j - 1));
      line.Scale(d.Row(q), s.Row(j));
      BlendRows(d.Row(out), d.Row(0), d.Row(q), width, FastScaleStep(skipped + 1));
    }
  });
  // Exactly q rows follow the first, the last of them row q, so a row still
  // to be made again from the last source rows would be row q, which the
  // last source row replaces now anyway.
  line.Scale(d.Row(0), s.Row(0));
  line.Scale(d.Row(q), s.Row(p));
  return true;
}

}  // namespace

uint8_t FastScaleStep(int64_t n) { return n >= 0 && n < 256 ? kSteps[static_cast<size_t>(n)] : 0; }

bool ScaleI420Fast(LImageBuffer& dst, const LImageBuffer& src) {
  if (!IsI420PixelFormat(src.format) || dst.format != src.format) return false;
  if (&dst == &src) return true;  // its own size already
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, src) || !GetImagePlanes(d, dst)) return false;
  auto view = [](const LImagePlanes& planes, int k) {
    bool luma = k == 0;
    return LPlaneView{planes.plane[k], static_cast<int64_t>(planes.stride[k]),
                      static_cast<int32_t>(luma ? planes.width : planes.chromaWidth),
                      static_cast<int32_t>(luma ? planes.height : planes.chromaRows)};
  };
  for (int k = 0; k < 3; ++k) {
    if (!ScalePlane(view(d, k), view(s, k))) return false;
  }
  return true;
}
