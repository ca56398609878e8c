// Effects whose work is on time or on the picture's turn: Freeze Frame
// (holds one frame of the clip), Frame Interpolation (its network belongs
// to the AI tools; until one registers, frames pass through) and Rotate
// (quarter turns with keyed flips).
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectSwitchParam.h"
#include "effects/ParamSetEffect.h"

class LFreezeFrameEffect final : public LEffect {
 public:
  LFreezeFrameEffect();
  LEffect* Clone() const override { return CheckedNew<LFreezeFrameEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  bool IsActive() const override { return enabled != 0; }
  bool HasKeyframes() const override { return false; }
  // "enabled=1&time=<ms>"; the time is written whole (64 bits).
  void WriteParams(LStringA* out) const override;
  // enabled when its value begins with "1"; a time that is not a number
  // reads 0.
  void ReadParams(const char* text) override;

  uint8_t enabled = 0;
  int64_t timeMs = 0;  // from the clip start
};

class LFrameInterpolationEffect final : public LEffect {
 public:
  LFrameInterpolationEffect();
  LEffect* Clone() const override { return CheckedNew<LFrameInterpolationEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  bool IsActive() const override { return frameCount != 0; }
  bool HasKeyframes() const override { return false; }
  // "frmc=<count>".
  void WriteParams(LStringA* out) const override;
  // Missing or empty: 1; above 10: 10; not a number: 1.
  void ReadParams(const char* text) override;

  uint64_t frameCount = 1;  // frames made between two; 0 switches it off
};

class LRotateEffect final : public LParamSetEffect {
 public:
  LRotateEffect();
  LRotateEffect(const LRotateEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LRotateEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  bool HasKeyframes() const override;
  // "horzflip" and "vertflip" (each switch's own text), "rotation".
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  // A quarter or three-quarter turn exchanges width and height.
  void AdjustOutputSize(int32_t* width, int32_t* height) const override;
  void CopySettingsTo(LEffect* other) const override;
  int32_t GetParamCount() const override { return 2; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;

  // The rotation taken into 0..359.
  int32_t TurnDegrees() const;

  LEffectSwitchParam horizontalFlip;
  LEffectSwitchParam verticalFlip;
  int32_t rotation = 0;  // degrees
};

// The node of Frame Interpolation: made by the AI tools once they register
// a maker; until then the effect passes frames through.
using LFrameInterpolationMaker = bool (*)(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                          const LFrameInterpolationEffect& effect, const LImageFormat& target);
void SetFrameInterpolationFactory(LFrameInterpolationMaker maker);
