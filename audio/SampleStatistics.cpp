/*
 * Measures and scales interleaved float blocks. Peaks come from a running maximum and minimum,
 * mean squares from sums of squares, and whole-block and single-channel forms share the same
 * strided loops with a different start and stride. Where the processor allows, wide loops take the
 * bulk of a block and a scalar loop finishes from the index they reached. No state is kept between
 * calls apart from the cached processor check.
 */
#include "audio/SampleStatistics.h"

#include <cfloat>
#include <cstring>

#include "audio/FourLanePath.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// Expects high >= 0 and low <= 0, as scans that start at 0 guarantee, so the result is never
// negative.
float PeakOf(float high, float low) { return high >= -low ? high : -low; }

// Strided scan of count values; the shared form of the block and channel peaks.
float StridedPeak(const float* p, int64_t count, int64_t stride) {
  float high = 0.0f, low = 0.0f;
  for (int64_t i = 0; i < count; ++i) {
    float x = p[i * stride];
    if (x > high) high = x;
    if (x < low) low = x;
  }
  return PeakOf(high, low);
}

// Unlike the peak scans, a NaN is not passed over here: it makes the whole sum NaN.
float ScalarSquares(const float* p, int64_t count, int64_t stride) {
  float sum = 0.0f;
  for (int64_t i = 0; i < count; ++i) sum += p[i * stride] * p[i * stride];
  return sum;
}

#if defined(__SSE2__)
// The read-only scan of ClearNonFiniteAndGetPeak, eight lanes wide: its
// answers are exact (maxima), so every width gives the same. Sets *damaged
// when a NaN or an infinity was seen; returns the samples scanned.
__attribute__((target("avx"))) int64_t ScanPeakEightLanes(const float* samples, int64_t count, float* peak,
                                                           bool* damaged) {
  // Clearing the sign bit gives the absolute value, so one maximum serves both signs.
  const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
  // Four running maxima, so that no maximum waits for the one before.
  __m256 top0 = _mm256_setzero_ps(), top1 = top0, top2 = top0, top3 = top0, unordered = top0;
  int64_t done = 0;
  // Only whole groups of 32 are taken. The caller must finish the remaining 0 to 31 samples,
  // starting at the returned count.
  for (; done + 32 <= count; done += 32) {
    __m256 a = _mm256_and_ps(_mm256_loadu_ps(samples + done), absMask);
    __m256 b = _mm256_and_ps(_mm256_loadu_ps(samples + done + 8), absMask);
    __m256 c = _mm256_and_ps(_mm256_loadu_ps(samples + done + 16), absMask);
    __m256 d = _mm256_and_ps(_mm256_loadu_ps(samples + done + 24), absMask);
    // An unordered comparison is true when either side is NaN, so two comparisons cover all 32
    // samples. The maxima cannot report NaN themselves: the instruction returns its second operand
    // when one is NaN, and the next step would replace it.
    __m256 nan = _mm256_or_ps(_mm256_cmp_ps(a, b, _CMP_UNORD_Q), _mm256_cmp_ps(c, d, _CMP_UNORD_Q));
    unordered = _mm256_or_ps(unordered, nan);
    top0 = _mm256_max_ps(top0, a);
    top1 = _mm256_max_ps(top1, b);
    top2 = _mm256_max_ps(top2, c);
    top3 = _mm256_max_ps(top3, d);
  }
  float lanes[8];
  _mm256_storeu_ps(lanes, _mm256_max_ps(_mm256_max_ps(top0, top1), _mm256_max_ps(top2, top3)));
  // An infinity not displaced by a NaN survives into the peak and fails the FLT_MAX test; a NaN is
  // known from the collected flags.
  for (float lane : lanes) *peak = lane > *peak ? lane : *peak;
  *damaged = _mm256_movemask_ps(unordered) != 0 || *peak > FLT_MAX;
  return done;
}

// Must be asked before ScanPeakEightLanes is called, as its instructions fault on a processor
// without AVX.
bool HasAvx() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}
#endif

}  // namespace

float GetBlockPeak(const float* samples, int64_t frames, uint8_t channels) {
  if (!samples || frames <= 0) return 0.0f;
  return StridedPeak(samples, frames * channels, 1);
}

float GetBlockPeakPosition(const float* samples, int64_t frames, uint8_t channels, int64_t* frame) {
  float high = 0.0f, low = 0.0f;
  int64_t highAt = 0, lowAt = 0;
  int64_t count = samples && frames > 0 ? frames * channels : 0;
  for (int64_t i = 0; i < count; ++i) {
    float x = samples[i];
    // The strict comparison keeps the first of several equal peaks.
    if (x > high) {
      high = x;
      highAt = i;
    }
    if (x < low) {
      low = x;
      lowAt = i;
    }
  }
  bool highWins = high >= -low;
  // The index counts samples, so it is divided down to a frame: index 7 in stereo is frame 3. The
  // inner test avoids a division by zero when channels is 0.
  if (frame) *frame = (highWins ? highAt : lowAt) / (channels ? channels : 1);
  return highWins ? high : -low;
}

float GetChannelPeak(int32_t channel, const float* samples, int64_t frames, uint8_t channels) {
  // For mono the channel number is not looked at, so even one out of range gives the block's peak.
  if (channels == 1) return GetBlockPeak(samples, frames, channels);
  if (!samples || frames <= 0 || channel < 0 || channel >= channels) return 0.0f;
  return StridedPeak(samples + channel, frames, channels);
}

// The block is changed in place, and a count of zero or less does nothing.
void ApplyGain(float gain, float* samples, int64_t count) {
  for (int64_t i = 0; i < count; ++i) samples[i] *= gain;
}

void ApplyChannelGain(int32_t channel, float gain, float* samples, int64_t frames, uint8_t channels) {
  if (channel < 0 || channel >= channels) return;
  for (int64_t i = 0; i < frames; ++i) samples[i * channels + channel] *= gain;
}

float GetBlockMeanSquare(const float* samples, int64_t frames, uint8_t channels) {
  if (!samples || frames < 1 || channels == 0) return 0.0f;
  int64_t count = frames * channels;
  float sum = 0.0f;
  int64_t done = 0;
#if defined(__SSE2__)
  // A block of 35 samples takes two steps of 16 and leaves 3 to the scalar sum below; without this
  // path done stays 0 and that sum covers everything.
  if (count > 15 && UseFourLanes()) {
    __m128 a = _mm_setzero_ps(), b = a, c = a, d = a;
    for (; done + 16 <= count; done += 16) {
      __m128 x0 = _mm_loadu_ps(samples + done), x1 = _mm_loadu_ps(samples + done + 4);
      __m128 x2 = _mm_loadu_ps(samples + done + 8), x3 = _mm_loadu_ps(samples + done + 12);
      a = _mm_add_ps(a, _mm_mul_ps(x0, x0));
      b = _mm_add_ps(b, _mm_mul_ps(x1, x1));
      c = _mm_add_ps(c, _mm_mul_ps(x2, x2));
      d = _mm_add_ps(d, _mm_mul_ps(x3, x3));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, _mm_add_ps(_mm_add_ps(a, b), _mm_add_ps(c, d)));
    sum = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  }
#endif
  sum += ScalarSquares(samples + done, count - done, 1);
  return sum / static_cast<float>(count);
}

float GetChannelMeanSquare(int32_t channel, const float* samples, int64_t frames, uint8_t channels) {
  if (channels == 1) return GetBlockMeanSquare(samples, frames, channels);
  if (!samples || frames <= 0 || channel < 0 || channel >= channels) return 0.0f;
  return ScalarSquares(samples + channel, frames, channels) / static_cast<float>(frames);
}

float ClearNonFiniteAndGetPeak(float* samples, int64_t count) {
  float peak = 0.0f;
  int64_t done = 0;
#if defined(__SSE2__)
  if (UseFourLanes()) {
    // The block is only read; a damaged sample (rare) sends it through the
    // clearing loop below from the start.
    bool damaged = false;
    if (HasAvx()) done = ScanPeakEightLanes(samples, count, &peak, &damaged);
    if (damaged) {
      // A NaN may have displaced a real maximum and an infinity would remain as the peak, so
      // neither the count nor the peak of the scan can be kept.
      done = 0;
      peak = 0.0f;
    }
  }
#endif
  for (; done < count; ++done) {
    float x = samples[done];
    float magnitude = x < 0.0f ? -x : x;
    // Written as a negation so that NaN, for which every comparison is false, is caught along with
    // the infinities.
    if (!(magnitude <= FLT_MAX)) {
      samples[done] = 0.0f;
      continue;
    }
    if (magnitude > peak) peak = magnitude;
  }
  return peak;
}
