/*
 * Describes the audio clip effects in one table of fields and traits, and turns their stored
 * values into audio processors. Registration gives each table row the same factory, which finds
 * the row again by type id and builds an LAudioClipEffect from it. That object reads and writes
 * its parameters either through the base class or as flat key=value text, and CreateAudioNode
 * switches on the type id to convert the values into a processor's units. Gain and pan follow
 * keyframes through WalkCurve; the other processors get constant values. Pan, AM radio and
 * telephone are not in the table and are built by BuildAudioClipNode.
 */
#include "effects/audio/AudioClipEffects.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <new>

#include "app/Settings.h"
#include "audio/PitchShiftEffect.h"
#include "audio/SourceFormatConversion.h"
#include "audio/effects/BuiltInEffects.h"
#include "audio/effects/Compressor.h"
#include "audio/effects/Dynamics.h"
#include "audio/effects/GainFilters.h"
#include "audio/effects/Normalize.h"
#include "audio/effects/PanWeighting.h"
#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "base/editing/KeyframeList.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "base/formats/ParamMap.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/EffectClassTable.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"

namespace {

using K = LFieldKind;
constexpr uint8_t kT = kFieldTested;

// {key, kind, default, neutral, minimum, maximum}; for integers minimum and
// maximum bound what a flat string may set (none when equal).
constexpr LFieldSpec kAmplify[] = {{"amplify", K::kNumber, 100, 100, 0, 400, kT}};
constexpr LFieldSpec kChorus[] = {{"delay", K::kNumber, 100, -1, 10, 100, kT},
                                  {"modulation", K::kNumber, 50, -1, 0, 2000, kT},
                                  {"depth", K::kNumber, 30, -1, 0, 30, kT},
                                  {"gain", K::kNumber, 50, -1, 0, 100, kT}};
constexpr LFieldSpec kCompressor[] = {{"threshold", K::kNumber, 0, 0, -40, 0, kT},
                                      {"ratio", K::kNumber, 0, 0, 0, 6, kT},
                                      {"limit", K::kNumber, 0, 0, -12, 0, kT}};
constexpr LFieldSpec kDistortion[] = {{"degree", K::kNumber, 100, 0, 0, 100, kT},
                                      {"level", K::kNumber, 0, 0, -20, 3, kT}};
constexpr LFieldSpec kEcho[] = {{"gain", K::kNumber, 50, 0, 1, 99, kT}, {"time", K::kNumber, 100, -1, 10, 2999, kT}};
constexpr LFieldSpec kFlanger[] = {{"delay", K::kNumber, 10, -1, 0, 10, kT},
                                   {"modulation", K::kNumber, 50, -1, 0, 5000, kT},
                                   {"depth", K::kNumber, 50, -1, 0, 100, kT},
                                   {"gain", K::kNumber, 50, -1, 0, 100, kT}};
constexpr LFieldSpec kHighPass[] = {{"frequency", K::kNumber, 2000, -1, 1, 20000, kT}};
constexpr LFieldSpec kReverb[] = {{"decay", K::kNumber, 1000, -1, 1, 5000, kT},
                                  {"diffusion", K::kNumber, 50, -1, 1, 100, kT},
                                  {"wetgain", K::kNumber, 0, -1, -36, 12, kT},
                                  {"drygain", K::kNumber, 0, -1, -36, 12, kT}};
constexpr LFieldSpec kLowPass[] = {{"frequency", K::kNumber, 1600, -1, 1, 20000, kT}};
constexpr LFieldSpec kNoiseRemoval[] = {{"level", K::kNumber, -30, 0, -40, 0, kT}};
constexpr LFieldSpec kNormalize[] = {{"PeakLevelPercent", K::kNumber, 100, -1, 1, 100, kT},
                                     {"iGainPercent", K::kInt, 100}};
constexpr LFieldSpec kClickPop[] = {{"sen", K::kNumber, 50, 0, 0, 100, kT}, {"mcl", K::kInt, 8, 0, 0, INT_MAX}};
constexpr LFieldSpec kDeEsser[] = {{"afhz", K::kInt, 2700, 0, 1, INT_MAX},
                                   {"sen", K::kNumber, 5, 0, 0, 100, kT},
                                   {"cst", K::kNumber, 66, 0, 0, 100, kT}};
constexpr LFieldSpec kNoiseGate[] = {{"hld", K::kInt, 200, 0, 0, INT_MAX},
                                     {"rls", K::kInt, 0, 0, 0, INT_MAX},
                                     {"atk", K::kInt, 0, 0, 0, INT_MAX},
                                     {"thr", K::kInt, -30, 0, -127, 127},
                                     {"atn", K::kInt, -127, 0, -127, 127}};
constexpr LFieldSpec kPhaser[] = {{"del", K::kInt, 5, 0, 0, 10}, {"gn", K::kNumber, 100, 0, 0, 100, kT}};
constexpr LFieldSpec kPitchChange[] = {{"adj", K::kNumber, 100, 100, 1, 400, kT}};
constexpr LFieldSpec kTremolo[] = {{"dp", K::kNumber, 50, 0, 0, 100, kT}, {"fhz", K::kNumber, 5, 0, 0, 15, kT}};
constexpr LFieldSpec kVibrato[] = {{"fhz", K::kNumber, 10, 0, 0, 15, kT},
                                   {"dpst", K::kNumber, 0.19, 0, 0.01, 0.99, kT}};
constexpr LFieldSpec kWahWah[] = {{"res", K::kNumber, 80, 0, 0, 100, kT},
                                  {"dp", K::kNumber, 100, 0, 0, 100, kT},
                                  {"cfhz", K::kInt, 500, 0, 1, 5000},
                                  {"wfhz", K::kNumber, 5, 0, 0, 15, kT}};

// These arrays give the order in which flat text is written, as indices into the field array of
// the same effect. {1, 0} here writes mcl before sen. An index must lie inside its field array,
// since WriteParams uses it unchecked.
constexpr int8_t kClickPopKeys[] = {1, 0};
constexpr int8_t kDeEsserKeys[] = {0, 1, 2};
constexpr int8_t kNoiseGateKeys[] = {0, 1, 2, 3, 4};
constexpr int8_t kPhaserKeys[] = {1, 0};
constexpr int8_t kTremoloKeys[] = {0, 1};
constexpr int8_t kVibratoKeys[] = {1, 0};
constexpr int8_t kWahWahKeys[] = {0, 1, 2, 3};

struct LAudioClipClass {
  LFieldClassSpec spec;
  LAudioClipTraits traits;
};

// A class whose text the base class reads and writes, so it needs no key order. keyed is only the
// fixed answer HasKeyframes gives.
template <size_t N>
constexpr LAudioClipClass Nested(int32_t id, const LFieldSpec (&fields)[N], bool keyed = false) {
  return {FieldClassSpec(id, fields, kFieldClassAlwaysActive), {id, false, keyed, nullptr, 0}};
}
// A class stored as flat text. It is marked keyed, so HasKeyframes is true for it whatever its
// parameters hold. Both array lengths are deduced, so flatCount follows the order array.
template <size_t N, size_t M>
constexpr LAudioClipClass Flat(int32_t id, const LFieldSpec (&fields)[N], const int8_t (&order)[M]) {
  return {FieldClassSpec(id, fields, kFieldClassAlwaysActive), {id, true, true, order, static_cast<int32_t>(M)}};
}

// A new row is registered and can be created at once, but without its own case in CreateAudioNode
// its sound passes through unchanged.
const LAudioClipClass kClasses[] = {
    Nested(1001, kAmplify),
    Nested(1002, kChorus),
    Nested(1003, kCompressor),
    Nested(1004, kDistortion),
    Nested(1005, kEcho),
    Nested(1006, kFlanger),
    Nested(1007, kHighPass),
    Nested(1008, kReverb),
    Nested(1011, kLowPass),
    Nested(1012, kNoiseRemoval),
    Nested(1014, kNormalize),
    Flat(1018, kClickPop, kClickPopKeys),
    Flat(1019, kDeEsser, kDeEsserKeys),
    Flat(1020, kNoiseGate, kNoiseGateKeys),
    Flat(1021, kPhaser, kPhaserKeys),
    Nested(1022, kPitchChange, true),
    Flat(1025, kTremolo, kTremoloKeys),
    Flat(1026, kVibrato, kVibratoKeys),
    Flat(1027, kWahWah, kWahWahKeys),
};

const LAudioClipClass* FindClass(int32_t typeId) {
  for (const LAudioClipClass& c : kClasses)
    if (c.spec.typeId == typeId) return &c;
  return nullptr;
}

// The factory given to the effect class table. The caller owns the result, which is null for an id
// without a row or when allocation fails.
LEffect* MakeAudioClipEffect(int32_t typeId) {
  const LAudioClipClass* c = FindClass(typeId);
  return c ? CheckedNew<LAudioClipEffect>(c->spec, c->traits) : nullptr;
}

int32_t Trunc(double x) {
  // Only NaN differs from itself, and it becomes 0. The clamp comes before the cast because
  // converting a double outside the int32 range is undefined. Fractions are dropped towards zero:
  // -2.7 gives -2.
  if (!(x == x)) return 0;
  return static_cast<int32_t>(std::clamp(std::trunc(x), -2147483648.0, 2147483647.0));
}

// n limited to -127..127.
int8_t Byte(int32_t n) { return static_cast<int8_t>(std::clamp(n, -127, 127)); }

void PassOn(LAudioSourceRef& out, const LAudioSourceRef& upstream) {
  out = upstream ? upstream : LAudioSourceRef(nullptr);
}

// Builds the descriptor's processor with the values given directly.
void RunDsp(LAudioSourceRef& out, const LAudioSourceRef& upstream, int32_t dspType, std::initializer_list<double> v) {
  // The values are stored by position, so each caller must list them in the descriptor's order,
  // which often differs from the order of the effect's own fields. dspType must be one that
  // FindDspEffectSpec knows, and v must not hold more values than the descriptor takes. An empty
  // list leaves the values as the constructor set them.
  const LDspEffectSpec* spec = FindDspEffectSpec(dspType);
  LDspEffect dsp(*spec);
  int32_t i = 0;
  for (double x : v) dsp.values[i++] = x;
  dsp.CreateProcessor(&out, upstream);
}

// The six steps shared by the gain and pan curves: (value, position) pairs.
template <typename Emit>
void WalkCurve(const LEffectParam& param, int64_t start, int64_t end, Emit emit) {
  // With start 1000, end 3000 and keys at 0 and 0.5, the points fall at 1000, 1001, 2000 and 2999:
  // the first key's value at the start, both keys, then the value at the end. Without keys only
  // the two end values are emitted, so there are always at least two points. The end values come
  // after the keys, so callers must sort the result.
  const int64_t length = end - start;
  int64_t last = start;
  bool atZero = false, atOne = false;
  if (param.keys) emit(param.keys->value, start);
  for (const LKeyframe* k = param.keys; k; k = k->next) {
    int64_t p = start + static_cast<int64_t>(static_cast<double>(length) * k->position);
    // Keys that land on the same or an earlier millisecond are pushed on by one, so the keys'
    // positions strictly increase. Three keys that all compute to 2000 become 2000, 2001 and 2002,
    // if the point before them lies below 2000.
    last = std::max(p, last + 1);
    emit(k->value, last);
    // A key close enough to either end stands for that end, and no extra point is made there.
    if (std::fabs(k->position) <= kKeyPositionTolerance) atZero = true;
    if (std::fabs(k->position - 1.0) <= kKeyPositionTolerance) atOne = true;
  }
  if (!atZero) emit(param.ValueAt(0.0), 0);
  if (!atOne) emit(param.ValueAt(1.0), start + length - 1);
}

}  // namespace

double CompressorRatioSlope(int32_t index) {
  // The slopes are 1 - 1/r for r = 1, 1.5, 2, 3, 4 and 5, and 1.0 for a ratio without limit. An
  // index outside 0 to 6 gives 0, the same as no compression.
  static constexpr double kSlopes[] = {0, 0.333333, 0.5, 0.666666, 0.75, 0.8, 1.0};
  return index >= 0 && index <= 6 ? kSlopes[index] : 0.0;
}

void BuildGainCurve(const LEffectParam& param, int64_t start, int64_t end, std::vector<LGainPoint>* points) {
  points->clear();
  // The gain is stored as an offset from unity: 100 percent gives 0, 0 percent gives -1 and 400
  // percent gives 3.
  WalkCurve(param, start, end, [&](double value, int64_t at) { points->push_back({value / 100.0 - 1.0, at}); });
  // The sort is stable so that points sharing a position keep the order in which WalkCurve emitted
  // them.
  std::stable_sort(points->begin(), points->end(),
                   [](const LGainPoint& a, const LGainPoint& b) { return a.position < b.position; });
}

void BuildPanCurve(const LEffectParam& param, int64_t start, int64_t end, uint8_t channels,
                   std::vector<LPanPoint>* points) {
  points->clear();
  WalkCurve(param, start, end, [&](double value, int64_t at) {
    LPanPoint p;
    p.channelCount = channels;
    p.position = at;
    // The sign is turned round for the pan point: an effect value of 50 becomes a pan amount of
    // -0.5.
    p.SetPanAmount(-value / 100.0);
    points->push_back(p);
  });
  std::stable_sort(points->begin(), points->end(),
                   [](const LPanPoint& a, const LPanPoint& b) { return a.position < b.position; });
}

LAudioClipEffect::LAudioClipEffect(const LFieldClassSpec& spec, const LAudioClipTraits& traits)
    : LFieldEffect<LEffect>(spec), traits(traits) {}

bool LAudioClipEffect::HasKeyframes() const {
  if (traits.keyed) return true;
  // The amplification is the one type that looks at its parameters here; its row is not marked
  // keyed.
  if (typeId == 1001) return LFieldEffect<LEffect>::HasKeyframes();
  return false;
}

void LAudioClipEffect::SplitKeyframes(LEffect* other, double position) {
  // Only the amplification's keys follow a split clip.
  if (typeId == 1001 && other && other->typeId == typeId) LFieldEffect<LEffect>::SplitKeyframes(other, position);
}

double LAudioClipEffect::Value(const char* key) const {
  // Reads the parameter's plain value and ignores its keyframes, so a processor built from it
  // stays constant over the clip. An unknown key gives 0.
  const LEffectParam* p = Number(key);
  return p ? p->value : 0.0;
}

void LAudioClipEffect::WriteParams(LStringA* out) const {
  if (!traits.flat) {
    LFieldEffect<LEffect>::WriteParams(out);
    return;
  }
  out->Clear();
  // Writes key=value pairs joined by '&', in flatOrder and not in field order. The phaser, for
  // example, writes gn before del. Integers live in ints and numbers in fieldParams, both indexed
  // by the field's place in the spec.
  for (int32_t n = 0; n < traits.flatCount; ++n) {
    const LFieldSpec& f = spec.fields[traits.flatOrder[n]];
    if (n) out->AppendChar('&');
    out->Append(f.key);
    out->AppendChar('=');
    char number[64] = {};
    if (f.kind == LFieldKind::kInt) {
      AppendFormatStringA(out, "%i", FormatArgs(ints[traits.flatOrder[n]]).data());
      continue;
    }
    double v = static_cast<const LEffectParam*>(fieldParams[traits.flatOrder[n]])->value;
    // Infinity and NaN have no fixed-point digits, so they take the general conversion.
    if (std::isfinite(v))
      DoubleToFixedA(number, v, 6);
    else
      DoubleToTextA(number, v);
    out->Append(number);
  }
  out->Terminate();
}

void LAudioClipEffect::ReadParams(const char* text) {
  if (!traits.flat) {
    LFieldEffect<LEffect>::ReadParams(text);
    return;
  }
  LParamMap map;
  // Fields are looked up by key, so the order in the text does not matter. Null text counts as
  // empty and puts the number fields back to their defaults.
  map.Parse(text ? text : "");
  for (int32_t i = 0; i < spec.count; ++i) {
    const LFieldSpec& f = spec.fields[i];
    const char* value = map.Get(f.key, "");
    if (f.kind == LFieldKind::kInt) {
      int32_t v = ReadParamInt32(value, static_cast<int32_t>(f.value));
      // Values from a file stay within what the processors were made for.
      if (f.minimum < f.maximum) v = static_cast<int32_t>(std::clamp<double>(v, f.minimum, f.maximum));
      ints[i] = v;
      continue;
    }
    auto* param = static_cast<LEffectParam*>(fieldParams[i]);
    if (!param) continue;
    // A missing key and a key with an empty value look the same here, and both give the field's
    // default.
    if (!*value) {
      param->value = f.value;
      continue;
    }
    double v = 0.0;
    if (!ParseDoubleA(value, &v) || !std::isfinite(v)) continue;  // refused: the value stays
    double low = f.minimum;
    if (typeId == 1026 && i == 0) low = 1.0;  // the vibrato's frequency runs from 1 Hz
    param->value = std::clamp(v, low, f.maximum);
  }
}

LAudioSourceRef& LAudioClipEffect::CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream,
                                                   int64_t startMs, int64_t endMs) const {
  // out is cleared before upstream is read, so the two must not be the same object. A case that
  // fails leaves out empty, and the check after the switch fills it.
  out = LAudioSourceRef();
  switch (typeId) {
    case 1001: {
      std::vector<LGainPoint> points;
      BuildGainCurve(*Number("amplify"), startMs, endMs, &points);
      // The processor takes a plain array, so the points are copied out of the vector. WalkCurve
      // guarantees that the array is not empty.
      auto* owned = new (std::nothrow) LGainPoint[points.size()];
      if (!owned) {
        ReportAllocationFailure();
        break;
      }
      std::copy(points.begin(), points.end(), owned);
      auto* curve = CheckedNew<LGainCurveProcessor>(upstream, owned, static_cast<int32_t>(points.size()));
      // The array belongs to the processor once that exists. If the processor cannot be allocated,
      // nothing else holds the array and it must be freed here.
      if (!curve) {
        delete[] owned;
        break;
      }
      // A gain above unity can leave the range the consumers' limiter guards.
      for (const LGainPoint& p : points)
        if (p.offset > 0.0) curve->peakBound = 16.0f;
      out = LAudioSourceRef(curve);
      break;
    }
    case 1002: {
      // The chorus takes its gain first, unlike its field list. The modulation is scaled by a
      // thousandth, so a stored 50 becomes 0.05.
      RunDsp(out, upstream, kDspChorus,
             {static_cast<double>(Trunc(Value("gain"))), static_cast<double>(Trunc(Value("delay"))),
              Trunc(Value("modulation")) * 0.001, static_cast<double>(Trunc(Value("depth")))});
      // The result is brought back to the upstream's rate and channel count, so the chorus does
      // not change the format seen by the next node. With no upstream, 44100 Hz mono is used.
      int32_t rate = upstream ? upstream->sampleRate : 44100;
      uint8_t channels = upstream ? upstream->channels : 1;
      ConvertAudioSourceFormat(rate, channels, &out);
      break;
    }
    case 1003: {
      LCompressorEffect compressor;
      compressor.threshold = Byte(Trunc(Value("threshold")));
      // The ratio is an index into the slope table, not a ratio. Index 2 has slope 0.5 and gives
      // 10^-0.025, about 0.944; index 0 gives exactly 1. The mask turns a negative index into a
      // large one, such as -1 into 255, which the table answers with slope 0.
      compressor.ratioFactor = std::pow(10.0, -0.05 * CompressorRatioSlope(Trunc(Value("ratio")) & 0xFF));
      compressor.attack = 45;
      compressor.release = 500;
      compressor.limit = Byte(Trunc(Value("limit")));
      compressor.CreateProcessor(&out, upstream);
      break;
    }
    case 1004:
      // The degree goes from percent to a fraction. The level is cut to whole decibels and then
      // made a linear factor: -6.5 becomes -6, about 0.501, and -20 gives 0.1.
      RunDsp(out, upstream, kDspDistortion,
             {Value("degree") * 0.01, static_cast<float>(std::pow(10.0, 0.05 * Byte(Trunc(Value("level")))))});
      break;
    case 1005:
      RunDsp(
          out, upstream, kDspEcho,
          {static_cast<double>(Trunc(Value("gain"))), static_cast<double>(std::clamp(Trunc(Value("time")), 1, 4000))});
      break;
    case 1006:
      RunDsp(out, upstream, kDspFlanger,
             {static_cast<double>(Trunc(Value("delay"))), Trunc(Value("modulation")) * 0.001,
              static_cast<double>(Trunc(Value("depth"))), static_cast<double>(Trunc(Value("gain")))});
      break;
    case 1007: {
      LHighPassBiquadEffect highPass;
      highPass.frequency = Trunc(Value("frequency"));
      highPass.CreateProcessor(&out, upstream);
      break;
    }
    case 1008:
      RunDsp(out, upstream, kDspReverb,
             {static_cast<double>(Trunc(Value("decay"))),
              static_cast<double>(static_cast<uint8_t>(Trunc(Value("diffusion")))),
              static_cast<double>(Byte(Trunc(Value("wetgain")))), static_cast<double>(Byte(Trunc(Value("drygain"))))});
      break;
    case 1011:
      RunDsp(out, upstream, kDspLowPass, {static_cast<double>(Trunc(Value("frequency")))});
      break;
    case 1012: {
      LNoiseRemovalEffect removal;
      int8_t t = Byte(Trunc(Value("level")));
      // The four thresholds lie around the level: -30 gives -27, -30, -33 and -30. Byte limits the
      // shifted ones again, because a level near -127 would otherwise leave the int8_t range.
      int8_t thresholds[4] = {Byte(t + 3), t, Byte(t - 3), t};
      std::copy(thresholds, thresholds + 4, removal.thresholds);
      removal.CreateProcessor(&out, upstream);
      break;
    }
    case 1014: {
      LNormalizeSettings settings;
      settings.targetPeak = static_cast<float>(Value("PeakLevelPercent")) * 0.01f;
      settings.method = 0;
      // The preset and percentile come from the application's settings and not from the effect, so
      // they are read anew each time a node is built.
      settings.preset = ReadSettingInt(u"Settings", u"NormalizePreset", 1);
      settings.percentile = ReadSettingFloat(u"Settings", u"NormalizePercentile", 95.0f);
      // The normalizer works on this reference through the settings, so a copy keeps upstream as
      // it was. A result other than 0 means failure, and the sound then continues without
      // normalization.
      LAudioSourceRef stream = upstream ? upstream : LAudioSourceRef(nullptr);
      settings.stream = &stream;
      LSilentProgressSink quiet;
      out = NormalizeAudioStream(&quiet, &settings) == 0 ? stream : upstream;
      break;
    }
    case 1019: {
      LDeEsserEffect deEsser;
      deEsser.frequency = Int("afhz", 2700);
      // Sensitivity and strength are stored in percent and passed as fractions: the default cst of
      // 66 becomes 0.66.
      deEsser.threshold = static_cast<float>(Value("sen")) * 0.01f;
      deEsser.ratio = static_cast<float>(Value("cst")) * 0.01f;
      deEsser.CreateProcessor(&out, upstream);
      break;
    }
    case 1020: {
      LNoiseGateEffect gate;
      // Both levels are held as signed bytes, so Byte keeps them within -127 to 127 before they
      // are narrowed.
      gate.threshold = Byte(Int("thr", -30));
      gate.attenuation = Byte(Int("atn", -127));
      gate.hold = Int("hld", 200);
      gate.release = Int("rls", 0);
      gate.attack = Int("atk", 0);
      gate.CreateProcessor(&out, upstream);
      break;
    }
    case 1021:
      RunDsp(out, upstream, kDspPhaser,
             {static_cast<double>(std::clamp(Int("del", 5), 0, 10)), static_cast<double>(Trunc(Value("gn")))});
      break;
    case 1022: {
      LPitchShiftEffect pitch(kPitchShiftEffectTypeId);
      // The stored percentage becomes a factor, so 100 leaves the pitch as it is and 200 doubles
      // it.
      pitch.factor = Value("adj") * 0.01;
      pitch.mode = 1;
      pitch.CreateProcessor(&out, upstream);
      break;
    }
    case 1025:
      // The frequency goes first here, although the flat text writes dp before fhz.
      RunDsp(out, upstream, kDspTremolo, {Value("fhz"), static_cast<double>(static_cast<int16_t>(Trunc(Value("dp"))))});
      break;
    case 1026:
      RunDsp(out, upstream, kDspVibrato, {Value("fhz"), Value("dpst")});
      break;
    case 1027:
      RunDsp(out, upstream, kDspWahWah,
             {static_cast<double>(static_cast<int16_t>(Trunc(Value("res")))),
              static_cast<double>(static_cast<int16_t>(Trunc(Value("dp")))),
              static_cast<double>(static_cast<int16_t>(Int("cfhz", 500))), Value("wfhz")});
      break;
    default:  // Click/Pop Removal: its stream comes with the AI tools
      PassOn(out, upstream);
  }
  // Catches the cases that ended without a node, such as a failed allocation, so all paths return
  // through the same null form.
  if (!out) out = LAudioSourceRef(nullptr);
  return out;
}

bool BuildAudioClipNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, const LEffect& effect, int64_t startMs,
                        int64_t endMs) {
  // True means that the effect was handled here, even if its sound only passes through. False
  // leaves out untouched, so the caller can try another builder.
  switch (effect.typeId) {
    case kEffectTypePan: {
      const auto* pan = dynamic_cast<const LEffectParam*>(&effect);
      if (!pan) return false;
      uint8_t channels = upstream ? upstream->channels : 1;
      // The pan is built for 1 to 8 channels; a source with any other count passes through
      // unpanned.
      if (channels < 1 || channels > 8) {
        PassOn(out, upstream);
        return true;
      }
      std::vector<LPanPoint> points;
      // A mono source gets points for two channels, since panning needs two sides to move the
      // sound between.
      BuildPanCurve(*pan, startMs, endMs, channels == 1 ? 2 : channels, &points);
      out = LAudioSourceRef(CheckedNew<LPanStream>(upstream, &points));
      return true;
    }
    case kEffectTypeAmRadio:
      RunDsp(out, upstream, kDspAmRadio, {});
      return true;
    case kEffectTypeTelephone:
      RunDsp(out, upstream, kDspTelephone, {});
      return true;
    default:
      return false;
  }
}

void RegisterAudioClipEffects() {
  // Each row is registered under its own type id with the shared factory, so the table alone
  // decides which types exist here.
  for (const LAudioClipClass& c : kClasses) RegisterEffectClass(c.spec.typeId, c.spec.typeId, &MakeAudioClipEffect);
}
