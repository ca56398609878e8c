/*
 * Declares the fields and defaults of four effects as tables and makes the effects from them.
 * Night Vision and Dots need nothing beyond the generic field effect. Old Film and Noise are
 * classes of their own because their ReadParams first looks for a marker key to tell the short
 * text from the current one.
 */
#include "effects/FilmTextureEffects.h"

#include <iterator>

#include "effects/EffectTypes.h"

namespace {

// The first entry must stay the "enable" switch, since LOldFilmEffect is itself that parameter.
constexpr LFieldSpec kOldFilm[] = {
    {"enable", LFieldKind::kSwitch, 1, 0, 0, 0, kFieldTested},
    {"shake", LFieldKind::kSwitch, 1},
    {"flicker", LFieldKind::kSwitch, 1},
    {"spots", LFieldKind::kSwitch, 1},
    {"lines", LFieldKind::kSwitch, 1},
    {"monochrome", LFieldKind::kSwitch, 1},
};
constexpr LFieldSpec kNoise[] = {
    {"intensity", LFieldKind::kNumber, 25, 0, 0, 100, kFieldTested},
    {"saturation", LFieldKind::kNumber, 0, 0, 0, 100},
    {"coverage", LFieldKind::kNumber, 100, 0, 0, 100},
};
// No field is marked kFieldTested; the class counts as active through kFieldClassAlwaysActive
// instead.
constexpr LFieldSpec kNightVision[] = {
    {"enable", LFieldKind::kSwitch, 1},
    {"vignette", LFieldKind::kSwitch, 1},
};
// The colours' neutral value -1 lies outside their range of 0 to 255, so no colour in range equals
// it.
constexpr LFieldSpec kDots[] = {
    {"shape", LFieldKind::kInt, 1, 0, 0, 0, kFieldSplitCopied},  // 1 square, 2 circle
    {"size", LFieldKind::kNumber, 3, 0, 0.25, 25},
    {"spacing", LFieldKind::kNumber, 50, 0, 0, 200},
    {"red", LFieldKind::kNumber, 0, -1, 0, 255},
    {"green", LFieldKind::kNumber, 0, -1, 0, 255},
    {"blue", LFieldKind::kNumber, 0, -1, 0, 255},
};

// These looks change from frame to frame whatever their keys.
constexpr uint32_t kMoving = kFieldClassAlwaysKeyed | kFieldClassWholeClip;

// Effects hold their spec by reference, so the specs must live as long as the program.
constexpr LFieldClassSpec kOldFilmSpec = FieldClassSpec(kEffectTypeOldFilm, kOldFilm, kMoving);
constexpr LFieldClassSpec kNoiseSpec = FieldClassSpec(kEffectTypeNoise, kNoise, kMoving);
constexpr LFieldClassSpec kNightVisionSpec =
    FieldClassSpec(kEffectTypeNightVision, kNightVision, kMoving | kFieldClassAlwaysActive);
constexpr LFieldClassSpec kDotsSpec = FieldClassSpec(kEffectTypeDots, kDots, kFieldClassAlwaysActive);

}  // namespace

LEffect* MakeFilmTextureEffect(int32_t typeId) {
  switch (typeId) {
    case kEffectTypeOldFilm: return CheckedNew<LOldFilmEffect>();
    case kEffectTypeNoise: return CheckedNew<LNoiseEffect>();
    case kEffectTypeNightVision: return MakeFieldEffect<LEffect>(kNightVisionSpec);
    case kEffectTypeDots: return MakeFieldEffect<LEffect>(kDotsSpec);
    default: return nullptr;
  }
}

LOldFilmEffect::LOldFilmEffect() : LFieldEffect(kOldFilmSpec) {}

void LOldFilmEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  if (!map.Has("enable")) {
    LEffectSwitchParam::ReadParams(text);
    for (const char* key : {"shake", "flicker"})
      if (LEffectSwitchParam* s = Switch(key)) s->value = 1;
    for (const char* key : {"spots", "lines", "monochrome"})
      if (LEffectSwitchParam* s = Switch(key)) s->value = 0;
    return;
  }
  ReadFields(map);
  // Comes after ReadFields so that this default has the last word.
  if (LEffectSwitchParam* s = Switch("monochrome"); s && !map.Has("monochrome")) s->value = 1;
}

LNoiseEffect::LNoiseEffect() : LFieldEffect(kNoiseSpec) {}

// The short form sets neither saturation nor coverage here.
void LNoiseEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  if (!map.Has("saturation")) {
    LEffectParam::ReadParams(text);
    return;
  }
  ReadFields(map);
}
