// The pan stream (a per-channel gain envelope from pan points) and the
// weighting filters (A-weighting, loudness weighting), the stereo difference
// and the 80 Hz bass low-pass coefficients.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioEffect.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/media/AudioFilterSource.h"

struct LPanPoint {
  // The pan law: positive amounts lower the right-hand channels, negative
  // ones the left-hand channels; 2 and 3 are lowered both ways.
  void ComputeGains();
  void SetPanAmount(double value) {
    amount = value;
    ComputeGains();
  }
  double amount = 0.0;
  int64_t position = 0;  // milliseconds
  float volume = 0.0f;   // dB
  uint8_t channelCount = 2;
  float gains[8] = {};   // dB per channel
};

class LPanStream : public LAudioFilterSource {
 public:
  // State 10 for a source of 0 or more than 8 channels; a mono source is
  // made stereo first. Takes over the points (the vector is left empty).
  LPanStream(const LAudioSourceRef& input, std::vector<LPanPoint>* points);
  void Read(float* buffer, int64_t frames) override;
  std::vector<LPanPoint> points;

 private:
  int64_t FrameOf(size_t i) const;
};

// The A-weighting of the IEC 61672 curve for rate fs: six first-order
// sections, gain 1 at 1 kHz.
struct LAWeightingFilter {
  explicit LAWeightingFilter(int32_t rate);
  double Process(double x);
  double b0[6], b1[6], a1[6];
  double xPrev[6] = {}, yPrev[6] = {};
};

struct LLoudnessWeightingFilter {
  explicit LLoudnessWeightingFilter(int32_t rate);
  double Process(double x);
  double c[2][5];  // b0, b1, b2, a1, a2 of the high pass, then of the shelf
  double s[2][4] = {};
};

class LAWeightingEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
};
class LLoudnessWeightingEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
};
class LStereoDifferenceEffect : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;
};

struct LBassLowPass {
  double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double state[4] = {};
};
// The 80 Hz low pass of the surround bass feed; its pass band gain is 2.
void MakeBassLowPass(LBassLowPass* record, int32_t rate);
