/*
 * Computes complex FFTs in place on separate real and imaginary arrays whose length is a power of
 * two. Init builds tables that both directions share; the stages run from half size n/2 down to 1
 * and leave the result in bit-reversed order, which Permute then sorts. Only Forward scales, by
 * 1/n, so Inverse after Forward returns the input up to rounding. The SSE2 stages do the scalar
 * arithmetic four lanes at a time with the same twiddles.
 */
#include "audio/Fft.h"

#include <cmath>

#include "audio/AlignedFloatPair.h"
#include "audio/FourLanePath.h"
#include "base/containers/CheckedAlloc.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

// One butterfly on elements k and k + h: the second is turned by the
// twiddle cos - i sin (forward) or cos + i sin (inverse), then added to and
// subtracted from the first.
template <bool kInverse>
inline void Butterfly(float* re, float* im, uint64_t k, uint64_t h, float c, float s) {
  float xr = re[k + h], xi = im[k + h];
  float yr = kInverse ? xr * c - xi * s : xr * c + xi * s;
  float yi = kInverse ? xi * c + xr * s : xi * c - xr * s;
  // The second element is written first because it still needs the old value of the first.
  re[k + h] = re[k] - yr;
  im[k + h] = im[k] - yi;
  re[k] = re[k] + yr;
  im[k] = im[k] + yi;
}

#if defined(__SSE2__)
// Four butterflies whose first elements are in (ar, ai) and second in
// (br, bi), each with its own twiddle lane: the scalar arithmetic lane by lane.
template <bool kInverse>
inline void Butterfly4(__m128& ar, __m128& ai, __m128& br, __m128& bi, __m128 c, __m128 s) {
  __m128 yr = kInverse ? _mm_sub_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, s))
                       : _mm_add_ps(_mm_mul_ps(br, c), _mm_mul_ps(bi, s));
  __m128 yi = kInverse ? _mm_add_ps(_mm_mul_ps(bi, c), _mm_mul_ps(br, s))
                       : _mm_sub_ps(_mm_mul_ps(bi, c), _mm_mul_ps(br, s));
  br = _mm_sub_ps(ar, yr);
  bi = _mm_sub_ps(ai, yi);
  ar = _mm_add_ps(ar, yr);
  ai = _mm_add_ps(ai, yi);
}

// One stage of half size h (4 or more), four butterflies of a group at a
// time; a remainder (h not a multiple of 4) one at a time.
template <bool kInverse>
void StageFourLanes(float* re, float* im, uint64_t n, uint64_t h, const float* groupCosine, const float* groupSine) {
  // One twiddle serves a whole group, so it is spread over all four lanes. The unaligned loads
  // place no alignment demand on the caller's arrays.
  for (uint64_t g = 0, first = 0; first < n; ++g, first += 2 * h) {
    __m128 c = _mm_set1_ps(groupCosine[g]), s = _mm_set1_ps(groupSine[g]);
    uint64_t k = first;
    for (; k + 4 <= first + h; k += 4) {
      __m128 ar = _mm_loadu_ps(re + k), ai = _mm_loadu_ps(im + k);
      __m128 br = _mm_loadu_ps(re + k + h), bi = _mm_loadu_ps(im + k + h);
      Butterfly4<kInverse>(ar, ai, br, bi, c, s);
      _mm_storeu_ps(re + k, ar);
      _mm_storeu_ps(im + k, ai);
      _mm_storeu_ps(re + k + h, br);
      _mm_storeu_ps(im + k + h, bi);
    }
    for (; k < first + h; ++k) Butterfly<kInverse>(re, im, k, h, groupCosine[g], groupSine[g]);
  }
}
#endif

}  // namespace

LFft::LFft(uint32_t log2) { Init(log2); }

LFft::~LFft() { Free(); }

void LFft::Free() {
  // The working pointers lie inside these raw blocks, so only the raw ones are freed; the working
  // ones are just cleared below.
  for (void** raw : {&rawBitReverse, &rawCosine, &rawSine, &rawGroupCosine, &rawGroupSine, &rawSwapPairs}) {
    CheckedFree(*raw);
    *raw = nullptr;
  }
  bitReverse = nullptr;
  cosine = sine = groupCosine = groupSine = nullptr;
  swapPairs = nullptr;
  swapCount = 0;
}

void LFft::Init(uint32_t log2) {
  Free();
  // The mask keeps the shift below defined: 64 becomes 0 and gives a size of 1.
  log2Size = log2 & 63;
  size = uint64_t{1} << log2Size;
  // Leaves the size set but allocates no tables.
  if (log2Size > kMaxFftLog2Size) return;
  const uint64_t n = size;
  // The index table holds 8-byte entries: twice the floats.
  float* indexStore = AllocAlignedFloats(2 * n, &rawBitReverse);
  bitReverse = reinterpret_cast<uint64_t*>(indexStore);
  cosine = AllocAlignedFloats(n, &rawCosine);
  sine = AllocAlignedFloats(n, &rawSine);
  if (bitReverse) {
    for (uint64_t i = 0; i < n; ++i) {
      uint64_t r = 0;
      // Mirrors the low log2Size bits: for n = 8, 1 (001) becomes 4 (100) and 3 (011) becomes 6
      // (110).
      for (uint64_t b = 0; b < log2Size; ++b) r |= ((i >> b) & 1) << (log2Size - 1 - b);
      bitReverse[i] = r;
    }
  }
  for (uint64_t i = 0; i < n; ++i) {
    double angle = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
    if (cosine) cosine[i] = static_cast<float>(std::cos(angle));
    if (sine) sine[i] = static_cast<float>(std::sin(angle));
  }
  // A size of 1 has no butterflies but still gets one entry, so the tables are not empty.
  const uint64_t groups = n / 2 > 0 ? n / 2 : 1;
  groupCosine = AllocAlignedFloats(groups, &rawGroupCosine);
  groupSine = AllocAlignedFloats(groups, &rawGroupSine);
  swapPairs = reinterpret_cast<uint32_t*>(AllocAlignedFloats(n, &rawSwapPairs));  // at most n/2 pairs
  // The loops below read the tables built above, so a failed allocation has to stop here.
  if (!Ready()) return;
  for (uint64_t g = 0; g < groups; ++g) {
    // Group twiddles are stored in bit-reversed order, so every stage can use the start of the
    // same table. For n = 8 the entries are angles 0, 90, 45 and 135 degrees: the stage with h = 4
    // uses the first, h = 2 the first two and h = 1 all four.
    uint64_t t = n > 1 ? bitReverse[2 * g] : 0;
    groupCosine[g] = cosine[t];
    groupSine[g] = sine[t];
  }
  for (uint64_t i = 0; i < n; ++i) {
    // Lists each exchange once and skips indices that map to themselves; n = 8 gives only (1, 4)
    // and (3, 6).
    if (i < bitReverse[i]) {
      swapPairs[2 * swapCount] = static_cast<uint32_t>(i);
      swapPairs[2 * swapCount + 1] = static_cast<uint32_t>(bitReverse[i]);
      ++swapCount;
    }
  }
}

// Bit reversal undoes itself, so plain swaps sort the arrays without a second buffer.
void LFft::Permute(float* re, float* im, float scale) {
  for (uint64_t p = 0; p < swapCount; ++p) {
    uint32_t i = swapPairs[2 * p], j = swapPairs[2 * p + 1];
    float t = re[i];
    re[i] = re[j];
    re[j] = t;
    t = im[i];
    im[i] = im[j];
    im[j] = t;
  }
  if (scale == 1.0f) return;
  uint64_t i = 0;
#if defined(__SSE2__)
  const __m128 factor = _mm_set1_ps(scale);
  for (; i + 4 <= size; i += 4) {
    _mm_storeu_ps(re + i, _mm_mul_ps(_mm_loadu_ps(re + i), factor));
    _mm_storeu_ps(im + i, _mm_mul_ps(_mm_loadu_ps(im + i), factor));
  }
#endif
  for (; i < size; ++i) {
    re[i] *= scale;
    im[i] *= scale;
  }
}

void LFft::ForwardStagesScalar(float* re, float* im) {
  // The loop ends when 1 / 2 gives 0, and a size of 1 never enters it.
  for (uint64_t h = size / 2; h >= 1; h /= 2) {
    for (uint64_t g = 0, first = 0; first < size; ++g, first += 2 * h) {
      float c = groupCosine[g], s = groupSine[g];
      for (uint64_t k = first; k < first + h; ++k) Butterfly<false>(re, im, k, h, c, s);
    }
  }
}

void LFft::ForwardStagesFourLanes(float* re, float* im) {
#if defined(__SSE2__)
  const uint64_t n = size;
  uint64_t h = n / 2;
  // Stops at h = 2, where both halves of a butterfly fall within one vector and the lanes must be
  // rearranged first.
  for (; h >= 4; h /= 2) StageFourLanes<false>(re, im, n, h, groupCosine, groupSine);
  if (n >= 8) {
    // h = 2: two groups of two butterflies per step.
    for (uint64_t first = 0; first < n; first += 8) {
      uint64_t g = first / 4;
      // Loads two neighbouring twiddles as one 8-byte value; the unpacking below repeats each,
      // giving lanes g, g, g+1, g+1.
      __m128 pairC = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(groupCosine + g)));
      __m128 pairS = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(groupSine + g)));
      __m128 c = _mm_unpacklo_ps(pairC, pairC), s = _mm_unpacklo_ps(pairS, pairS);
      __m128 lowR = _mm_loadu_ps(re + first), highR = _mm_loadu_ps(re + first + 4);
      __m128 lowI = _mm_loadu_ps(im + first), highI = _mm_loadu_ps(im + first + 4);
      // Gathers elements 0, 1, 4, 5 as the first halves and 2, 3, 6, 7 as the second; the stores
      // below put them back in order.
      __m128 ar = _mm_movelh_ps(lowR, highR), br = _mm_movehl_ps(highR, lowR);
      __m128 ai = _mm_movelh_ps(lowI, highI), bi = _mm_movehl_ps(highI, lowI);
      Butterfly4<false>(ar, ai, br, bi, c, s);
      _mm_storeu_ps(re + first, _mm_movelh_ps(ar, br));
      _mm_storeu_ps(re + first + 4, _mm_movehl_ps(br, ar));
      _mm_storeu_ps(im + first, _mm_movelh_ps(ai, bi));
      _mm_storeu_ps(im + first + 4, _mm_movehl_ps(bi, ai));
    }
    // h = 1: four groups of one butterfly per step.
    for (uint64_t first = 0; first < n; first += 8) {
      uint64_t g = first / 2;
      __m128 c = _mm_loadu_ps(groupCosine + g), s = _mm_loadu_ps(groupSine + g);
      __m128 lowR = _mm_loadu_ps(re + first), highR = _mm_loadu_ps(re + first + 4);
      __m128 lowI = _mm_loadu_ps(im + first), highI = _mm_loadu_ps(im + first + 4);
      // Here the first halves are the even elements 0, 2, 4, 6 and the second the odd ones, each
      // pair with its own twiddle. The unpacking below interleaves them again.
      __m128 ar = _mm_shuffle_ps(lowR, highR, _MM_SHUFFLE(2, 0, 2, 0));
      __m128 br = _mm_shuffle_ps(lowR, highR, _MM_SHUFFLE(3, 1, 3, 1));
      __m128 ai = _mm_shuffle_ps(lowI, highI, _MM_SHUFFLE(2, 0, 2, 0));
      __m128 bi = _mm_shuffle_ps(lowI, highI, _MM_SHUFFLE(3, 1, 3, 1));
      Butterfly4<false>(ar, ai, br, bi, c, s);
      _mm_storeu_ps(re + first, _mm_unpacklo_ps(ar, br));
      _mm_storeu_ps(re + first + 4, _mm_unpackhi_ps(ar, br));
      _mm_storeu_ps(im + first, _mm_unpacklo_ps(ai, bi));
      _mm_storeu_ps(im + first + 4, _mm_unpackhi_ps(ai, bi));
    }
    return;
  }
  // n of 2 or 4: the last stages one butterfly at a time.
  for (; h >= 1; h /= 2) {
    for (uint64_t g = 0, first = 0; first < n; ++g, first += 2 * h) {
      for (uint64_t k = first; k < first + h; ++k) Butterfly<false>(re, im, k, h, groupCosine[g], groupSine[g]);
    }
  }
#else
  ForwardStagesScalar(re, im);
#endif
}

void LFft::Forward(float* re, float* im) {
  if (!Ready() || !re || !im) return;
  if (UseFourLanes()) {
    ForwardStagesFourLanes(re, im);
  } else {
    ForwardStagesScalar(re, im);
  }
  // With this scale, four real samples of 1 give re[0] = 1 and zeros elsewhere.
  Permute(re, im, static_cast<float>(1.0 / static_cast<double>(size)));
}

void LFft::InverseStage(float* re, float* im, uint64_t h, bool fourLanes) {
  // A half size of 0 would never advance the group loop, and one above size / 2 would reach past
  // the arrays.
  if (!Ready() || !re || !im || h == 0 || h > size / 2) return;
#if defined(__SSE2__)
  if (fourLanes && h > 3) {
    StageFourLanes<true>(re, im, size, h, groupCosine, groupSine);
    return;
  }
#endif
  for (uint64_t g = 0, first = 0; first < size; ++g, first += 2 * h) {
    float c = groupCosine[g], s = groupSine[g];
    for (uint64_t k = first; k < first + h; ++k) Butterfly<true>(re, im, k, h, c, s);
  }
}

void LFft::Inverse(float* re, float* im) {
  if (!Ready() || !re || !im) return;
  bool fourLanes = UseFourLanes();
  // Takes its input in natural order and runs the stages in the same order as Forward; only the
  // sign of the sine terms differs.
  for (uint64_t h = size / 2; h >= 1; h /= 2) InverseStage(re, im, h, fourLanes);
  Permute(re, im, 1.0f);
}
