// Effects of project files below version 7: the old video effect numbers
// and the old sound processes, mapped onto today's effect types and named
// parameters through the parameter access the effect subsystem registers.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/formats/ParamMap.h"
#include "base/text/InvariantNumber.h"
#include "project/Effect.h"
#include "project/EffectFactory.h"
#include "project/RecordValues.h"
#include "project/clips/Clip.h"
#include "project/file/OldProjectReader.h"
#include "project/file/ProjectLoadServices.h"

namespace {

enum : int32_t {
  kNoise = 5,
  kColorAdjustments = 6,
  kPixelate = 15,
  kCrop = 17,
  kSaturation = 24,
  kHue = 25,
  kTemperature = 26,
  kMotion = 30,
  kBlur = 59,
  kSharpen = 60,
  kNoiseReduction = 72,
  kFilterPlugIn = 500,
};

// Gathers the effects made for one old effect. They reach the clip only through Finish; when keep
// is false or the mapping returns early, the destructor frees them, so no case has to clean up.
class LMade {
 public:
  LMade(LClip& clip, bool keep) : clip_(clip), keep_(keep), services_(GetProjectLoadServices()) {}
  ~LMade() { FreeEffectList(list_); }

  LEffect* Make(int32_t type) {
    LEffect* e = CreateEffect(type);
    // Linking at the end keeps the order of creation, so in case 19 the crop comes before the
    // motion.
    if (!e) return nullptr;
    *EffectListEnd(list_) = e;
    return e;
  }
  void Set(LEffect* e, const char* name, double value) {
    // A null effect is accepted here and in Keys, so the cases can pass on Make's result even when
    // the effect could not be created.
    if (e) services_.SetEffectParam(*e, name, value);
  }
  void Keys(LEffect* e, const char* name, std::initializer_list<std::pair<double, double>> keys) {
    if (!e) return;
    for (const auto& k : keys) services_.AddEffectKeyframe(*e, name, k.first, k.second);
  }
  // False means that the clip got no effect: the old number is unknown, the effect could not be
  // made, the frame size was zero, or keep is false. In the last case the parameters were still
  // mapped, then dropped.
  bool Finish() {
    if (!list_) return false;
    if (!keep_) return false;
    clip_.AppendEffectList(list_);
    return true;
  }

 private:
  LClip& clip_;
  bool keep_;
  LProjectLoadServices& services_;
  LEffect* list_ = nullptr;
};

// Old files wrote "." whatever the writer's locale was.
double DecimalText(const char* text, double fallback) {
  double value = fallback;
  if (*text) ParseDoubleInvariant(text, &value);
  return value;
}

double Decimal(const LParamMap& map, const char* key) { return DecimalText(map.Get(key, ""), 0.0); }

double Integer(const LParamMap& map, const char* key) { return RecordInt32(map, key, 0); }

}  // namespace

bool ApplyOldEffect(LClip& clip, int32_t oldNumber, const char* data, int32_t width, int32_t height, bool keep) {
  LParamMap map;
  map.Parse(data ? data : "");
  LMade made(clip, keep);
  switch (oldNumber) {
    // These numbers are still valid as today's types, and their data goes unchanged to the
    // effect's own reader instead of through the map.
    case 1: case 2: case 3: case 4: case 7: case 8: case 9: case 10: case 11: case 14: case kFilterPlugIn:
      if (LEffect* e = made.Make(oldNumber)) e->ReadParams(data ? data : "");
      break;
    case 5:
      // The old share becomes a percentage: 0.25 gives 25.
      made.Set(made.Make(kNoise), "intensity", Decimal(map, "n") * 100.0);
      break;
    case 6: {
      LEffect* e = made.Make(kColorAdjustments);
      made.Set(e, "brightness", Integer(map, "b"));
      made.Set(e, "contrast", Integer(map, "c"));
      made.Set(e, "gamma", Decimal(map, "g"));
      break;
    }
    case 13: {
      LEffect* e = made.Make(kMotion);
      // One full turn over the clip, during which the scale dips to 0.7 at a quarter and at three
      // quarters and is back at 1 in the middle and at the end.
      made.Keys(e, "rotation", {{0, 0}, {1, 360}});
      made.Keys(e, "scale", {{0, 1}, {0.25, 0.7}, {0.5, 1}, {0.75, 0.7}, {1, 1}});
      break;
    }
    case 15:
      made.Keys(made.Make(kPixelate), nullptr, {{0, 1}, {1, 50}});
      break;
    case 16: {
      const double s = Decimal(map, "s");
      // One signed number covered both effects: 2 becomes a sharpen of 2, -3 a blur of 3, and 0 a
      // blur of 0.
      made.Set(made.Make(s > 0 ? kSharpen : kBlur), nullptr, std::fabs(s));
      break;
    }
    case 17: {
      // Pixels become percentages of the frame, so a zero size would divide by zero; no effect is
      // made then. With a width of 640, a left edge of 64 gives 10.
      if (width == 0 || height == 0) break;
      LEffect* e = made.Make(kCrop);
      made.Set(e, "x1", Integer(map, "l") * 100.0 / width);
      made.Set(e, "y1", Integer(map, "t") * 100.0 / height);
      made.Set(e, "x2", Integer(map, "r") * 100.0 / width);
      made.Set(e, "y2", Integer(map, "b") * 100.0 / height);
      break;
    }
    case 19: {
      if (width == 0 || height == 0) break;
      LEffect* crop = made.Make(kCrop);
      const char* sides[4][3] = {{"x1", "sl", "el"}, {"y1", "st", "et"}, {"x2", "sr", "er"}, {"y2", "sb", "eb"}};
      for (int k = 0; k < 4; ++k) {
        // Even rows are the horizontal sides and are measured against the width, odd rows against
        // the height. Reordering the table would break this pairing.
        const double size = k % 2 ? height : width;
        made.Keys(crop, sides[k][0],
                  {{0, Integer(map, sides[k][1]) * 100.0 / size}, {1, Integer(map, sides[k][2]) * 100.0 / size}});
      }
      made.Keys(made.Make(kMotion), "scale", {{0, Decimal(map, "ss")}, {1, Decimal(map, "es")}});
      break;
    }
    case 20: {
      // The old speed is a percentage: "50" gives 0.5, and a missing value counts as 100, so
      // normal speed. Speed belongs to the clip itself, so no effect is made and keep plays no
      // part.
      const double speed = DecimalText(map.Get("s", ""), 100.0) / 100.0;
      // A speed that cannot play is left alone.
      if (!std::isfinite(speed) || speed == 0.0) return false;
      clip.SetSpeed(speed);
      return true;
    }
    case 21:
      made.Set(made.Make(kMotion), "rotation", Integer(map, "a"));
      break;
    case 24: case 25: case 26: {
      const char* key = oldNumber == 24 ? "saturation" : oldNumber == 25 ? "hue" : "temperature";
      // For these three the old number equals today's type, so it is passed straight to Make; only
      // the key differs.
      made.Set(made.Make(oldNumber), nullptr, Integer(map, key));
      break;
    }
    case 27: {
      LEffect* e = made.Make(kMotion);
      switch (RecordInt32(map, "autozoom", 0)) {
        case 1:
          made.Set(e, "scale", 2);
          made.Keys(e, "positionx", {{0, -20}, {1, 20}});
          break;
        case 2: made.Keys(e, "scale", {{0, 1}, {1, 1.5}}); break;
        case 3: made.Keys(e, "scale", {{0, 1.5}, {1, 1}}); break;
        // Also taken when "autozoom" is missing, since it then reads as 0. At double size the
        // picture moves from 20 to -20, the opposite way to mode 1.
        default:
          made.Set(e, "scale", 2);
          made.Keys(e, "positionx", {{0, 20}, {1, -20}});
          break;
      }
      break;
    }
    case 72: {
      LEffect* e = made.Make(kNoiseReduction);
      made.Set(e, "strength", Integer(map, "t"));
      made.Set(e, "smoothing", Integer(map, "m"));
      break;
    }
    default:
      // An unknown number leaves the list empty, so Finish returns false.
      break;
  }
  return made.Finish();
}

namespace {

struct LSoundProcess {
  const char* name;
  int32_t type;
  // Unused pairs are null from the initialisation, and the mapping loop stops at the first null
  // one, so a row's pairs must be filled from the front.
  const char* keys[4][2];  // old key, parameter
};

const LSoundProcess kSoundProcesses[] = {
    {"Amplify", 1001, {{"Gain", "amplify"}}},
    {"Chorus", 1002, {{"Delay", "delay"}, {"Modulation", "modulation"}, {"Depth", "depth"}, {"Gain", "gain"}}},
    {"Compressor", 1003, {{"Threshold", "threshold"}, {"Ratio", "ratio"}, {"Limit", "limit"}}},
    {"Distortion", 1004, {{"Degree", "degree"}, {"Level", "level"}}},
    {"Echo", 1005, {{"Gain", "gain"}, {"Delay", "time"}}},
    {"Flanger", 1006, {{"Delay", "delay"}, {"Modulation", "modulation"}, {"Depth", "depth"}, {"Gain", "gain"}}},
    {"High Pass", 1007, {{"Frequency", "frequency"}}},
    {"Reverb", 1008, {{"Decay", "decay"}, {"Diffusion", "diffusion"}, {"DBWet", "wetgain"}, {"DBDry", "drygain"}}},
};

}  // namespace

// The new effect is attached to nothing, so the caller has to take it over. Names are matched
// without regard to case.
LEffect* MapOldSoundProcess(const char* data) {
  LParamMap map;
  map.Parse(data ? data : "");
  const char* type = map.Get("type", "");
  for (const LSoundProcess& p : kSoundProcesses) {
    if (StrCompareNoCaseA(type, p.name) != 0) continue;
    LEffect* effect = CreateEffect(p.type);
    if (!effect) return nullptr;
    for (const auto& key : p.keys) {
      if (!key[0]) break;
      // Presence is tested on the text because the integer alone could not tell a missing key from
      // a stored 0; a stored 0 is set.
      const char* value = map.Get(key[0], "");
      // A missing key leaves the parameter at its default.
      if (*value) GetProjectLoadServices().SetEffectParam(*effect, key[1], RecordInt32(map, key[0], 0));
    }
    return effect;
  }
  // A process of no known type is left out (it would otherwise ask for a
  // filter plug-in slot that has nothing to do with sound).
  return nullptr;
}
