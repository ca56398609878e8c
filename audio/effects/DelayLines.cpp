#include "audio/effects/DelayLines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/AudioSourceOps.h"

LEchoProcessor::LEchoProcessor(const LAudioSourceRef& input, int32_t gainPercent, int64_t timeMs)
    : LRingProcessor(input), gainPercent(gainPercent) {
  if (timeMs < 2) timeMs = 1;
  if (timeMs > 3999) timeMs = 4000;
  this->timeMs = timeMs;
  ringLength = std::max<int64_t>(MillisecondsToSamples(timeMs, sampleRate) * channels, 20);
  if (!ring.Allocate(static_cast<uint64_t>(ringLength))) {
    ringLength = 20;
    passThrough = !ring.Allocate(20);
  }
  feedback = static_cast<float>(gainPercent) * 0.01f;
}

void LEchoProcessor::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (passThrough) return;
  int64_t n = frames * channels;
  float* r = ring.data();
  int64_t w = writePosition;
  for (int64_t i = 0; i < n; ++i) {
    float y = r[w] * feedback + buffer[i];
    buffer[i] = y;
    r[w] = y;
    if (++w == ringLength) w = 0;
  }
  writePosition = w;
}

LFlangerProcessor::LFlangerProcessor(const LAudioSourceRef& input, int32_t delayMs, double frequency,
                                     int32_t depthPercent, int32_t gainPercent)
    : LRingProcessor(input) {
  delayMs = std::max(delayMs, 0);
  depthPercent = std::clamp(depthPercent, 0, 100);
  baseDelay = static_cast<int64_t>(sampleRate) * delayMs / 1000;
  sweepDepth = static_cast<double>(baseDelay * depthPercent / 100);
  ringFrames = static_cast<int64_t>(sweepDepth) + baseDelay + 2;
  ringLength = channels * ringFrames;
  wetGain = gainPercent * 0.01;
  sweep = LSineSweep(0.0, (std::isfinite(frequency) ? frequency : 0.0) * 2.0 * std::numbers::pi / sampleRate);
  // The ring holds exactly the frames the sweep can reach, for every channel.
  passThrough = channels > kDelayLineMaxChannels || !ring.Allocate(static_cast<uint64_t>(ringLength));
}

void LFlangerProcessor::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (passThrough) return;
  const int64_t c = channels;
  const int64_t L = ringLength;
  float* r = ring.data();
  int64_t w = writePosition;
  for (int64_t f = 0; f < frames; ++f) {
    double t = sweep.Next() * sweepDepth + static_cast<double>(baseDelay);
    int64_t k = static_cast<int64_t>(t);
    double frac = t - static_cast<double>(k);
    // Both taps lie less than the ring behind the write position.
    int64_t a = w - c * k, b = a - c;
    if (a < 0) a += L;
    if (b < 0) b += L;
    float* frame = buffer + f * c;
    for (int64_t ch = 0; ch < c; ++ch) {
      double x = frame[ch];
      r[w] = frame[ch];
      frame[ch] = static_cast<float>(x + wetGain * ((1.0 - frac) * r[a] + frac * r[b]));
      if (++w == L) w = 0;
      if (++a == L) a = 0;
      if (++b == L) b = 0;
    }
  }
  writePosition = w;
}

LChorusProcessor::LChorusProcessor(const LAudioSourceRef& input, int32_t delayMs, double frequency,
                                   int32_t depthPercent, int32_t gainPercent)
    : LRingProcessor(input) {
  delayMs = std::clamp(delayMs, 0, 100);
  depthPercent = std::clamp(depthPercent, 0, 100);
  baseDelay = MillisecondsToSamples(delayMs, sampleRate);
  sweepDepth = static_cast<double>(baseDelay * depthPercent / 100);
  ringLength = channels * (static_cast<int64_t>(sweepDepth) + baseDelay + 2);
  gain1 = gainPercent * 0.01;
  gain2 = gain1 * 0.5;
  double f = std::isfinite(frequency) ? frequency : 0.0;
  sweep1 = LSineSweep(0.0, f * 1.5 * std::numbers::pi / sampleRate);
  sweep2 = LSineSweep(0.0, f * 2.5 * std::numbers::pi / sampleRate);
  passThrough = channels > kDelayLineMaxChannels || !ring.Allocate(static_cast<uint64_t>(ringLength));
}

void LChorusProcessor::Read(float* buffer, int64_t frames) {
  ReadEffectInput(source, buffer, frames, channels);
  if (passThrough) return;
  const int64_t c = channels;
  const int64_t L = ringLength;
  float* r = ring.data();
  int64_t w = writePosition;
  for (int64_t f = 0; f < frames; ++f) {
    double t1 = sweep1.Next() * sweepDepth + static_cast<double>(baseDelay);
    double t2 = sweep2.Next() * sweepDepth + static_cast<double>(baseDelay);
    int64_t k1 = static_cast<int64_t>(t1), k2 = static_cast<int64_t>(t2);
    double f1 = t1 - static_cast<double>(k1), f2 = t2 - static_cast<double>(k2);
    int64_t a1 = w - c * k1, b1 = a1 - c, a2 = w - c * k2, b2 = a2 - c;
    if (a1 < 0) a1 += L;
    if (b1 < 0) b1 += L;
    if (a2 < 0) a2 += L;
    if (b2 < 0) b2 += L;
    float* frame = buffer + f * c;
    for (int64_t ch = 0; ch < c; ++ch) {
      double x = frame[ch];
      r[w] = frame[ch];
      bool even = (ch & 1) == 0;
      double y = x + ((1.0 - f1) * r[a1] + f1 * r[b1]) * (even ? gain1 : gain2);
      y += ((1.0 - f2) * r[a2] + f2 * r[b2]) * (even ? gain2 : gain1);
      frame[ch] = static_cast<float>(y);
      if (++w == L) w = 0;
      if (++a1 == L) a1 = 0;
      if (++b1 == L) b1 = 0;
      if (++a2 == L) a2 = 0;
      if (++b2 == L) b2 = 0;
    }
  }
  writePosition = w;
}

