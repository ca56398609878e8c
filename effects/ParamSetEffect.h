// LParamSetEffect: the base of effects that hold several number parameters
// and write each one's own text, percent-encoded, under a key of theirs.
// The keyframe operations reach the parameters through GetParam (LEffect).
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"
#include "base/text/Strings.h"
#include "project/Effect.h"

class LParamSetEffect : public LEffect {
 public:
  explicit LParamSetEffect(int32_t typeId) : LEffect(typeId) {}
  LParamSetEffect(const LParamSetEffect& other) = default;
  // True when some parameter has keys.
  bool HasKeyframes() const override;

 protected:
  // The same parameter count and every parameter equal by its own Equals.
  bool ParamsEqual(const LEffect& other) const;
};

// Appends "&key=" (no "&" on an empty text) and the parameter's own text,
// percent-encoded as UTF-8; the text stays terminated.
void AppendParamEntry(LStringA* out, const char* key, const LEffect& param);
// Hands the key's value to the parameter's ReadParams; a missing key hands
// the empty text, which leaves a number parameter as it was.
void ReadParamEntry(const LParamMap& map, const char* key, LEffect* param);
