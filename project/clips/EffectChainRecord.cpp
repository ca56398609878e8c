// The chain record: writing and reading the parameter string of a chain.
#include <algorithm>
#include <cmath>

#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "project/EffectFactory.h"
#include "project/RecordValues.h"
#include "project/clips/EffectChain.h"

namespace {

// Six decimals, "." and a leading "-"; the general form when the exact
// writer declines.
void SixDecimals(char* text, double value) {
  if (!DoubleToFixedA(text, value, 6)) DoubleToTextA(text, value);
}

// Gains are kept in thousandths of a decibel.
int32_t GainThousandths(float gain) {
  // A gain of -6.5 dB becomes -6500; digits beyond the thousandth are cut off by the cast, not
  // rounded.
  float product = gain * 1000.0f;
  // Written as a negated comparison so that NaN lands here too and becomes 0. Values outside the
  // int32 range are clamped, because casting them would be undefined behaviour.
  if (!(product > -2147483648.0f)) return product != product ? 0 : INT32_MIN;
  if (product >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(product);
}

bool IsAcceptedEffectType(int32_t type) {
  return type <= 126 || type == 400 || (type >= 500 && type <= 1028);
}

// A Crop effect whose parameters have "zoom" switched on was a Zoom effect.
bool IsCropActingAsZoom(const char* data) {
  // The effect's data is a parameter string of its own, nested in the chain record, so it needs a
  // separate parse.
  LParamMap params;
  params.Parse(data);
  const char* zoom = params.Get("zoom", nullptr);
  return zoom && zoom[0] == '1';
}

}  // namespace

void LEffectChain::WriteRecord(LStringA* out, bool activeOnly) const {
  out->Clear();
  // One test serves both the count and the writing loop, so "size" agrees with the number of items
  // written. Type 0 is left out because ParseRecord skips it as an absent entry.
  auto written = [activeOnly](const LEffect* e) { return e->typeId != 0 && (!activeOnly || e->IsActive()); };
  uint64_t count = 0;
  for (const LEffect* e = effects; e; e = e->next)
    if (written(e)) ++count;
  AppendFormatStringA(out, "size=%Iu", FormatArgs(count).data());

  uint64_t k = 0;
  for (const LEffect* e = effects; e; e = e->next) {
    if (!written(e)) continue;
    char preset[kMaxPath];
    WideToUtf8MaxPath(preset, e->presetName);
    LStringA data;
    e->WriteParams(&data);
    data.Terminate();
    AppendFormatStringA(out, "&type%Iu=%d&preset%Iu=%U&data%Iu=%U",
                        FormatArgs(k, e->typeId, k, preset, k, data).data());
    // Numbers the effects written, not their places in the list. When the first of three is left
    // out, the others become type0 and type1 under size=2, and the reader finds them without a
    // gap.
    ++k;
  }

  if (fadePoints) {
    uint64_t m = 0;
    for (const LFadePoint* p = fadePoints; p; p = p->next) ++m;
    AppendFormatStringA(out, "&fadepoints=%Iu", FormatArgs(m).data());
    int32_t j = 0;
    for (const LFadePoint* p = fadePoints; p; p = p->next, ++j) {
      char volume[kMaxPath];
      // The volume is narrowed to float before it is written, and ParseRecord narrows it in the
      // same way after reading.
      SixDecimals(volume, static_cast<double>(static_cast<float>(p->volume)));
      AppendFormatStringA(out, "&pos%d=%lld&volume%d=%s&fadetype%d=%d",
                          FormatArgs(j, p->position, j, volume, j, p->fadeType).data());
    }
  }
  // From here on a key is written only when its value differs from the default, and ParseRecord
  // restores the default for a missing key. A chain with no effects, no fade points and default
  // settings is just "size=0".
  if (!IsNormalSpeed(speed)) {
    char text[kMaxPath];
    SixDecimals(text, speed);
    AppendFormatStringA(out, "&speedchangef=%s", FormatArgs(text).data());
  }
  if (audioPitchChange) out->AppendText("&audiopitchchange=1");
  if (leftGain != 0.0f) AppendFormatStringA(out, "&voll=%i", FormatArgs(GainThousandths(leftGain)).data());
  if (rightGain != 0.0f) AppendFormatStringA(out, "&volr=%i", FormatArgs(GainThousandths(rightGain)).data());
  if (mute) out->AppendText("&mute=1");
  out->Terminate();
}

void LEffectChain::ParseRecord(const char* text, bool* unsupportedEffect) {
  LParamMap map;
  // Null text counts as an empty record: no effects are added, the fade points are freed and the
  // scalar fields return to their defaults.
  map.Parse(text ? text : "");
  ParseRecord(map, unsupportedEffect);
}

void LEffectChain::ParseRecord(const LParamMap& map, bool* unsupportedEffect) {
  if (unsupportedEffect) *unsupportedEffect = false;
  // A damaged count must not drive a long loop: every item needs a key.
  const int64_t pairs = RecordPairCount(map);

  // With 12 pairs in the record, a size of 1000000 gives at most 12 rounds, and a negative size
  // gives none.
  const int64_t effectCount = std::min<int64_t>(RecordInt32(map, "size", 0), pairs);
  for (int64_t k = 0; k < effectCount; ++k) {
    int32_t type = RecordInt32(map, LIndexedKey("type%d", k), 0);
    // A missing type key also reads as 0; it skips this index only, and later ones are still read.
    if (type == 0) continue;
    if (!IsAcceptedEffectType(type)) {
      if (unsupportedEffect) *unsupportedEffect = true;
      continue;
    }
    const char* data = map.Get(LIndexedKey("data%d", k), "");
    // Decided before the effect is created, so that a Zoom effect is made and reads the same data
    // string.
    if (type == kEffectTypeCrop && IsCropActingAsZoom(data)) type = kEffectTypeZoom;

    LEffect* effect = nullptr;
    LEffect* sharpen = nullptr;
    if (type == kEffectTypeRetiredBlurSharpen) {
      // The retired effect blurred for positive amounts and sharpened for
      // negative ones: it becomes a Blur followed by a Sharpen.
      effect = CreateEffect(kEffectTypeBlur);
      if (!effect) continue;
      ConvertLegacyBlur(effect, data);
      sharpen = CreateEffect(kEffectTypeSharpen);
      if (sharpen) ConvertLegacySharpen(sharpen, data);
    } else {
      effect = CreateEffect(type);
      if (!effect) continue;
      effect->ReadParams(data);
    }
    char16_t preset[kMaxPath];
    map.GetTextUtf8AsWide(LIndexedKey("preset%d", k), u"", preset);
    effect->SetPresetName(preset);
    AppendEffect(effect);
    // Null except for the retired type, and AppendEffect ignores null. Being appended second puts
    // the Sharpen after its Blur.
    AppendEffect(sharpen);
  }

  // Unlike the effects, the fade points held so far are dropped before the record's own are read.
  FreeFadePoints(fadePoints);
  const int64_t pointCount = std::min<int64_t>(RecordInt32(map, "fadepoints", 0), pairs);
  for (int64_t j = 0; j < pointCount; ++j) {
    double volume = static_cast<float>(map.GetDouble(LIndexedKey("volume%d", j), 0.0));
    if (RecordHasKey(map, LIndexedKey("volleft%d", j))) {
      // Older records kept two byte levels, 127 being the top.
      auto level = [&map](const char* format, int64_t index) {
        // The low byte is read as a signed number, so 127 stays 127 while 129 becomes -127.
        return static_cast<int8_t>(static_cast<uint8_t>(RecordInt32(map, LIndexedKey(format, index), 0) & 0xFF));
      };
      // Averages both channels and scales to -1 to 1 for levels within 127 either way: 127 and 127
      // give 1.0, 127 and 0 give 0.5.
      volume = (level("volleft%d", j) + level("volright%d", j)) * 0.5 / 127;
    }
    LFadePoint* point = NewFadePoint(RecordInt64(map, LIndexedKey("pos%d", j), 0), volume,
                                     RecordInt32(map, LIndexedKey("fadetype%d", j), 0));
    // When memory runs out, reading of points stops; those already linked stay, and the fields
    // below are still set.
    if (!point) break;
    // Sorts while inserting, so the record may list its points in any order; points of equal
    // position keep the record's order.
    InsertFadePoint(fadePoints, point);
  }

  // The newer key holds a factor, the older one a percentage: speedchange=50 gives 0.5. With
  // neither key, the default of 100 percent gives normal speed.
  if (RecordHasKey(map, "speedchangef"))
    speed = map.GetDouble("speedchangef", 1.0);
  else
    speed = map.GetDouble("speedchange", 100.0) * 0.01;  // older records kept percent
  audioPitchChange = map.GetBool("audiopitchchange", false);
  // Turns thousandths back into decibels, the reverse of GainThousandths: -6500 gives -6.5.
  rightGain = static_cast<float>(RecordInt32(map, "volr", 0) * 0.001);
  leftGain = static_cast<float>(RecordInt32(map, "voll", 0) * 0.001);
  mute = map.GetBool("mute", false);
}

void LEffectChain::ReadRecord(const char* text) {
  // ParseRecord only appends effects, so the old ones must go first or they would stay in front of
  // the new ones.
  FreeEffectList(effects);
  ParseRecord(text, nullptr);
}
