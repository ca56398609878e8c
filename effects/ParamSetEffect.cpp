/*
 * Answers for several parameters as one, through GetParam and GetParamCount, and moves a
 * parameter's own text in and out of a larger keyed text by encoding it as a single value.
 */
#include "effects/ParamSetEffect.h"

#include "base/text/Format.h"

bool LParamSetEffect::HasKeyframes() const {
  for (int32_t i = 0; i < GetParamCount(); ++i)
    if (const LEffect* p = GetParam(i); p && p->HasKeyframes()) return true;
  return false;
}

bool LParamSetEffect::ParamsEqual(const LEffect& other) const {
  if (other.GetParamCount() != GetParamCount()) return false;
  for (int32_t i = 0; i < GetParamCount(); ++i) {
    const LEffect* a = GetParam(i);
    const LEffect* b = other.GetParam(i);
    // Two null slots at the same index match; a null against a parameter does not.
    if (!a || !b) {
      if (a != b) return false;
      continue;
    }
    if (!a->Equals(*b)) return false;
  }
  return true;
}

void AppendParamEntry(LStringA* out, const char* key, const LEffect& param) {
  LStringA text;
  param.WriteParams(&text);
  // Encoding turns the inner "&" and "=" into data, so nested entries can't split the outer text.
  AppendFormatStringA(out, out->length ? "&%s=%U" : "%s=%U", FormatArgs(key, text.c_str()).data());
  out->Terminate();
}

void ReadParamEntry(const LParamMap& map, const char* key, LEffect* param) {
  param->ReadParams(map.Get(key, ""));
}
