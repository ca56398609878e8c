// Channel-count conversion on the pull side: LChannelConvertSource mixes a
// stream to another channel count with fixed formulas for the usual layouts
// (1, 2, 4, 6 and 8 channels), and LChannelConvertEffect is the internal
// effect that builds it.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"
#include "base/media/AudioFilterSource.h"

// -3 dB, 10^(-3/20) in single precision: the weight of centre and surround
// channels folded into front ones.
inline constexpr float kMinus3Decibels = 0.70794576f;

// Writes frames output frames of `to` channels from input frames of `from`.
using LChannelMapping = void (*)(const float* in, float* out, int64_t frames, int32_t from, int32_t to);

// The mapping for a pair of channel counts (channel cycling for pairs
// without a formula of their own).
LChannelMapping GetChannelMapping(uint8_t from, uint8_t to);

class LChannelConvertSource : public LAudioFilterSource {
 public:
  // The input's rate and peak bound (no mapping changes the bound) with
  // targetChannels channels (1 and state 3 for 0); state 10 when the input
  // has no channels, 9 when the read buffer cannot be allocated.
  LChannelConvertSource(const LAudioSourceRef& input, uint8_t targetChannels);
  ~LChannelConvertSource() override;

  // Any number of frames, in passes of the 8192-frame buffer; silence when
  // the state is not 0.
  void Read(float* buffer, int64_t frames) override;

  LChannelMapping mapping = nullptr;
  uint8_t inputChannels = 0;
  float* readBuffer = nullptr;  // 8192 frames of the input's layout
};

class LChannelConvertEffect : public LAudioEffect {
 public:
  // The shared silent stream for an empty input; the input itself when it
  // is unusable, has no channels, already has targetChannels or
  // targetChannels is 0; otherwise a converter (the shared silent stream
  // when it cannot be allocated).
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;

  uint8_t targetChannels = 2;
};
