// Clip audio services for the sound tests: every operation answers nothing
// (no cache files, empty streams); tests override what they need.
#pragma once

#include "project/ClipAudioServices.h"

class LClipAudioServicesDouble : public LClipAudioServices {
 public:
  bool HasAudioCacheFiles(uint16_t) override { return false; }
  LAudioSourceRef OpenMediaAudioSource(const char16_t*, int32_t) override { return LAudioSourceRef(); }
  LAudioSourceRef CreateClipChainAudioSource(LHandle, const LAudioInfo&, int64_t, int64_t,
                                             const LEffectChain&) override {
    return LAudioSourceRef();
  }
  LAudioSourceRef CreateClipAudio(LHandle, const LAudioSourceRef&, int64_t, int64_t, const LEffectChain&) override {
    return LAudioSourceRef();
  }
  LAudioSourceRef CreateRangeAudioSource(const LAudioSourceRef&, int64_t, int64_t) override {
    return LAudioSourceRef();
  }
  LAudioSourceRef BuildSequenceAudioSource(const LSequence&, LProject*, int32_t, int32_t, int32_t) override {
    return LAudioSourceRef();
  }
  int64_t ReadLevelEnvelope(const LAudioInfo&, uint16_t**, int64_t, int64_t, LLevelEnvelopeOptions) override {
    return 0;
  }
};
