// LSpeedRampEffect (Speed Ramp): a clip's speed as a keyframed percentage of
// normal (25 to 800), applied to picture and sound. Clip timing maps its
// times through it; the picture node is an LSpeedRampSource.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/ParamSetEffect.h"

class LSpeedRampEffect final : public LParamSetEffect {
 public:
  LSpeedRampEffect();
  LSpeedRampEffect(const LSpeedRampEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LSpeedRampEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // The sound at the effective speed (pitch kept by the speed stages); at an
  // effective 100 % the upstream itself.
  LAudioSourceRef& CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t startMs,
                                   int64_t endMs) const override;
  // Type, speed and keep pitch; the raw end is not compared.
  bool Equals(const LEffect& other) const override;
  bool IsActive() const override { return true; }
  // "speedpercent" (the speed's own text), "keeppitch", "rawend".
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 1; }
  const LEffect* GetParam(int32_t index) const override { return index == 0 ? &speed : nullptr; }
  LEffect* GetParam(int32_t index) override { return index == 0 ? &speed : nullptr; }

  // The constant speed without keys; with keys the first key value more
  // than 2^-52 from 100, or 100 when there is none.
  double GetEffectiveSpeed() const;
  // Times in ms of a source sourceLength long: source time to played time
  // and back. Unchanged at an effective 100 %.
  int64_t SourceToPlayed(int64_t t, int64_t sourceLength) const;
  int64_t PlayedToSource(int64_t t, int64_t sourceLength) const;
  // The source length a clip playedLength long covers: the keys span the
  // clip, so the curve's mean slowness scales the played length.
  int64_t SourceLengthOfPlayed(int64_t playedLength) const;
  // The source time of clip time t on a clip playedLength long (the clip
  // timing's map).
  int64_t MapClipTime(int64_t t, int64_t playedLength) const;

  LEffectParam speed;  // "speedpercent"
  uint8_t keepPitch = 1;
  uint64_t rawEnd = 0;
};
