// The render node of every particle effect: its own copy of the effect and
// the kind's system; each frame is rebuilt from its time alone.
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "effects/EffectFilter.h"
#include "effects/particles/ParticleEffects.h"
#include "effects/particles/ParticleKinds.h"
#include "effects/particles/ParticleSprites.h"

namespace {

// The casts are unchecked, so typeId must agree with the object's real class. An id outside the
// eight gives null, which ReadFrame takes as nothing to draw.
std::unique_ptr<LParticleSystem> MakeSystem(const LEffect& e, const LImageFormat& f, int64_t ms) {
  switch (e.typeId) {
    case 82: return MakeBalloonsSystem(static_cast<const LBalloonsEffect&>(e), f, ms);
    case 83: return MakeSnowflakesSystem(static_cast<const LSnowflakesEffect&>(e), f, ms);
    case 84: return MakeSnowSystem(static_cast<const LSnowEffect&>(e), f, ms);
    case 92: return MakePixieDustSystem(static_cast<const LPixieDustEffect&>(e), f, ms);
    case 93: return MakeFireworksSystem(static_cast<const LFireworksEffect&>(e), f, ms);
    case 98: return MakePetalsSystem(static_cast<const LPetalsEffect&>(e), f, ms);
    case 114: return MakeStarsSystem(static_cast<const LStarsEffect&>(e), f, ms);
    case 115: return MakeFireSystem(static_cast<const LFireEffect&>(e), f, ms);
    default: return nullptr;
  }
}

class LParticleFilter final : public LEffectFilter {
 public:
  LParticleFilter(const LFrameSourcePtr& upstream, const LParticleEffect& effect)
      : LEffectFilter(upstream), effect_(static_cast<LParticleEffect*>(CloneEffect(effect))) {
    if (!effect_ || IsNull()) return;
    if (format.image.width > 0 && format.image.height > 0)
      system_ = MakeSystem(*effect_, format.image, this->upstream->length);
  }

  // The upstream frame is fetched first, so an inactive effect, or one that has no system, still
  // returns true and passes the picture on unchanged.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    if (!effect_ || !effect_->IsActive()) return true;
    // The frame may arrive at another size than the node was built for (or
    // the upstream may not have known its size).
    if (!system_ || frame.buffer.width != system_->width || frame.buffer.height != system_->height) {
      // Sprites are sized from the system's width, so another frame size needs a new system. It is
      // then kept, and following frames of the same size reuse it.
      system_ = MakeSystem(*effect_, frame.buffer.Format(), upstream->length);
      if (!system_) return true;
    }
    const bool simulated = system_->Simulate(frame.time);
    // For Snowflakes and Snow an unfinished simulation fails the whole frame. The other kinds go
    // on and draw whatever particles the list holds.
    if (!simulated && (effect_->typeId == 83 || effect_->typeId == 84)) return false;
    if (!frame.buffer.EnsureCpuMemory()) return false;
    DrawParticles(frame.buffer, *system_, frame.time);
    return true;
  }

 private:
  // Declared before system_ and so destroyed after it: a system holds its effect by reference, not
  // as a copy.
  std::unique_ptr<LParticleEffect> effect_;
  std::unique_ptr<LParticleSystem> system_;
};

}  // namespace

// Expects Simulate to have run for the same time, since the list in the system is what gets
// painted. Balloons, Snow, Snowflakes, Petals, Stars and Pixie Dust share the default branch.
void DrawParticles(LImageBuffer& frame, LParticleSystem& system, int64_t time) {
  switch (system.effect.typeId) {
    case 93: DrawFireworks(frame, system, time); break;
    case 115: DrawFireParticles(frame, system, time); break;
    default: DrawParticleSprites(frame, system, time); break;
  }
}

LFrameSourcePtr& LParticleKindEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                       const LImageFormat&) const {
  LParticleFilter* node = CheckedNew<LParticleFilter>(upstream, *this);
  // Without a node the base class builds the result instead, from an empty format.
  if (!node) return LEffect::CreateRenderNode(out, upstream, LImageFormat());
  out.Attach(node);
  return out;
}
