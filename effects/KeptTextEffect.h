// LKeptTextEffect: an effect of a type whose class this build does not have
// yet. It keeps its parameter text as it was read and writes it back
// unchanged, so projects and chain files lose nothing; it has no keys and
// passes frames and sound through.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "project/Effect.h"

class LKeptTextEffect : public LEffect {
 public:
  explicit LKeptTextEffect(int32_t typeId) : LEffect(typeId) {}
  LKeptTextEffect(const LKeptTextEffect& other) : LEffect(other), text(other.text) {}

  LEffect* Clone() const override;
  // Same type and the same text, byte for byte.
  bool Equals(const LEffect& other) const override;
  bool HasKeyframes() const override { return false; }
  void WriteParams(LStringA* out) const override;
  void ReadParams(const char* params) override;

  LStringA text;
};
