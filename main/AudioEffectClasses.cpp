/*
 * Adapts plain settings records to the clip effect interface through one template, and registers a
 * maker for each record type. The template supplies the type id, cloning and the type check in
 * comparisons, while the record handles its own parameter text and builds the audio node.
 */
#include "main/AudioEffectClasses.h"

#include "audio/effects/EqualizerText.h"
#include "audio/effects/SurroundSound.h"
#include "audio/plugins/VstClipRecord.h"
#include "audio/spectral/FirEqualizerStream.h"
#include "audio/effects/BuiltInEffects.h"
#include "base/containers/CheckedAlloc.h"
#include "effects/EffectClassTable.h"
#include "project/Effect.h"

namespace {

// The common answers of these classes: no parameters, keyed, active.
template <typename Record>
class LRecordClipEffect final : public LEffect {
 public:
  explicit LRecordClipEffect(int32_t typeId) : LEffect(typeId) {}
  LRecordClipEffect(const LRecordClipEffect& other) = default;
  LEffect* Clone() const override { return CheckedNew<LRecordClipEffect>(*this); }
  bool Equals(const LEffect& other) const override {
    // The cast gives null for an effect built on another record type, so such a pair compares
    // unequal before any record is read.
    auto* o = dynamic_cast<const LRecordClipEffect*>(&other);
    return o && o->typeId == typeId && record.Equals(o->record);
  }
  bool HasKeyframes() const override { return true; }
  void SplitKeyframes(LEffect*, double) override {}
  void WriteParams(LStringA* out) const override { record.Write(out); }
  void ReadParams(const char* text) override { record.Read(text); }
  // The two time arguments are ignored, so the node depends on the record and the upstream source
  // alone. The returned reference is the caller's own out.
  LAudioSourceRef& CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t,
                                   int64_t) const override {
    record.BuildNode(&out, upstream);
    return out;
  }

  Record record;
};

LEffect* MakeEqualizer(int32_t typeId) { return CheckedNew<LRecordClipEffect<LEqualizerSettings>>(typeId); }
LEffect* MakeSurround(int32_t typeId) { return CheckedNew<LRecordClipEffect<LSurroundSettings>>(typeId); }
LEffect* MakeVst(int32_t typeId) { return CheckedNew<LRecordClipEffect<LVstClipRecord>>(typeId); }

}  // namespace

void RegisterAudioEffectClasses() {
  SetEqualizerStreamFactory(&MakeFirEqualizerStream);
  RegisterEffectClass(1010, 1010, &MakeEqualizer);
  RegisterEffectClass(1013, 1013, &MakeSurround);
  RegisterEffectClass(1028, 1028, &MakeVst);
}
