#include "audio/SampleStatistics.h"

#include <cfloat>
#include <cstring>

#include "audio/FourLanePath.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

float ScalarSquares(const float* p, int64_t count, int64_t stride) {
  float sum = 0.0f;
  for (int64_t i = 0; i < count; ++i) sum += p[i * stride] * p[i * stride];
  return sum;
}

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
  if (frame) *frame = (highWins ? highAt : lowAt) / (channels ? channels : 1);
  return highWins ? high : -low;
}

float GetChannelPeak(int32_t channel, const float* samples, int64_t frames, uint8_t channels) {
  if (channels == 1) return GetBlockPeak(samples, frames, channels);
  if (!samples || frames <= 0 || channel < 0 || channel >= channels) return 0.0f;
  return StridedPeak(samples + channel, frames, channels);
}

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
    // |x| ≤ FLT_MAX is false for NaN and infinity; the mask clears those.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 largest = _mm_set1_ps(FLT_MAX);
    __m128 top = _mm_setzero_ps();
    for (; done + 4 <= count; done += 4) {
      __m128 x = _mm_loadu_ps(samples + done);
      __m128 magnitude = _mm_and_ps(x, absMask);
      __m128 finite = _mm_cmple_ps(magnitude, largest);
      _mm_storeu_ps(samples + done, _mm_and_ps(x, finite));
      top = _mm_max_ps(top, _mm_and_ps(magnitude, finite));
    }
    float lanes[4];
    _mm_storeu_ps(lanes, top);
    for (float lane : lanes) peak = lane > peak ? lane : peak;
  }
#endif
  for (; done < count; ++done) {
    float x = samples[done];
    float magnitude = x < 0.0f ? -x : x;
    if (!(magnitude <= FLT_MAX)) {
      samples[done] = 0.0f;
      continue;
    }
    if (magnitude > peak) peak = magnitude;
  }
  return peak;
}
