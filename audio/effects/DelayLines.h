// The delay-line processors behind Echo, Flanger, Phaser and Chorus: each
// keeps an interleaved ring of past samples and mixes delayed samples back
// in while the stream is pulled. A seek clears the ring.
#pragma once

#include <cstdint>

#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

// Rings are built for at most this many channels; wider streams pass through.
inline constexpr int32_t kDelayLineMaxChannels = 8;

// What the delay lines share: the ring, its write position, and a seek
// that clears the ring (the write position and any sweep phase stay).
class LRingProcessor : public LAudioFilterSource {
 public:
  explicit LRingProcessor(const LAudioSourceRef& input) : LAudioFilterSource(input) {}
  void Seek(int64_t frame) override {
    ring.Clear();
    LAudioFilterSource::Seek(frame);
  }
  // A ring of framesPerChannel frames for every channel: exactly what the
  // taps can reach. Without it, or with more than eight channels, the
  // processor passes its input through.
  void TakeRing(int64_t framesPerChannel);
  // The two taps k and k + 1 frames behind the write position w.
  void Taps(int64_t w, int64_t k, int64_t* a, int64_t* b) const {
    *a = w - channels * k;
    *b = *a - channels;
    if (*a < 0) *a += ringLength;
    if (*b < 0) *b += ringLength;
  }
  int64_t ringLength = 0;
  LEffectSampleBuffer ring;
  int64_t writePosition = 0;
  bool passThrough = false;
};

// A feedback comb: every repeat is scaled by the feedback again.
class LEchoProcessor : public LRingProcessor {
 public:
  // The time is clamped into 1..4000 ms; the ring holds that time in frames
  // times the channels, at least 20 samples.
  LEchoProcessor(const LAudioSourceRef& input, int32_t gainPercent, int64_t timeMs);
  void Read(float* buffer, int64_t frames) override;

  float feedback;
  int32_t gainPercent;
  int64_t timeMs;
};

// A swept feed-forward comb with linear interpolation; the Phaser is the
// same with frequency and depth 0 (a fixed comb).
class LFlangerProcessor : public LRingProcessor {
 public:
  LFlangerProcessor(const LAudioSourceRef& input, int32_t delayMs, double frequency, int32_t depthPercent,
                    int32_t gainPercent);
  void Read(float* buffer, int64_t frames) override;

  int64_t baseDelay = 0;    // D, frames
  double sweepDepth = 0.0;  // d, frames
  int64_t ringFrames = 0;   // M = d + D + 2; the ring holds channels × M
  double wetGain;
  LSineSweep sweep{0.0, 0.0};  // the LFO: phase from 0, never wrapped
};

// Two swept voices at 0.75 and 1.25 times the modulation frequency.
class LChorusProcessor : public LRingProcessor {
 public:
  // The delay is clamped into 0..100 ms and the depth into 0..100 %.
  LChorusProcessor(const LAudioSourceRef& input, int32_t delayMs, double frequency, int32_t depthPercent,
                   int32_t gainPercent);
  void Read(float* buffer, int64_t frames) override;

  int64_t baseDelay = 0;
  double sweepDepth = 0.0;
  double gain1, gain2;
  LSineSweep sweep1{0.0, 0.0}, sweep2{0.0, 0.0};
};
