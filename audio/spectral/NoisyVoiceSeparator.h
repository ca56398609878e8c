// LNoisyVoiceSeparator: the voice separation of the noisy-voice clean-up:
// 2048-sample frames at a hop of 1024, and mask workers running the
// noisy-voice network, loaded from its model component: the GPU model when
// the float GPU device is usable, the CPU model otherwise.
#pragma once

#include <cstdint>

#include "audio/spectral/VoiceSeparation.h"

inline constexpr const char16_t* kNoisyVoiceGpuComponent = u"viruvu_v3_noisyvoice";
inline constexpr const char16_t* kNoisyVoiceCpuComponent = u"viruvu_v2_noisyvoice";

class LNoisyVoiceSeparator final : public LVoiceSeparator {
 public:
  void GetFrameParameters(int32_t* hop, int32_t* frameLength) override;
  LMaskWorker* CreateMaskWorker(LProgressSink* progress, int32_t bins, int32_t first, int32_t last,
                                int32_t mode) override;

  // Set when the model component could not be had.
  bool modelMissing = false;
};

// Whether the GPU model is used: the float GPU device is usable, unless a
// test has chosen the path (-1 back to the device's answer, 0 CPU, 1 GPU).
bool NoisyVoiceUsesGpu();
void SetNoisyVoicePathForTesting(int32_t path);
