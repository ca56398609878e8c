/*
 * Runs one render step per frame over an upstream frame and gives such steps keyed access to the
 * effect's values. The node clones the effect when it is built, so its readers work on that
 * private copy. The member readers mostly forward to free functions, which find the field table
 * behind a plain LEffect and evaluate the field at a clip position.
 */
#include "effects/KernelEffectFilter.h"

#include "effects/FieldEffect.h"
#include "project/Effect.h"

namespace {

// LFieldEffect is a template over its base class, so its instantiations need separate casts. When
// none fits, op still runs, with a null pointer, so each callback must test f and must return the
// same type for every instantiation.
template <typename Op>
auto WithFields(const LEffect& e, Op op) -> decltype(op(static_cast<const LFieldEffect<LEffect>*>(nullptr))) {
  if (auto* f = dynamic_cast<const LFieldEffect<LEffect>*>(&e)) return op(f);
  if (auto* f = dynamic_cast<const LFieldEffect<LEffectParam>*>(&e)) return op(f);
  if (auto* f = dynamic_cast<const LFieldEffect<LEffectSwitchParam>*>(&e)) return op(f);
  return op(static_cast<const LFieldEffect<LEffect>*>(nullptr));
}

}  // namespace

LKernelEffectFilter::LKernelEffectFilter(const LFrameSourcePtr& upstream, const LEffect& effect,
                                         LKernelRenderStep step)
    : LEffectFilter(upstream), effect_(effect.Clone()), step_(step) {
  if (!effect_) BecomeNull(kFrameNullUnusable);
}

// The unnamed bool only selects this overload; its value is never read.
LKernelEffectFilter::LKernelEffectFilter(const LFrameSourcePtr& upstream, const LEffect& effect,
                                         LKernelRenderStep step, bool)
    : LEffectFilter(upstream, effect), effect_(effect.Clone()), step_(step) {
  if (!effect_) BecomeNull(kFrameNullUnusable);
}

LKernelEffectFilter::~LKernelEffectFilter() = default;

bool LKernelEffectFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (IsNull() || sink.IsCancelled() || !effect_) return false;
  // The upstream read has to come first, since it fills the buffer that is then brought into CPU
  // memory for the step.
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (!frame.buffer.EnsureCpuMemory()) return false;
  return step_(*this, sink, frame, GetProgress(frame.time));
}

double LKernelEffectFilter::NumberAt(const char* key, double p, double fallback) const {
  return EffectNumberAt(*effect_, key, p, fallback);
}

double EffectNumberAt(const LEffect& effect, const char* key, double p, double fallback) {
  return WithFields(effect, [&](auto* f) {
    const LEffectParam* n = f ? f->Number(key) : nullptr;
    return n ? n->ValueAt(p) : fallback;
  });
}

bool LKernelEffectFilter::SwitchAt(const char* key, double p) const {
  if (!key || !*key) return EffectEnabledAt(*effect_, p);
  return EffectSwitchAt(*effect_, key, p);
}

bool EffectSwitchAt(const LEffect& effect, const char* key, double p) {
  if (!key || !*key) return EffectEnabledAt(effect, p);
  // A missing switch field reads as off, whereas EffectEnabledAt answers true for an effect that
  // is not a switch.
  return WithFields(effect, [&](auto* f) {
    const LEffectSwitchParam* s = f ? f->Switch(key) : nullptr;
    return s ? s->ValueAt(p) != 0 : false;
  });
}

int32_t LKernelEffectFilter::IntOf(const char* key, int32_t fallback) const {
  return EffectIntOf(*effect_, key, fallback);
}

int32_t EffectIntOf(const LEffect& effect, const char* key, int32_t fallback) {
  return WithFields(effect, [&](auto* f) { return f ? f->Int(key, fallback) : fallback; });
}

double LKernelEffectFilter::OwnNumberAt(double p) const {
  auto* n = dynamic_cast<const LEffectParam*>(effect_.get());
  return n ? n->ValueAt(p) : 0;
}

bool EffectEnabledAt(const LEffect& effect, double p) {
  if (auto* s = dynamic_cast<const LEffectSwitchParam*>(&effect)) return s->ValueAt(p) != 0;
  return true;
}
