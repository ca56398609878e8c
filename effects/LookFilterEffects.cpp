/*
 * Implements four effects in three ways. Old Photo is a plain field table, Glitch is a field table
 * with its own rules for being active and keyed, and the other two are classes built around a
 * keyed strength. Those two let the strength read and write its keys in the same flat text and add
 * their own keys behind it. MakeLookFilterEffect picks the form for a type id.
 */
#include "effects/LookFilterEffects.h"

#include "base/formats/ParamMap.h"
#include "base/text/Format.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"

namespace {

constexpr int32_t kMaxLutPath = 259;

// No row is marked as tested, because LGlitchEffect::IsActive decides from combinations of fields.
constexpr LFieldSpec kGlitch[] = {
    {"cs", LFieldKind::kNumber, 0.1, 0, -1, 1},  {"ocaf", LFieldKind::kNumber, 0.1, 0, 0, 1},
    {"ocf", LFieldKind::kNumber, 0.3, 0, 0, 1},  {"ocs", LFieldKind::kNumber, 0.4, 0, 0, 1},
    {"ocm", LFieldKind::kNumber, 0.2, 0, 0, 1},
};
// Row numbers in kGlitch that are exposed as parameters; 0 is "cs". Reordering the rows changes
// what is exposed.
constexpr int8_t kGlitchParams[] = {0};
// The 5 and the 1 are the lengths of the two arrays and must be changed along with them.
constexpr LFieldClassSpec kGlitchSpec = {kEffectTypeGlitch, kGlitch, 5, 0, kGlitchParams, 1};

// The vignette size has a neutral value outside its range and is not asked
// whether the effect is active.
constexpr LFieldSpec kOldPhoto[] = {
    {"gstr", LFieldKind::kNumber, 0.5, 0, 0, 1, kFieldTested},   {"vsize", LFieldKind::kNumber, 25, -1, 0, 50},
    {"vstr", LFieldKind::kNumber, 100, 0, 0, 150, kFieldTested}, {"sstr", LFieldKind::kNumber, 0.75, 0, 0, 1, kFieldTested},
    {"dstr", LFieldKind::kNumber, 0.3, 0, 0, 1, kFieldTested},   {"bstr", LFieldKind::kNumber, 0.02, 0, 0, 1, kFieldTested},
    {"gf", LFieldKind::kInt, 0, 0, 0, 0, kFieldSplitCopied, 0},
};
// Exposes the six numbers and leaves out row 6, the integer "gf".
constexpr int8_t kOldPhotoParams[] = {0, 1, 2, 3, 4, 5};
// The 7 and the 6 must follow the lengths of kOldPhoto and kOldPhotoParams.
constexpr LFieldClassSpec kOldPhotoSpec = {kEffectTypeOldPhoto, kOldPhoto, 7, 0, kOldPhotoParams, 6};

}  // namespace

LColorLookupTableEffect::LColorLookupTableEffect()
    : LEffect(kEffectTypeColorLookupTable), strength(0, 0, 1, 0, 1) {}

LFrameSourcePtr& LColorLookupTableEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                           const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LColorLookupTableEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LColorLookupTableEffect*>(&other);
  return o && o->typeId == typeId && o->etime == etime && o->path.Equals(path) && strength.Equals(o->strength);
}

// An empty path makes the effect inactive whatever the strength, and so does a strength at its
// neutral value.
bool LColorLookupTableEffect::IsActive() const { return !path.IsEmpty() && strength.IsActive(); }

// The strength writes first and the other keys are appended, so their leading "&" joins the two
// parts.
void LColorLookupTableEffect::WriteParams(LStringA* out) const {
  strength.WriteParams(out);
  LStringA utf8;
  utf8.AssignWide(path.c_str(), path.length);
  AppendFormatStringA(out, "&path=%U&etime=%i", FormatArgs(utf8.c_str(), static_cast<int32_t>(etime)).data());
  out->Terminate();
}

// The strength and the map both get the full text and pick out their own keys. A missing path
// becomes empty, which leaves the effect inactive.
void LColorLookupTableEffect::ReadParams(const char* text) {
  strength.ReadParams(text);
  LParamMap map;
  map.Parse(text ? text : "");
  LStringW wide;
  wide.SetUtf8(map.Get("path", ""));
  // Cuts a longer path to its first 259 characters.
  path.AssignMid(wide.c_str(), wide.length, 0, kMaxLutPath);
  etime = ReadParamInt32(map.Get("etime", ""), 0);
}

const LEffect* LColorLookupTableEffect::GetParam(int32_t index) const {
  if (index == 0) return this;
  return index == 1 ? &strength : nullptr;
}

LEffect* LColorLookupTableEffect::GetParam(int32_t index) {
  if (index == 0) return this;
  return index == 1 ? &strength : nullptr;
}

LGlitchEffect::LGlitchEffect() : LFieldEffect<LEffect>(kGlitchSpec) {}

bool LGlitchEffect::IsActive() const {
  // A key without a number field counts as not active.
  auto on = [this](const char* key) {
    const LEffectParam* p = Number(key);
    return p && p->IsActive();
  };
  // With "cs" at 0, the values 0.3, 0.4 and 0.2 for the other three make the effect active;
  // setting one of them to 0 turns it off. "ocaf" has no influence.
  return on("cs") || (on("ocf") && on("ocs") && on("ocm"));
}

// An active "ocaf" counts as keyframes even when no key exists, since the picture then changes
// over time. Keys on "ocf", "ocs" and "ocm" are not asked.
bool LGlitchEffect::HasKeyframes() const {
  const LEffectParam* cs = Number("cs");
  const LEffectParam* rate = Number("ocaf");
  return (cs && cs->HasKeyframes()) || (rate && rate->IsActive());
}

// While "ocaf" is active the range is the full 0 to 1, whatever keys exist; otherwise the base
// class finds it.
bool LGlitchEffect::GetKeyTimeRange(double* first, double* last) const {
  const LEffectParam* rate = Number("ocaf");
  if (rate && rate->IsActive()) {
    *first = 0;
    *last = 1;
    return true;
  }
  return LFieldEffect<LEffect>::GetKeyTimeRange(first, last);
}

// The effect is itself the strength parameter, so its type id goes to LEffectParam, with neutral
// value 0, start 0.75 and range 0 to 1.
LDustScratchesEffect::LDustScratchesEffect() : LEffectParam(kEffectTypeDustScratches, 0, 0.75, 0, 1) {}

LFrameSourcePtr& LDustScratchesEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                        const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LDustScratchesEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LDustScratchesEffect*>(&other);
  return o && o->typeId == typeId && o->gtype == gtype && LEffectParam::Equals(other);
}

void LDustScratchesEffect::WriteParams(LStringA* out) const {
  LEffectParam::WriteParams(out);
  AppendFormatStringA(out, "&gtype=%i", FormatArgs(gtype).data());
  out->Terminate();
}

// The base class reads the strength from the same text. A missing "gtype" gives 0, so a value from
// an earlier read does not stay.
void LDustScratchesEffect::ReadParams(const char* text) {
  LEffectParam::ReadParams(text);
  LParamMap map;
  map.Parse(text ? text : "");
  gtype = ReadParamInt32(map.Get("gtype", ""), 0);
}

LEffect* MakeLookFilterEffect(int32_t typeId) {
  if (typeId == kEffectTypeDustScratches) return CheckedNew<LDustScratchesEffect>();
  if (typeId == kEffectTypeOldPhoto) return MakeFieldEffect<LEffect>(kOldPhotoSpec);
  if (typeId == kEffectTypeColorLookupTable) return CheckedNew<LColorLookupTableEffect>();
  if (typeId == kEffectTypeGlitch) return CheckedNew<LGlitchEffect>();
  return nullptr;
}
