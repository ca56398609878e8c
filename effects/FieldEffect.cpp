/*
 * Drives effect classes from a table: a spec lists the fields, and this template makes, copies,
 * compares, stores and animates them. Plain fields live in ints and parameters in fieldParams,
 * both by field index; paramFields maps the public parameter order onto those indexes. Where Self
 * is itself a parameter, field 0 is the effect, its slot points at this, and calls for it go to
 * Self's version by qualified name. The constructors run MakeParams, on which the other methods
 * rely.
 */
#include "effects/FieldEffect.h"

#include <cstring>

#include "base/text/Format.h"
#include "effects/EffectNodes.h"
#include "effects/ParamSetEffect.h"
#include "effects/ParamText.h"

namespace {

bool IsParamKind(LFieldKind kind) { return kind == LFieldKind::kNumber || kind == LFieldKind::kSwitch; }

// A switch starts on, so its state is set from the spec, where a nonzero value means on. Null
// means the allocation failed, and the slot then stays empty.
LEffect* NewParam(int32_t typeId, const LFieldSpec& f) {
  if (f.kind == LFieldKind::kNumber) return CheckedNew<LEffectParam>(typeId, f.neutral, f.value, f.minimum, f.maximum);
  auto* s = CheckedNew<LEffectSwitchParam>(typeId);
  if (s) s->value = f.value != 0 ? 1 : 0;
  return s;
}

}  // namespace

// Linear search in which the first match wins. The result points into specs, so it is valid only
// as long as that array.
const LFieldClassSpec* FindFieldClassSpec(const LFieldClassSpec* specs, int32_t count, int32_t typeId) {
  for (int32_t i = 0; i < count; ++i)
    if (specs[i].typeId == typeId) return &specs[i];
  return nullptr;
}

template <>
LFieldEffect<LEffect>::LFieldEffect(const LFieldClassSpec& s) : LEffect(s.typeId), spec(s) {
  MakeParams(true);
}

// The base is set up from field 0, so a spec for this form needs at least one field, and the first
// must be the effect's own number.
template <>
LFieldEffect<LEffectParam>::LFieldEffect(const LFieldClassSpec& s)
    : LEffectParam(s.typeId, s.fields[0].neutral, s.fields[0].value, s.fields[0].minimum, s.fields[0].maximum),
      spec(s) {
  MakeParams(true);
}

template <>
LFieldEffect<LEffectSwitchParam>::LFieldEffect(const LFieldClassSpec& s) : LEffectSwitchParam(s.typeId), spec(s) {
  value = s.fields[0].value != 0 ? 1 : 0;
  MakeParams(true);
}

// Makes the parameters not yet there; plain fields take their initial values
// when initFields.
template <typename Self>
void LFieldEffect<Self>::MakeParams(bool initFields) {
  for (int32_t i = 0; i < spec.count && i < kMaxEffectFields; ++i) {
    const LFieldSpec& f = spec.fields[i];
    if (!IsParamKind(f.kind)) {
      if (initFields) ints[i] = static_cast<int32_t>(f.value);
      continue;
    }
    // A filled slot is left as it is, which lets the copy constructor clone first and have only
    // the gaps filled here. The self slot is set regardless, since it must point at this object.
    if (kHasSelf && i == 0)
      fieldParams[i] = this;
    else if (!fieldParams[i])
      fieldParams[i] = NewParam(spec.typeId, f);
  }
  paramCount = 0;
  // paramOrder holds field indexes. A parameter field left out of it is still made, stored and
  // compared, but GetParam and the keyframe walks built on it do not reach it. Without paramOrder
  // the fields are taken in turn: kinds int, number, switch give paramFields {1, 2} and a count of
  // 2.
  if (spec.paramOrder) {
    for (int32_t n = 0; n < spec.paramOrderCount && n < kMaxEffectFields; ++n) paramFields[paramCount++] = spec.paramOrder[n];
    return;
  }
  for (int32_t i = 0; i < spec.count && i < kMaxEffectFields; ++i)
    if (IsParamKind(spec.fields[i].kind)) paramFields[paramCount++] = i;
}

template <typename Self>
LFieldEffect<Self>::LFieldEffect(const LFieldEffect& other) : Self(other), spec(other.spec) {
  for (int32_t i = 0; i < spec.count && i < kMaxEffectFields; ++i) {
    ints[i] = other.ints[i];
    // Field 0 of a self effect is not cloned, because Self(other) has already copied that part;
    // MakeParams below points the slot at this object.
    if (other.fieldParams[i] && other.fieldParams[i] != &other) fieldParams[i] = other.fieldParams[i]->Clone();
  }
  MakeParams(false);  // the self field, and any parameter the copy could not allocate, afresh
}

template <typename Self>
LFieldEffect<Self>::~LFieldEffect() {
  // The self slot holds this, which is already being destroyed; deleting it would destroy the
  // object twice.
  for (LEffect* p : fieldParams)
    if (p != this) delete p;
}

template <typename Self>
const LEffect* LFieldEffect<Self>::GetParam(int32_t index) const {
  // index counts in parameter order, not field order. An empty slot gives null just as an index
  // out of range does.
  return index >= 0 && index < paramCount ? fieldParams[paramFields[index]] : nullptr;
}

template <typename Self>
LEffect* LFieldEffect<Self>::GetParam(int32_t index) {
  return index >= 0 && index < paramCount ? fieldParams[paramFields[index]] : nullptr;
}

template <typename Self>
int32_t LFieldEffect<Self>::FieldIndex(const char* key, LFieldKind kind) const {
  for (int32_t i = 0; i < spec.count; ++i)
    if (spec.fields[i].kind == kind && strcmp(spec.fields[i].key, key) == 0) return i;
  return -1;
}

template <typename Self>
LEffectParam* LFieldEffect<Self>::Number(const char* key) {
  int32_t i = FieldIndex(key, LFieldKind::kNumber);
  return i < 0 ? nullptr : dynamic_cast<LEffectParam*>(fieldParams[i]);
}

template <typename Self>
const LEffectParam* LFieldEffect<Self>::Number(const char* key) const {
  return const_cast<LFieldEffect*>(this)->Number(key);
}

template <typename Self>
LEffectSwitchParam* LFieldEffect<Self>::Switch(const char* key) {
  int32_t i = FieldIndex(key, LFieldKind::kSwitch);
  return i < 0 ? nullptr : dynamic_cast<LEffectSwitchParam*>(fieldParams[i]);
}

template <typename Self>
const LEffectSwitchParam* LFieldEffect<Self>::Switch(const char* key) const {
  return const_cast<LFieldEffect*>(this)->Switch(key);
}

template <typename Self>
int32_t* LFieldEffect<Self>::Int(const char* key) {
  // Both plain kinds share ints, so the key is tried as an integer first and then as a flag.
  int32_t i = FieldIndex(key, LFieldKind::kInt);
  if (i < 0) i = FieldIndex(key, LFieldKind::kFlag);
  return i < 0 ? nullptr : &ints[i];
}

template <typename Self>
int32_t LFieldEffect<Self>::Int(const char* key, int32_t missing) const {
  const int32_t* v = const_cast<LFieldEffect*>(this)->Int(key);
  return v ? *v : missing;
}

template <typename Self>
LFrameSourcePtr& LFieldEffect<Self>::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                      const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

template <typename Self>
bool LFieldEffect<Self>::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LFieldEffect*>(&other);
  // Specs are compared by address: two effects match only when built from the same spec object,
  // which also makes field index i mean the same on both sides.
  if (!o || o->typeId != this->typeId || &o->spec != &spec) return false;
  for (int32_t i = 0; i < spec.count; ++i) {
    const LFieldSpec& f = spec.fields[i];
    if (!IsParamKind(f.kind)) {
      if (!(f.traits & kFieldUncompared) && ints[i] != o->ints[i]) return false;
      continue;
    }
    const LEffect* a = fieldParams[i];
    const LEffect* b = o->fieldParams[i];
    if (!a || !b) {
      if (a || b) return false;
    } else if (a == this) {
      // The qualified call compares only the base part; a->Equals would dispatch back to this
      // method without end.
      if constexpr (kHasSelf)
        if (!Self::Equals(other)) return false;
    } else if (!a->Equals(*b)) {
      return false;
    }
  }
  return true;
}

template <typename Self>
bool LFieldEffect<Self>::IsActive() const {
  if (spec.traits & kFieldClassAlwaysActive) return true;
  for (int32_t i = 0; i < spec.count; ++i) {
    if (!(spec.fields[i].traits & kFieldTested) || !fieldParams[i]) continue;
    if (fieldParams[i] == this ? Self::IsActive() : fieldParams[i]->IsActive()) return true;
  }
  return false;
}

template <typename Self>
bool LFieldEffect<Self>::HasKeyframes() const {
  if (spec.traits & kFieldClassAlwaysKeyed) return true;
  for (int32_t i = 0; i < paramCount; ++i) {
    const LEffect* p = GetParam(i);
    if (p && (p == this ? Self::HasKeyframes() : p->HasKeyframes())) return true;
  }
  return false;
}

// Every parameter in order, the effect's own part through Self's operation;
// stops when op reports true.
template <typename Self>
template <typename Op>
bool LFieldEffect<Self>::ForEachParam(Op op) {
  // op returns true to stop. Callers whose operation returns nothing use the comma form to yield
  // false, so the walk goes on to the last parameter.
  for (int32_t i = 0; i < paramCount; ++i) {
    LEffect* p = GetParam(i);
    if (p && op(p, p == this)) return true;
  }
  return false;
}

template <typename Self>
void LFieldEffect<Self>::ClearKeyframes() {
  ForEachParam([this](LEffect* p, bool self) {
    if (!self) return p->ClearKeyframes(), false;
    if constexpr (kHasSelf) Self::ClearKeyframes();
    return false;
  });
}

template <typename Self>
bool LFieldEffect<Self>::RemoveKeyframe(const void* key) {
  // With kFieldClassSelfKeysOnly just the effect's own keys are searched. Otherwise the walk ends
  // at the first parameter that reports true.
  if constexpr (kHasSelf)
    if (spec.traits & kFieldClassSelfKeysOnly) return Self::RemoveKeyframe(key);
  return ForEachParam([this, key](LEffect* p, bool self) {
    if (!self) return p->RemoveKeyframe(key);
    if constexpr (kHasSelf) return Self::RemoveKeyframe(key);
    return false;
  });
}

template <typename Self>
bool LFieldEffect<Self>::MoveKeyframe(const void* key, double position) {
  if constexpr (kHasSelf)
    if (spec.traits & kFieldClassSelfKeysOnly) return Self::MoveKeyframe(key, position);
  return ForEachParam([this, key, position](LEffect* p, bool self) {
    if (!self) return p->MoveKeyframe(key, position);
    if constexpr (kHasSelf) return Self::MoveKeyframe(key, position);
    return false;
  });
}

// Only one branch runs: Self's reversal already covers the other parameters, so walking them here
// as well would mirror them twice and undo the change.
template <typename Self>
void LFieldEffect<Self>::ReverseKeyframes() {
  // The self parameter's own reversal reaches the other parameters first.
  if constexpr (kHasSelf)
    Self::ReverseKeyframes();
  else
    ForEachParam([](LEffect* p, bool) { return p->ReverseKeyframes(), false; });
}

template <typename Self>
void LFieldEffect<Self>::TrimKeyframes(double position, bool keepBefore) {
  ForEachParam([=, this](LEffect* p, bool self) {
    if (!self) return p->TrimKeyframes(position, keepBefore), false;
    if constexpr (kHasSelf) Self::TrimKeyframes(position, keepBefore);
    return false;
  });
}

template <typename Self>
void LFieldEffect<Self>::ShiftKeyframes(double delta) {
  ForEachParam([=, this](LEffect* p, bool self) {
    if (!self) return p->ShiftKeyframes(delta), false;
    if constexpr (kHasSelf) Self::ShiftKeyframes(delta);
    return false;
  });
}

template <typename Self>
void LFieldEffect<Self>::ScaleKeyframes(double factor) {
  ForEachParam([=, this](LEffect* p, bool self) {
    if (!self) return p->ScaleKeyframes(factor), false;
    if constexpr (kHasSelf) Self::ScaleKeyframes(factor);
    return false;
  });
}

template <typename Self>
bool LFieldEffect<Self>::GetKeyTimeRange(double* first, double* last) const {
  if (spec.traits & kFieldClassWholeClip) {
    *first = 0.0;
    *last = 1.0;
    return true;
  }
  if constexpr (kHasSelf)
    if (spec.traits & kFieldClassSelfKeysOnly) return Self::GetKeyTimeRange(first, last);
  // The result spans the parameters that have keys and are active: 0.2 to 0.5 and 0.4 to 0.9 give
  // 0.2 to 0.9. Testing found first keeps the caller's unset values from being read.
  bool found = false;
  for (int32_t i = 0; i < paramCount; ++i) {
    const LEffect* p = GetParam(i);
    if (!p) continue;
    bool self = p == this;
    if (!(self ? Self::HasKeyframes() : p->HasKeyframes()) || !(self ? Self::IsActive() : p->IsActive())) continue;
    double a = 0.0, b = 0.0;
    if (!(self ? Self::GetKeyTimeRange(&a, &b) : p->GetKeyTimeRange(&a, &b))) continue;
    if (!found || a < *first) *first = a;
    if (!found || b > *last) *last = b;
    found = true;
  }
  return found;
}

// Carries settings over without cutting them, so the position is unused. A tail of another spec is
// left alone, since its field indexes would not line up.
template <typename Self>
void LFieldEffect<Self>::SplitAt(LEffect* tail, double) {
  auto* t = dynamic_cast<LFieldEffect*>(tail);
  if (!t || &t->spec != &spec) return;
  for (int32_t i = 0; i < spec.count; ++i) {
    const LFieldSpec& f = spec.fields[i];
    if (!IsParamKind(f.kind) && (f.traits & kFieldSplitCopied)) t->ints[i] = ints[i];
    if (f.kind != LFieldKind::kSwitch || !(spec.traits & kFieldClassSplitSwitches)) continue;
    auto* from = dynamic_cast<LEffectSwitchParam*>(fieldParams[i]);
    auto* to = dynamic_cast<LEffectSwitchParam*>(t->fieldParams[i]);
    if (!from || !to || static_cast<const LEffect*>(from) == this) continue;
    to->value = from->value;
    to->userData = from->userData;
    FreeList(to->keys);
    CopyNodeList(&to->keys, from->keys);
  }
}

template <typename Self>
void LFieldEffect<Self>::AdjustOutputSize(int32_t* width, int32_t* height) const {
  if (!(spec.traits & kFieldClassNoOwnSize)) return;
  *width = 0;
  *height = 0;
}

template <typename Self>
void LFieldEffect<Self>::WriteParams(LStringA* out) const {
  out->Clear();
  for (int32_t i = 0; i < spec.count; ++i) {
    const LFieldSpec& f = spec.fields[i];
    if (f.traits & kFieldUnwritten) continue;
    if (!IsParamKind(f.kind)) {
      // The separator depends on the text so far, not on i, so skipped fields leave no stray one:
      // plain fields a and b holding 3 and 4 give a=3&b=4.
      AppendFormatStringA(out, out->length ? "&%s=%i" : "%s=%i", FormatArgs(f.key, ints[i]).data());
      continue;
    }
    const LEffect* p = fieldParams[i];
    if (p == this) {
      LStringA own;
      // Written to a separate string because the base's text becomes the value of one entry. The
      // call is qualified, as a virtual one would re-enter this method.
      Self::WriteParams(&own);
      AppendFormatStringA(out, out->length ? "&%s=%U" : "%s=%U", FormatArgs(f.key, own.c_str()).data());
    } else if (p) {
      AppendParamEntry(out, f.key, *p);
    }
  }
  out->Terminate();
}

template <typename Self>
void LFieldEffect<Self>::ReadFields(const LParamMap& map) {
  for (int32_t i = 0; i < spec.count; ++i) {
    const LFieldSpec& f = spec.fields[i];
    if (f.traits & kFieldUnwritten) continue;
    const char* text = map.Get(f.key, "");
    // What a plain field takes when its key is absent: the spec's initial value under
    // kMissingIsInitial, otherwise f.missing itself.
    int32_t missing = f.missing == LFieldSpec::kMissingIsInitial ? static_cast<int32_t>(f.value) : f.missing;
    switch (f.kind) {
      case LFieldKind::kInt:
        ints[i] = ReadParamInt32(text, missing);
        break;
      case LFieldKind::kFlag:
        // Only the first character counts: a leading 1 gives 1, other text 0, and empty text the
        // missing value.
        ints[i] = *text ? (*text == '1' ? 1 : 0) : missing;
        break;
      default:
        if (fieldParams[i] == this)
          Self::ReadParams(text);
        else if (fieldParams[i])
          fieldParams[i]->ReadParams(text);
    }
  }
}

template <typename Self>
void LFieldEffect<Self>::ReadParams(const char* text) {
  LParamMap map;
  // Null is read as empty text, which does not leave the effect unchanged: plain fields that are
  // stored go to their missing values.
  map.Parse(text ? text : "");
  ReadFields(map);
}

// The template bodies are in this source file, so other files can link only against the forms
// instantiated here. A further Self type needs a line here and a spec constructor of its own.
template class LFieldEffect<LEffect>;
template class LFieldEffect<LEffectParam>;
template class LFieldEffect<LEffectSwitchParam>;
