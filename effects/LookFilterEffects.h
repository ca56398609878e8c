// Color Lookup Table (a ".cube" file blended in by a keyed strength),
// Glitch (colour split and shifted row blocks), Dust & Scratches and Old
// Photo (their nodes come with the film textures). Put in the class table at
// start-up by RegisterEffectRenderClasses (EffectRenderers.h).
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Strings.h"
#include "effects/EffectParam.h"
#include "effects/FieldEffect.h"
#include "project/Effect.h"

// The strength's own keys are flat in the effect's text, followed by
// "&path=%U&etime=%i". Parameter 0 is the effect itself, 1 the strength;
// the keyframe operations act on the strength.
class LColorLookupTableEffect final : public LEffect {
 public:
  LColorLookupTableEffect();
  LColorLookupTableEffect(const LColorLookupTableEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LColorLookupTableEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  // A path and an active strength.
  bool IsActive() const override;
  bool HasKeyframes() const override { return strength.HasKeyframes(); }
  void ClearKeyframes() override { strength.ClearKeyframes(); }
  bool RemoveKeyframe(const void* key) override { return strength.RemoveKeyframe(key); }
  bool MoveKeyframe(const void* key, double position) override { return strength.MoveKeyframe(key, position); }
  bool GetKeyTimeRange(double* first, double* last) const override {
    return strength.GetKeyTimeRange(first, last);
  }
  void ReverseKeyframes() override { strength.ReverseKeyframes(); }
  void TrimKeyframes(double position, bool keepBefore) override { strength.TrimKeyframes(position, keepBefore); }
  void ShiftKeyframes(double delta) override { strength.ShiftKeyframes(delta); }
  void ScaleKeyframes(double factor) override { strength.ScaleKeyframes(factor); }
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 2; }
  const LEffect* GetParam(int32_t index) const override;
  LEffect* GetParam(int32_t index) override;

  LEffectParam strength;
  LStringW path;  // at most 259 characters
  int64_t etime = 0;
};

// Five keyed numbers "cs", "ocaf", "ocf", "ocs", "ocm"; only "cs" is exposed
// as a parameter. Active with a colour split, or with frequency, block size
// and shift all set; a running animation keys the whole clip.
class LGlitchEffect final : public LFieldEffect<LEffect> {
 public:
  LGlitchEffect();
  LGlitchEffect(const LGlitchEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LGlitchEffect>(*this); }
  bool IsActive() const override;
  bool HasKeyframes() const override;
  bool GetKeyTimeRange(double* first, double* last) const override;
};

// Dust & Scratches: the effect is its strength (its keys flat in the text),
// followed by "&gtype=%i", the film texture (0..8).
class LDustScratchesEffect final : public LEffectParam {
 public:
  LDustScratchesEffect();
  LDustScratchesEffect(const LDustScratchesEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LDustScratchesEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 1; }
  const LEffect* GetParam(int32_t index) const override { return index == 0 ? this : nullptr; }
  LEffect* GetParam(int32_t index) override { return index == 0 ? this : nullptr; }

  int32_t gtype = 0;
};

// The effect of type 117, 121, 122 or 123 (Old Photo: six keyed numbers
// and the grey style "gf"); null otherwise.
LEffect* MakeLookFilterEffect(int32_t typeId);
