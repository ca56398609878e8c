/*
 * Mixes delayed sound into a stream from an interleaved ring of samples. Each Read pulls the input
 * into the caller's buffer, leaves it as it is when passThrough is set, and otherwise works in
 * place and carries writePosition over to the next call. The echo stores its own output in the
 * ring, so its repeats feed on themselves. The flanger and the chorus store the plain input and
 * read it at a swept distance, which their constructors bound so that both taps stay inside the
 * ring.
 */
#include "audio/effects/DelayLines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/media/AudioSourceOps.h"

void LRingProcessor::TakeRing(int64_t framesPerChannel) {
  ringLength = channels * framesPerChannel;
  // The taps lie less than the ring behind the write position (Taps).
  passThrough = channels > kDelayLineMaxChannels || !ring.Allocate(static_cast<uint64_t>(ringLength));
}

LEchoProcessor::LEchoProcessor(const LAudioSourceRef& input, int32_t gainPercent, int64_t timeMs)
    : LRingProcessor(input), gainPercent(gainPercent) {
  if (timeMs < 2) timeMs = 1;
  if (timeMs > 3999) timeMs = 4000;
  this->timeMs = timeMs;
  // The ring length is the delay itself, as Read meets each slot again after one full turn. A
  // delay of 1 ms at 8000 Hz mono would be 8 samples and is raised to 20.
  ringLength = std::max<int64_t>(MillisecondsToSamples(timeMs, sampleRate) * channels, 20);
  if (!ring.Allocate(static_cast<uint64_t>(ringLength))) {
    // When the full ring cannot be had, the shortest one is tried; only if that fails too does the
    // echo pass its input through.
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
    // The slot is read before it is overwritten, so it still holds the output of one turn ago.
    // With a gain of 50 percent a single 1.0 returns as 0.5, then 0.25.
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
  // The sweep reaches from D - d to D + d, and the second tap lies one frame further. With 10 ms
  // at 44100 Hz and a depth of 50 percent, D is 441 and d is 220, so the far tap is at most 662
  // frames back in a ring of 663. The depth limit of 100 percent keeps D - d from going below 0.
  ringFrames = static_cast<int64_t>(sweepDepth) + baseDelay + 2;
  wetGain = gainPercent * 0.01;
  sweep = LSineSweep(0.0, (std::isfinite(frequency) ? frequency : 0.0) * 2.0 * std::numbers::pi / sampleRate);
  TakeRing(ringFrames);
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
    int64_t a, b;
    Taps(w, k, &a, &b);
    float* frame = buffer + f * c;
    for (int64_t ch = 0; ch < c; ++ch) {
      double x = frame[ch];
      // The input is stored before the taps are read: at a delay of 0 tap a equals w and must find
      // the current sample.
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
  gain1 = gainPercent * 0.01;
  gain2 = gain1 * 0.5;
  double f = std::isfinite(frequency) ? frequency : 0.0;
  sweep1 = LSineSweep(0.0, f * 1.5 * std::numbers::pi / sampleRate);
  sweep2 = LSineSweep(0.0, f * 2.5 * std::numbers::pi / sampleRate);
  TakeRing(static_cast<int64_t>(sweepDepth) + baseDelay + 2);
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
    int64_t a1, b1, a2, b2;
    Taps(w, k1, &a1, &b1);
    Taps(w, k2, &a2, &b2);
    float* frame = buffer + f * c;
    for (int64_t ch = 0; ch < c; ++ch) {
      double x = frame[ch];
      r[w] = frame[ch];
      bool even = (ch & 1) == 0;
      // Even channels take the first voice at full gain and the second at half, odd channels the
      // reverse, which spreads the voices across a stereo pair. A gain of 40 percent gives 0.4 and
      // 0.2.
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

