// Levels (four tone curves: master, red, green, blue; nothing keyed) and
// Gradient Map (its own keyed strength, an overlay flag and colour stops in
// the order read).
#pragma once

#include <cstdint>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectParam.h"
#include "effects/LevelsCurve.h"
#include "image/kernels/GradientTable.h"
#include "project/Effect.h"

class LLevelsEffect final : public LEffect {
 public:
  LLevelsEffect();
  LLevelsEffect(const LLevelsEffect& other);
  LEffect* Clone() const override { return CheckedNew<LLevelsEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // All twenty fields equal (mids exactly).
  bool Equals(const LEffect& other) const override;
  bool HasKeyframes() const override { return false; }
  void WriteParams(LStringA* out) const override;
  // Missing keys take the defaults; integers keep their low 8 bits.
  void ReadParams(const char* text) override;
  void CopySettingsTo(LEffect* other) const override;

  LLevelsCurve curves[4];  // master "rgb", "r", "g", "b"
};

// The most stops a text may describe.
inline constexpr uint64_t kMostGradientStops = 256;

class LGradientMapEffect final : public LEffectParam {
 public:
  LGradientMapEffect();
  LGradientMapEffect(const LGradientMapEffect& other);
  LEffect* Clone() const override { return CheckedNew<LGradientMapEffect>(*this); }
  LFrameSourcePtr& CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                    const LImageFormat& target) const override;
  // Strength, overlay and the stops pairwise (positions within 2^-23).
  bool Equals(const LEffect& other) const override;
  void WriteParams(LStringA* out) const override;
  // "gmsize" is bounded by the stop colour keys present and by 256.
  void ReadParams(const char* text) override;
  int32_t GetParamCount() const override { return 1; }
  const LEffect* GetParam(int32_t index) const override { return index == 0 ? this : nullptr; }
  LEffect* GetParam(int32_t index) override { return index == 0 ? this : nullptr; }

  // The two default stops: black at 0, white at 1.
  static std::vector<LGradientMapStop> DefaultStops();

  uint8_t overlay = 0;
  LEffectParam red, green, blue;  // the first stop's channels
  std::vector<LGradientMapStop> stops;

 private:
  void TakeFirstStopColour();
};

// Levels or Gradient Map with their defaults; null for other types.
LEffect* MakeLevelsGradientEffect(int32_t typeId);
