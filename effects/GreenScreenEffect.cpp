/*
 * Holds the settings of the chroma key effect and turns them into text, a render node and a plain
 * settings record. Seven of them are parameter objects reachable by index through GetParam; mode
 * is a bare integer beside them, so comparing, writing, reading and splitting each handle it
 * separately. WriteParams and ReadParams must agree on the key names, or a saved effect loses
 * values when loaded.
 */
#include "effects/GreenScreenEffect.h"

#include "base/text/Format.h"
#include "base/formats/ParamMap.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"

LGreenScreenEffect::LGreenScreenEffect()
    : LParamSetEffect(kEffectTypeGreenScreen),
      lowerThreshold(kEffectTypeGreenScreen, 0, 20, 0, 254),
      upperThreshold(kEffectTypeGreenScreen, 1, 21, 1, 255),
      smoothing(kEffectTypeGreenScreen, 0, 3, 0, 100),
      red(kEffectTypeGreenScreen, 0, 0, 0, 255),
      green(kEffectTypeGreenScreen, 0, 255, 0, 255),
      blue(kEffectTypeGreenScreen, 0, 0, 0, 255),
      enabled(kEffectTypeGreenScreen) {
  enabled.value = 1;
}

LFrameSourcePtr& LGreenScreenEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                      const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LGreenScreenEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LGreenScreenEffect*>(&other);
  return o && o->typeId == typeId && o->mode == mode && ParamsEqual(other) && smoothing.Equals(o->smoothing);
}

void LGreenScreenEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendParamEntry(out, "bg", lowerThreshold);
  AppendParamEntry(out, "fg", upperThreshold);
  AppendParamEntry(out, "r", red);
  AppendParamEntry(out, "g", green);
  AppendParamEntry(out, "b", blue);
  AppendParamEntry(out, "fe", smoothing);
  AppendParamEntry(out, "enabled", enabled);
  // The number has no parameter object to write it, so its separator and key are spelled out here.
  AppendFormatStringA(out, "&mode=%i", FormatArgs(mode).data());
  out->Terminate();
}

void LGreenScreenEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadParamEntry(map, "bg", &lowerThreshold);
  ReadParamEntry(map, "fg", &upperThreshold);
  ReadParamEntry(map, "r", &red);
  ReadParamEntry(map, "g", &green);
  ReadParamEntry(map, "b", &blue);
  ReadParamEntry(map, "fe", &smoothing);
  ReadParamEntry(map, "enabled", &enabled);
  // Assigned on every read, so a text without a mode does not keep the previous one.
  mode = ReadParamInt32(map.Get("mode", ""), 2);
}

// Hands only mode to the tail; the split position is not used, and a tail of another class is left
// alone.
void LGreenScreenEffect::SplitAt(LEffect* tail, double) {
  if (auto* t = dynamic_cast<LGreenScreenEffect*>(tail)) t->mode = mode;
}

const LEffect* LGreenScreenEffect::GetParam(int32_t index) const {
  return const_cast<LGreenScreenEffect*>(this)->GetParam(index);
}

// These indexes differ from the text order: enabled is 5 and smoothing 6, though smoothing is
// written first. Callers must expect null for an index outside 0 to 6.
LEffect* LGreenScreenEffect::GetParam(int32_t index) {
  switch (index) {
    case 0: return &lowerThreshold;
    case 1: return &upperThreshold;
    case 2: return &red;
    case 3: return &green;
    case 4: return &blue;
    case 5: return &enabled;
    case 6: return &smoothing;
    default: return nullptr;
  }
}

// The initialisers follow the member order of the record, so the two must change together. Colours
// and thresholds lose any fraction, 20.9 becoming 20, while smoothing turns from a percentage into
// a fraction, 3 becoming 0.03.
LGreenScreenKeySettings LGreenScreenEffect::KeySettings() const {
  // Values are clamped on reading, so each fits in 32 bits.
  return {mode,
          static_cast<int32_t>(red.value),
          static_cast<int32_t>(green.value),
          static_cast<int32_t>(blue.value),
          static_cast<int32_t>(lowerThreshold.value),
          static_cast<int32_t>(upperThreshold.value),
          smoothing.value / 100.0};
}
