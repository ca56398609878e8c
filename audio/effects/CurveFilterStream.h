// LCurveFilterStream: the stand-in equaliser stream until the plug-in
// host's own is registered. It applies a 2049-value gain curve (percent, 100
// unchanged, value k at k × (rate / 2) / 2049 Hz) by 4096-point transforms of
// Hann-windowed frames that overlap by half, so a flat curve returns the
// input and the output keeps the input's timing.
#pragma once

#include <cstdint>

#include "audio/Fft.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

class LCurveFilterStream : public LAudioFilterSource {
 public:
  // Takes a copy of the curve. Passes the input through when its buffers
  // cannot be had.
  LCurveFilterStream(const LAudioSourceRef& input, const double* curve);
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  void Seek(int64_t frame) override;

  static constexpr int64_t kFrame = 4096;
  static constexpr int64_t kHop = kFrame / 2;
  bool passThrough = false;

 private:
  void Prime(int64_t frame);
  // Transforms the input frame, adds it to the output sums and makes the
  // first hop of them ready.
  void Step();

  LFft fft{12};
  float gains[kFrame / 2 + 1];
  float window[kFrame];
  LEffectSampleBuffer input;   // kFrame frames, interleaved
  LEffectSampleBuffer sums;    // kFrame frames, interleaved
  LEffectSampleBuffer ready;   // kHop frames, interleaved
  LEffectSampleBuffer real, imaginary;
  int64_t readyAt = kHop;      // frames of `ready` delivered
  int64_t position = 0;        // the next frame delivered
};
