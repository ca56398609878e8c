// LKernelEffectFilter: the render node of effects whose work is one kernel
// call per frame. It keeps its own copy of the effect and, per frame, reads
// the upstream BGRA32 frame and hands it with the frame's clip position to
// the effect's render step. The steps read the effect's keyed values by key.
#pragma once

#include <memory>

#include "effects/EffectFilter.h"
#include "frame/ImageBuffer.h"

class LKernelEffectFilter;

// Changes the frame for the node's effect at clip position p; false makes
// the read fail.
using LKernelRenderStep = bool (*)(LKernelEffectFilter& node, LProgressSink& sink, LVideoFrame& frame, double p);

class LKernelEffectFilter final : public LEffectFilter {
 public:
  LKernelEffectFilter(const LFrameSourcePtr& upstream, const LEffect& effect, LKernelRenderStep step);
  // The same with the node's size given by the effect (AdjustOutputSize).
  LKernelEffectFilter(const LFrameSourcePtr& upstream, const LEffect& effect, LKernelRenderStep step, bool sized);
  ~LKernelEffectFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

  const LEffect& Effect() const { return *effect_; }
  // A number field's value at p (fallback when the effect has no such key).
  double NumberAt(const char* key, double p, double fallback = 0) const;
  // A switch field at p; the empty key means the effect's own switch.
  bool SwitchAt(const char* key, double p) const;
  // A plain integer field (fallback when absent).
  int32_t IntOf(const char* key, int32_t fallback) const;
  // The number the effect itself is, at p (one-number effects).
  double OwnNumberAt(double p) const;

  // Turns the node null for good (a failed allocation).
  void Fail(uint8_t kind) { BecomeNull(kind); }

  LImageBuffer scratch;  // a work buffer kept from frame to frame

 private:
  std::unique_ptr<LEffect> effect_;
  LKernelRenderStep step_;
};

// A switch at p of an effect that is its own switch (or of its "enabled"
// field); true for effects that are neither.
bool EffectEnabledAt(const LEffect& effect, double p);
// The same readers for nodes that keep an effect copy of their own: a
// number field at p, a switch field at p (the empty key: the effect's own
// switch), a plain integer field.
double EffectNumberAt(const LEffect& effect, const char* key, double p, double fallback = 0);
bool EffectSwitchAt(const LEffect& effect, const char* key, double p);
int32_t EffectIntOf(const LEffect& effect, const char* key, int32_t fallback);
