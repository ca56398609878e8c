/*
 * Turns a constant table of effect specifications into working effect objects. FindDspEffectSpec
 * picks the row for a type id, and the LDspEffect built on it holds up to four doubles whose range
 * and saved form come from that row. Dialog and preset values enter through Store, which converts
 * them to the held unit, and Shown converts back, while the loading methods write the held values
 * directly. CreateProcessor reads those values and wraps the source in one stream or a chain.
 * Equaliser and vibrato streams come from makers registered at run time, with a fallback until
 * then.
 */
#include "audio/effects/BuiltInEffects.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/EffectParamInfo.h"
#include "audio/effects/CurveFilterStream.h"
#include "audio/effects/DelayLines.h"
#include "audio/effects/DistortionReverb.h"
#include "audio/effects/GainFilters.h"
#include "audio/effects/ProcessorBuffer.h"
#include "base/containers/CheckedAlloc.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"
#include "base/text/Strings.h"

namespace {

// NaN compares unequal even to itself, so ApplyPreset and FindPreset must test for this mark with
// std::isnan, never with ==.
constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();
constexpr auto kI = LDspSaved::kInt;
constexpr auto kF = LDspSaved::kFloat;

constexpr LDspParamSpec kAmplifyParams[] = {{u"Gain Percentage", 0, 1, 400, u"%", 0x2001, kF}};
// Preset values are in dialog units, here percent, while the held value is a factor. Places left
// out of a row become 0 and are not read, because the loops stop at paramCount.
constexpr LDspPresetRow kAmplifyPresets[] = {
    {u"Quarter Volume", {25}}, {u"Half Volume", {50}}, {u"Double Volume", {200}}, {u"Triple Volume", {300}}};

constexpr LDspParamSpec kEchoParams[] = {{u"Gain", 0, 1, 99, u"%", 0x2001, kI},
                                         {u"Time", 7, 1, 4000, u"ms", 0x2002, kI}};
constexpr LDspPresetRow kEchoPresets[] = {
    {u"Living Room", {10, 50}}, {u"Cave", {40, 400}}, {u"Grand Canyon", {75, 750}}};

// Values: gain, delay, frequency, depth.
constexpr LDspParamSpec kChorusParams[] = {{u"Gain Percentage", 0, 1, 100, u"%", 0x2003, kI},
                                           {u"Delay Time", 0, 10, 100, u"ms", 0x2000, kI},
                                           {u"Modulation Frequency", 3, 0, 2, u"Hz", 0x2001, kF},
                                           {u"Modulation Depth", 0, 0, 30, u"%", 0x2002, kI}};
constexpr LDspPresetRow kChorusPresets[] = {
    {u"Strong", {80, 40, 0.5, 5}}, {u"Medium", {80, 65, 0.5, 5}}, {u"Soft", {50, 40, 0.5, 5}}};

// Values: delay, frequency, depth, gain.
constexpr LDspParamSpec kFlangerParams[] = {{u"Delay", 0, 0, 100, u"ms", 0x2000, kI},
                                            {u"Modulation Frequency", 3, 0, 10, u"Hz", 0x2001, kF},
                                            {u"Modulation Depth", 0, 0, 100, u"%", 0x2002, kI},
                                            {u"Gain", 0, 0, 100, u"%", 0x2003, kI}};
constexpr LDspPresetRow kFlangerPresets[] = {
    {u"Strong", {5, 0.5, 70, 100}}, {u"Medium", {5, 0.5, 70, 90}}, {u"Soft", {5, 0.5, 70, 50}}};

constexpr LDspParamSpec kPhaserParams[] = {{u"Delay", 0, 0, 10, u"ms", 0x2001, kI},
                                           {u"Gain", 0, 0, 100, u"%", 0x2002, kI}};
constexpr LDspPresetRow kPhaserPresets[] = {{u"Strong", {3, 100}}, {u"Medium", {5, 50}}, {u"Soft", {7, 50}}};

// Presets in the dialog's units: degree in percent, level in dB.
constexpr LDspParamSpec kDistortionParams[] = {{u"Degree", 3, 0, 100, u"%", 0x2000, kF},
                                               {u"Level", 4, -32, 0, u"dB", 0x2002, kF}};
constexpr LDspPresetRow kDistortionPresets[] = {
    {u"Clip", {100, -32}}, {u"Heavy", {60, -24}}, {u"Medium", {30, -18}}, {u"Light", {10, -12}}};

constexpr LDspParamSpec kFrequencyParams[] = {{u"Frequency", 0, 1, 20000, u"Hz", 0x2000, kI}};
constexpr LDspPresetRow kHighPassPresets[] = {{u"General Audio Cleanup", {200}},
                                              {u"Radio / Telephone Quality Audio", {4000}}};
constexpr LDspPresetRow kLowPassPresets[] = {
    {u"Very Low Frequencies Only", {50}},    {u"Bass Only", {330}},
    {u"Human Voice Intelligible", {3400}},   {u"Guitar Cleanup", {5000}},
    {u"Cut High Frequencies", {8000}},       {u"Human Voice Cleanup", {10000}},
    {u"Cut Very High Frequencies", {12000}}, {u"Cut Inaudible High Frequencies", {20000}}};

constexpr LDspParamSpec kReverbParams[] = {{u"Decay", 0, 1, 4000, u"ms", 0x2001, kI},
                                           {u"Diffusion", 2, 0, 100, u"%", 0x2002, kI},
                                           {u"Wet", 4, -127, 40, u"dB", 0x2005, kF},
                                           {u"Dry", 4, -127, 40, u"dB", 0x2006, kF}};
// The Dry place holds kKeep, so choosing a reverb preset leaves the user's dry level alone.
constexpr LDspPresetRow kReverbPresets[] = {{u"Living Room", {50, 50, 0, kKeep}},
                                            {u"Bathroom", {250, 50, 0, kKeep}},
                                            {u"Auditorium", {500, 50, 0, kKeep}},
                                            {u"Hangar", {1000, 50, 0, kKeep}}};

constexpr LDspParamSpec kTremoloParams[] = {{u"Frequency", 3, 1, 15, u"Hz", 0x2001, kF},
                                            {u"Depth", 9, 0, 100, u"%", 0x2002, kI}};
constexpr LDspPresetRow kTremoloPresets[] = {{u"Strong", {12, 100}}, {u"Medium", {8, 75}}, {u"Soft", {4, 50}}};

constexpr LDspParamSpec kVibratoParams[] = {{u"Frequency (Hz)", 3, 1, 15, u"", 0x2001, kF},
                                            {u"Depth (Semitone)", 3, 0.01, 0.9, u"", 0x2002, kF}};
constexpr LDspPresetRow kVibratoPresets[] = {{u"Strong", {10, 0.9}}, {u"Medium", {6, 0.5}}, {u"Soft", {3, 0.25}}};

constexpr LDspParamSpec kWahWahParams[] = {{u"Resonance", 9, 1, 100, u"%", 0x2001, kI},
                                           {u"Depth", 9, 1, 100, u"%", 0x2002, kI},
                                           {u"Center Frequency", 9, 1, 5000, u"Hz", 0x2003, kI},
                                           {u"Wah Frequency", 3, 0.001, 10, u"Hz", 0x2004, kF}};
constexpr LDspPresetRow kWahWahPresets[] = {
    {u"Strong", {75, 100, 500, 5}}, {u"Medium", {60, 80, 450, 5}}, {u"Soft", {50, 70, 400, 4}}};

// Takes both counts from the array lengths, so adding a parameter or preset row cannot leave a
// count behind. An array of length zero is not allowed, which is why the two effects without
// parameters are written out in full in kSpecs.
template <size_t P, size_t R>
constexpr LDspEffectSpec Spec(int32_t id, const char16_t* name, const LDspParamSpec (&params)[P],
                              const LDspPresetRow (&presets)[R], double d0, double d1 = 0, double d2 = 0,
                              double d3 = 0) {
  return {id, name, 1, params, static_cast<int32_t>(P), presets, static_cast<int32_t>(R), {d0, d1, d2, d3}};
}

// The trailing numbers are defaults in the held unit, not the dialog's: Amplify's 1.0 shows as 100
// %, Distortion's 0.5 and 0.1 as 50 % and -20 dB. Their order must match the parameter array, the
// preset rows and the indices used in CreateProcessor.
const LDspEffectSpec kSpecs[] = {
    Spec(kDspAmplify, u"Amplify", kAmplifyParams, kAmplifyPresets, 1.0),
    Spec(kDspEcho, u"Echo", kEchoParams, kEchoPresets, 50, 1000),
    Spec(kDspChorus, u"Chorus", kChorusParams, kChorusPresets, 70, 40, 0.5, 5),
    Spec(kDspDistortion, u"Distortion", kDistortionParams, kDistortionPresets, 0.5, 0.1),
    Spec(kDspHighPass, u"High Pass", kFrequencyParams, kHighPassPresets, 50),
    Spec(kDspFlanger, u"Flanger", kFlangerParams, kFlangerPresets, 5, 0.5, 70, 60),
    Spec(kDspReverb, u"Reverb", kReverbParams, kReverbPresets, 100, 20, 0, 0),
    Spec(kDspLowPass, u"Low Pass", kFrequencyParams, kLowPassPresets, 1600),
    Spec(kDspTremolo, u"Tremolo", kTremoloParams, kTremoloPresets, 5, 50),
    Spec(kDspVibrato, u"Vibrato", kVibratoParams, kVibratoPresets, 10, 0.19),
    Spec(kDspWahWah, u"Wah-Wah", kWahWahParams, kWahWahPresets, 80, 100, 500, 5),
    Spec(kDspPhaser, u"Phaser", kPhaserParams, kPhaserPresets, 5, 100),
    {kDspAmRadio, u"AM Radio", 6, nullptr, 0, nullptr, 0, {}},
    {kDspTelephone, u"Telephone", 6, nullptr, 0, nullptr, 0, {}},
};

// Atomic, so a maker can be registered on one thread while another creates a stream. Null means
// that none is registered.
std::atomic<LEqualizerStreamMaker> equalizerMaker{nullptr};
std::atomic<LVibratoStreamMaker> vibratoMaker{nullptr};

// The bottom of the scale, -127 dB, stands for true silence and gives exactly 0 instead of a tiny
// level.
double DecibelsToLevel(double db) { return db <= -127.0 ? 0.0 : std::pow(10.0, db * 0.05); }

// Rounds to whole decibels within -127 to 127, so the result fits an int8_t: 0.5 gives -6.02 and
// shows as -6. The negated test also sends NaN to -127, as it does zero and negative levels.
double LevelToShownDecibels(double level) {
  if (!(level > 0.0)) return -127;
  double d = std::round(20.0 * std::log10(level));
  if (d < -126.0) return -127;
  if (d > 126.0) return 127;
  return d;
}

// Copies the bytes, so value may have any alignment. It must point to at least sizeof(T) readable
// bytes.
template <typename T>
T ReadAs(const void* value) {
  T v;
  std::memcpy(&v, value, sizeof(T));
  return v;
}

// The input passed on (one more reference), the silent stream for none.
void PassOn(LAudioSourceRef* out, const LAudioSourceRef& source) { *out = source ? source : LAudioSourceRef(nullptr); }

template <typename T, typename... Args>
void Make(LAudioSourceRef* out, const LAudioSourceRef& source, Args&&... args) {
  HandOutProcessor(out, CheckedNew<T>(source, std::forward<Args>(args)...), source);
}

}  // namespace

// The result points into a table that lives as long as the program, which lets an LDspEffect keep
// a plain reference to its row.
const LDspEffectSpec* FindDspEffectSpec(int32_t typeId) {
  for (const LDspEffectSpec& s : kSpecs)
    if (s.typeId == typeId) return &s;
  return nullptr;
}

LAudioEffect* CreateBuiltInAudioEffect(int32_t typeId) {
  const LDspEffectSpec* spec = FindDspEffectSpec(typeId);
  return spec ? CheckedNew<LDspEffect>(*spec) : nullptr;
}

// During construction this virtual call reaches LDspEffect's own SetDefaults, so a class derived
// from this one would not have its override run here.
LDspEffect::LDspEffect(const LDspEffectSpec& spec) : spec(spec) { SetDefaults(); }

char16_t* LDspEffect::GetName(char16_t* buffer) {
  CopyMaxPathW(buffer, spec.name);
  return buffer;
}

LAudioEffect* LDspEffect::Clone() {
  auto* copy = CheckedNew<LDspEffect>(spec);
  if (copy) std::memcpy(copy->values, values, sizeof(values));
  return copy;
}

// Converts from the dialog's unit to the held one: an Amplify value of 250 becomes the factor 2.5,
// and a Distortion level of -24 dB becomes about 0.063. A bad index, NaN or infinity leaves the
// old value. Apart from the echo time, the range in the specification is not enforced here.
void LDspEffect::Store(int32_t index, double given) {
  if (index < 0 || index >= spec.paramCount || !std::isfinite(given)) return;
  switch (spec.typeId) {
    case kDspAmplify:
      values[0] = static_cast<float>(given) * 0.01f;
      return;
    case kDspDistortion:
      values[index] = index == 0 ? given * 0.01 : static_cast<float>(DecibelsToLevel(given));
      return;
    case kDspEcho:
      // Keeps the echo time within 1 to 4000 ms, so a given 0 is held as 1 and 5000 as 4000.
      if (index == 1) given = given < 2 ? 1 : given > 3999 ? 4000 : given;
      break;
    default:
      break;
  }
  values[index] = given;
}

// Undoes Store's conversion. For Amplify, ceil brings a float product just under a whole percent
// back up to it, and a factor of 0.123 shows as 13. The index is not checked for the other
// effects, so callers must keep it below paramCount.
double LDspEffect::Shown(int32_t index) const {
  if (spec.typeId == kDspAmplify) return std::ceil(static_cast<float>(values[0]) * 100.0f);
  if (spec.typeId == kDspDistortion) return index == 0 ? values[0] * 100.0 : LevelToShownDecibels(values[1]);
  return values[index];
}

// The type read from value depends on the parameter's kind, so the caller must pass exactly that
// type: eight bytes for a double or a time, one for decibels or diffusion. Amplify is handled
// first because its value is read as 16 bits whatever its kind says.
void LDspEffect::SetParam(int32_t index, const void* value) {
  if (!value || index < 0 || index >= spec.paramCount) return;
  if (spec.typeId == kDspAmplify) {
    Store(0, ReadAs<int16_t>(value));
    return;
  }
  switch (spec.params[index].kind) {
    case kEffectParamInt32:
      Store(index, ReadAs<int32_t>(value));
      break;
    case kEffectParamDiffusion:
      Store(index, ReadAs<uint8_t>(value));
      break;
    case kEffectParamDouble:
      Store(index, ReadAs<double>(value));
      break;
    case kEffectParamDecibels:
      Store(index, ReadAs<int8_t>(value));
      break;
    case kEffectParamMilliseconds:
      Store(index, static_cast<double>(ReadAs<int64_t>(value)));
      break;
    case kEffectParamInt16:
      Store(index, ReadAs<int16_t>(value));
      break;
    default:
      break;
  }
}

// Reports the range and, when info->value is set, writes the current value there in the type of
// the parameter's kind. That buffer must have room for the type, up to eight bytes.
void LDspEffect::DescribeParam(int32_t index, LEffectParamInfo* info) {
  if (!info || index < 0 || index >= spec.paramCount) return;
  const LDspParamSpec& p = spec.params[index];
  double shown = Shown(index);
  switch (p.kind) {
    case kEffectParamInt32: {
      info->DescribeInt32(static_cast<int32_t>(p.minimum), static_cast<int32_t>(p.maximum), p.name, p.unit);
      int32_t v = static_cast<int32_t>(shown);
      if (info->value) std::memcpy(info->value, &v, sizeof(v));
      break;
    }
    case kEffectParamDiffusion:
      info->DescribeDiffusion(kEffectParamDiffusion);
      if (info->value) *static_cast<uint8_t*>(info->value) = static_cast<uint8_t>(shown);
      break;
    case kEffectParamDouble:
      info->DescribeDouble(p.minimum, p.maximum, p.name, p.unit);
      if (info->value) std::memcpy(info->value, &shown, sizeof(shown));
      break;
    case kEffectParamDecibels:
      info->DescribeDecibels(kEffectParamDecibels, static_cast<int8_t>(p.minimum), static_cast<int8_t>(p.maximum),
                             p.name);
      if (info->value) *static_cast<int8_t*>(info->value) = static_cast<int8_t>(shown);
      break;
    case kEffectParamMilliseconds: {
      info->DescribeMilliseconds(kEffectParamMilliseconds, static_cast<int64_t>(p.minimum),
                                 static_cast<int64_t>(p.maximum), p.name);
      int64_t v = static_cast<int64_t>(shown);
      if (info->value) std::memcpy(info->value, &v, sizeof(v));
      break;
    }
    case kEffectParamInt16: {
      info->DescribeInt16(kEffectParamInt16, static_cast<int16_t>(p.minimum), static_cast<int16_t>(p.maximum), p.name,
                          p.unit);
      int16_t v = static_cast<int16_t>(shown);
      if (info->value) std::memcpy(info->value, &v, sizeof(v));
      break;
    }
    default:
      break;
  }
}

// Writes the held values, not the shown ones, so Distortion's level goes out linear and its degree
// as a fraction. The tags and number types must stay in step with ReadParamItem.
void LDspEffect::Save(LSdfWriter* writer) {
  LAudioEffect::Save(writer);
  for (int32_t i = 0; i < spec.paramCount; ++i) {
    const LDspParamSpec& p = spec.params[i];
    double v = values[i];
    // Reverb's wet and dry are held in decibels but saved as linear levels: 0 dB is written as 1.0
    // and -127 dB as 0. ReadParamItem turns them back.
    if (spec.typeId == kDspReverb && i >= 2) v = DecibelsToLevel(v);
    if (p.saved == LDspSaved::kInt)
      SdfWriteInt(writer, p.tag, static_cast<int32_t>(v));
    else if (p.saved == LDspSaved::kFloat)
      writer->WriteFloat(p.tag, static_cast<float>(v));
  }
  // The echo time is written a second time as 64 bits under its own tag, beside the 32-bit item
  // from the loop. The reader accepts either.
  if (spec.typeId == kDspEcho) writer->WriteInt64(0x2003, static_cast<int64_t>(values[1]));
}

// Returns true when the tag belongs to this effect, even if its value could not be read and the
// parameter kept its old one; false means the tag is not known here. The special cases test the
// type as well as the tag, because effects share tag numbers: 0x2000 is also the delay of Chorus
// and Flanger.
bool LDspEffect::ReadParamItem(LSdfChildIterator* item) {
  const uint16_t tag = item->child.tag;
  if (spec.typeId == kDspEcho && tag == 0x2003) {
    int64_t time = 0;
    if (ReadInt64Item(item, &time)) values[1] = static_cast<double>(time);
    return true;
  }
  if (spec.typeId == kDspAmplify && tag == 0x2000) {
    int32_t fixed = 0;
    // A fixed-point gain with 24 fraction bits: 33554432 / 16777216 gives the factor 2.0.
    if (ReadInt32Item(item, &fixed)) values[0] = fixed / 16777216.0;
    return true;
  }
  if (spec.typeId == kDspDistortion && tag == 0x2001) {
    int32_t fixed = 0;
    // The fixed-point level has 17 fraction bits, so 65536 gives 0.5.
    if (ReadInt32Item(item, &fixed)) values[1] = static_cast<float>(fixed / 131072.0);
    return true;
  }
  for (int32_t i = 0; i < spec.paramCount; ++i) {
    const LDspParamSpec& p = spec.params[i];
    if (p.tag != tag || p.saved == LDspSaved::kNone) continue;
    if (p.saved == LDspSaved::kInt) {
      int32_t v = 0;
      // A 16-bit parameter keeps only the low 16 bits of the saved integer.
      if (ReadInt32Item(item, &v)) values[i] = p.kind == kEffectParamInt16 ? static_cast<int16_t>(v) : v;
      return true;
    }
    float f = 0.0f;
    // A value that is not a number is refused: the parameter keeps its own.
    if (ReadFloatItem(item, &f) && std::isfinite(f)) {
      values[i] = f;
      // Only wet and dry are saved as floats in Reverb, so each float that gets here is a linear
      // level and goes back to whole decibels: 1.0 becomes 0.
      if (spec.typeId == kDspReverb) values[i] = LevelToShownDecibels(f);
    }
    return true;
  }
  return false;
}

// These words carry no tags and are matched by position alone, so the order of each parameter
// array is part of the stored format. When the words run out, the remaining parameters keep their
// values.
void LDspEffect::LoadLegacy(LSdfChildIterator* items) {
  for (int32_t i = 0; i < spec.paramCount; ++i) {
    uint32_t word = 0;
    if (!ReadLegacyWord(items, &word)) return;
    const LDspParamSpec& p = spec.params[i];
    if (p.saved == LDspSaved::kFloat || p.kind == kEffectParamDouble) {
      float f = ReadAs<float>(&word);
      // A word that is not a finite number is skipped but still used up, so the words after it
      // stay matched to their parameters.
      if (std::isfinite(f)) values[i] = spec.typeId == kDspReverb ? LevelToShownDecibels(f) : f;
    } else {
      values[i] = static_cast<int32_t>(word);
    }
  }
}

int32_t LDspEffect::GetPresetName(int32_t index, char16_t* buffer) {
  if (index < 0 || index >= spec.presetCount) return LAudioEffect::GetPresetName(index, buffer);
  CopyMaxPathW(buffer, spec.presets[index].name);
  return static_cast<int32_t>(StrLenW(buffer));
}

// Goes through Store so that the row's dialog units are converted, and passes over places marked
// NaN.
void LDspEffect::ApplyPreset(int32_t index) {
  if (index < 0 || index >= spec.presetCount) return;
  for (int32_t i = 0; i < spec.paramCount; ++i)
    if (!std::isnan(spec.presets[index].values[i])) Store(i, spec.presets[index].values[i]);
}

// Returns the first row that matches the current values, or -1. Integer parameters must be equal,
// while doubles may differ by 0.01, since a value such as 0.9 does not come back exactly from its
// saved float.
int32_t LDspEffect::FindPreset() {
  for (int32_t r = 0; r < spec.presetCount; ++r) {
    const double* row = spec.presets[r].values;
    bool match = true;
    for (int32_t i = 0; i < spec.paramCount && match; ++i) {
      if (std::isnan(row[i])) continue;
      // Changing wet or dry therefore does not lose the preset's name.
      if (spec.typeId == kDspReverb && i >= 2) continue;  // decay and diffusion only
      if (spec.typeId == kDspDistortion) {
        // Allows one percentage point of degree and less than 2 dB of level, as the level is shown
        // rounded. "Medium" (30, -18) still matches at -19 dB but not at -20.
        match = i == 0 ? std::fabs(values[0] - row[0] * 0.01) <= 0.01 : std::fabs(Shown(1) - row[1]) < 2.0;
        continue;
      }
      double shown = Shown(i);
      match = spec.params[i].kind == kEffectParamDouble ? std::fabs(shown - row[i]) <= 0.01 : shown == row[i];
    }
    if (match) return r;
  }
  return -1;
}

// Sets all four places, also those beyond paramCount, so that Clone copies defined values.
void LDspEffect::SetDefaults() {
  for (int32_t i = 0; i < 4; ++i) values[i] = spec.defaults[i];
}

// Values are read once, when the stream is made; CreateProcessor must be called again for a later
// change to be picked up here.
void LDspEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  const double* v = values;
  // Drops the fraction for processors that take whole numbers, so 5.9 is passed as 5.
  auto i = [&](int32_t k) { return static_cast<int32_t>(v[k]); };
  switch (spec.typeId) {
    case kDspAmplify:
      Make<LGainProcessor>(out, source, static_cast<float>(v[0]));
      return;
    case kDspEcho:
      Make<LEchoProcessor>(out, source, i(0), static_cast<int64_t>(v[1]));
      return;
    case kDspChorus:
      // The constructor's order differs from the table's: the held order is gain, delay,
      // frequency, depth, while the processor takes delay first and gain last.
      Make<LChorusProcessor>(out, source, i(1), v[2], i(3), i(0));
      return;
    case kDspFlanger:
      Make<LFlangerProcessor>(out, source, i(0), v[1], i(2), i(3));
      return;
    case kDspPhaser:
      // The phaser is the flanger with modulation frequency and depth at zero, so only the delay
      // and gain are set by the user.
      Make<LFlangerProcessor>(out, source, i(0), 0.0, 0, i(1));
      return;
    case kDspDistortion:
      Make<LDistortionSource>(out, source, v[0], static_cast<float>(v[1]), 100);
      return;
    case kDspHighPass:
      Make<LOnePoleHighPass>(out, source, i(0), 100);
      return;
    case kDspLowPass:
      Make<LOnePoleLowPass>(out, source, i(0));
      return;
    case kDspReverb:
      Make<LReverbProcessor>(out, source, i(0), static_cast<uint8_t>(i(1)), static_cast<int8_t>(i(2)),
                             static_cast<int8_t>(i(3)));
      return;
    case kDspTremolo:
      Make<LTremoloProcessor>(out, source, v[0], static_cast<int32_t>(static_cast<int16_t>(i(1))));
      return;
    case kDspWahWah:
      Make<LWahWahProcessor>(out, source, i(0), i(1), i(2), v[3]);
      return;
    case kDspVibrato: {
      // Loaded once into a local, so the pointer tested is the pointer called even if another
      // thread registers a maker in between.
      LVibratoStreamMaker maker = vibratoMaker.load();
      if (maker)
        maker(out, source, v[0], v[1]);
      else
        PassOn(out, source);
      return;
    }
    case kDspAmRadio: {
      // Each stage takes the one before as its source: high pass at 100 Hz, low pass at 5000 Hz,
      // then a light distortion at 10^-0.4, about 0.4 or -8 dB. The distortion comes last, so it
      // works on the narrowed band.
      LAudioSourceRef high, low;
      Make<LOnePoleHighPass>(&high, source, 100, 100);
      Make<LOnePoleLowPass>(&low, high, 5000);
      Make<LDistortionSource>(out, low, 0.05, static_cast<float>(std::pow(10.0, -0.4)), 100);
      return;
    }
    case kDspTelephone: {
      // This descriptor and its curve are gone when the case returns, so the stream made from it
      // must not keep the curve pointer. The same holds for a maker given to
      // SetEqualizerStreamFactory.
      LSpectralCurveEffect band;
      // The curve depends on the source's rate; without a source, 44100 Hz is assumed.
      FillTelephoneCurve(band.curve, source ? source->sampleRate : 44100);
      LAudioSourceRef filtered;
      band.CreateProcessor(&filtered, source);
      Make<LDistortionSource>(out, filtered, 0.1, static_cast<float>(std::pow(10.0, -0.4)), 100);
      return;
    }
    default:
      PassOn(out, source);
  }
}

void LHighPassBiquadEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  Make<LBiquadHighPass>(out, source, frequency);
}

void LSpectralCurveEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  // With no maker registered, LCurveFilterStream applies the same curve. The cast there makes the
  // template pass a pointer instead of a reference to the whole array.
  LEqualizerStreamMaker maker = equalizerMaker.load();
  if (maker)
    maker(out, source, curve);
  else
    Make<LCurveFilterStream>(out, source, static_cast<const double*>(curve));
}

// Finds the first and the end index of the band from frequency × 2049 / n, where n is half the
// rate: 614700 is 300 × 2049 and 7376400 is 3600 × 2049. At 44100 Hz n is 22050, so values 27 to
// 333 become 100 and the rest 0.
void FillTelephoneCurve(double curve[kSpectralCurveValues], int32_t rate) {
  int64_t n = rate / 2;
  // Rates below 2 would divide by zero.
  if (n <= 0) n = 44100;
  int64_t from = std::min<int64_t>(614700 / n, 2048);
  // At low rates the upper edge lies beyond the curve: for 4000 Hz it would be 3688 and is cut to
  // 2048. The end is exclusive, so the last value, 2048, stays 0 at every rate.
  int64_t to = std::min<int64_t>(7376400 / n, 2048);
  for (int64_t k = 0; k < kSpectralCurveValues; ++k) curve[k] = k >= from && k < to ? 100.0 : 0.0;
}

// Affects only streams made afterwards; storing null brings the fallback back.
void SetEqualizerStreamFactory(LEqualizerStreamMaker maker) { equalizerMaker.store(maker); }
void SetVibratoStreamFactory(LVibratoStreamMaker maker) { vibratoMaker.store(maker); }
