// LClipAudioSource: one clip's sound as a pull stream, from its in point to
// its out point through everything its effect chain asks for: the speed
// stage, the audio effects in chain order, the fade-point envelope, the left
// and right volume and mute. LBoundClipAudioSource also obeys the live gain
// and mute requests sent for its clip while it plays.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

class LAudioInfo;
class LEffectChain;
struct LFadePoint;

// The gain of a fade-point volume v (-1..1): +12·v dB above 0, 48·v dB below,
// exact silence at -1, through the whole-decibel amplitude table.
float FadeVolumeToGain(double volume);
// 10^(dB / 20) in single precision: the clip and track channel gains.
float DecibelsToAmplitude(float decibels);

// The stream at the clip's speed with the pitch kept, or following the speed
// when the chain's pitch flag is set; played backwards for negative speeds.
void ApplyClipSpeed(LAudioSourceRef* stream, const LEffectChain& chain);
// Only length, seek positions and direction follow the speed: the samples
// keep their natural speed and pitch (quick previews).
void ApplyClipSpeedFast(LAudioSourceRef* stream, const LEffectChain& chain);
// The stream through each effect of the chain, in order.
void ApplyEffectChainEffects(LAudioSourceRef* stream, const LEffectChain& chain, int64_t inMs, int64_t outMs);

class LClipAudioSource : public LAudioSource {
 public:
  // Over the clip's decoded audio (opened through the registered clip audio
  // services, project/ClipAudioServices.h), with the speed stage (fast form
  // when fastSpeed), the effects and the envelope.
  LClipAudioSource(const LAudioInfo& info, int64_t inMs, int64_t outMs, const LEffectChain& chain, bool fastSpeed);
  // Over an opened stream: the effects and the envelope, no speed stage.
  LClipAudioSource(const LAudioSourceRef& stream, int64_t inMs, int64_t outMs, const LEffectChain& chain);
  ~LClipAudioSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override;
  int64_t GetLength() override;
  void Seek(int64_t frame) override;
  bool Control(int32_t request, void* data, int64_t extra) override;

  int64_t startFrame = 0;
  int64_t endFrame = 0;
  LAudioSourceRef inner;
  LFadePoint* fadePoints = nullptr;  // owned; positions in ms of the inner stream
  float leftGain = 1.0f, rightGain = 1.0f, multiChannelGain = 1.0f;
  bool mute = false;

 private:
  void TakeChainGains(const LEffectChain& chain);
  void TakeFormatOfInner();
  // The fade points moved onto the time of the speed-changed stream.
  void MapFadePointsToSpeed(double speed);
  // Moves the cursor past points already reached; frame is the stream frame
  // the envelope stands at.
  void AdvanceEnvelope(int64_t frame);

  const LFadePoint* cursor = nullptr;
  int64_t segmentFramesLeft = 0;
  float currentGain = 1.0f, targetGain = 1.0f;
};

class LBoundClipAudioSource : public LClipAudioSource {
 public:
  using LClipAudioSource::LClipAudioSource;
  // Answers the clip gain and clip mute requests for clipHandle.
  bool Control(int32_t request, void* data, int64_t extra) override;

  int64_t clipHandle = 0;
};

// The bound stream over the clip's decoded audio; the shared silent stream
// when it cannot be made.
LAudioSourceRef CreateClipAudioSource(int64_t clip, const LAudioInfo& info, int64_t inMs, int64_t outMs,
                                      const LEffectChain& chain, bool fastSpeed);
// The bound stream over an opened stream, which it takes over.
LAudioSourceRef CreateClipAudioSourceOver(int64_t clip, const LAudioSourceRef& stream, int64_t inMs, int64_t outMs,
                                          const LEffectChain& chain);
