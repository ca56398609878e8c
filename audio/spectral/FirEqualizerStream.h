// LFirEqualizerStream: the equaliser stream. It turns a 2049-value gain
// curve (percent, value k at k × (rate / 2) / 2049 Hz) into a 4095-tap
// linear-phase kernel and runs one block convolver per channel; the kernel's
// 2047-frame delay is read ahead, so the output keeps the input's timing.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/spectral/BlockConvolver.h"
#include "base/media/AudioFilterSource.h"

// The 4095 taps of the curve's linear-phase filter (Blackman window).
std::vector<float> DesignCurveKernel(const double* curve);

class LFirEqualizerStream : public LAudioFilterSource {
 public:
  LFirEqualizerStream(const LAudioSourceRef& input, const double* curve);
  ~LFirEqualizerStream() override;
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  void Seek(int64_t frame) override;

  static constexpr int64_t kDelay = 2047;

 private:
  void Prime(int64_t frame);
  std::vector<LBlockConvolver*> convolvers;
  std::vector<float> scratch;
  int64_t position = 0;
};

// The maker SetEqualizerStreamFactory takes.
void MakeFirEqualizerStream(LAudioSourceRef* out, const LAudioSourceRef& source, const double* curve);
