/*
 * Implements two colour effects that keep their settings as "key=value" text. ReadParams parses
 * the text into fields, WriteParams produces it again, and CreateRenderNode leaves the drawing to
 * BuildEffectRenderNode. Both effects hold derived data next to their settings: Levels has a table
 * per curve, Gradient Map has three channel values taken from its first stop. Code that changes
 * curves or stops has to refresh the derived part, as the constructors and ReadParams do here.
 */
#include "effects/LevelsGradientEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/formats/ParamMap.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"
#include "base/text/Strings.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"

namespace {

// Same order as the curves array. A prefix is joined with "s", "m", "h", "os" or "oh", so the
// master's input black is "rgbs" and the red one "rs".
const char* const kCurvePrefixes[4] = {"rgb", "r", "g", "b"};

// Asks for six decimals and falls back to the general number form when the fixed form can't be
// made.
void AppendFixed(std::string& out, double value) {
  char text[260];
  if (!DoubleToFixedA(text, value, 6)) DoubleToTextA(text, value);
  out += text;
}

// Leading blanks, an optional sign, leading decimal digits; the default when
// missing or empty. Only the low 8 bits are kept by the caller.
int64_t ReadDecimal(const LParamMap& map, const std::string& key, int64_t missing) {
  const char* v = map.Get(key.c_str(), nullptr);
  if (!v || !*v) return missing;
  return StrToInt64A(v);
}

// Replaces what out held, so the caller must pass the complete text.
void SetText(LStringA* out, const std::string& text) {
  out->Clear();
  out->Append(text.c_str());
  out->Terminate();
}

// Leading hexadecimal digits, the low 32 bits; 0 when the first character
// is no digit.
uint32_t LeadingHex(const char* text) {
  uint32_t v = 0;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    uint32_t d;
    if (c >= '0' && c <= '9') d = uint32_t(c - '0');
    else if (c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
    else break;
    // A ninth digit pushes the first one out: "1FF000000" gives FF000000.
    v = (v << 4) | d;
  }
  return v;
}

// Accepts "gm", at least one digit and a final "c": "gm0c" and "gm12c" count, while "gmc", "gm0p"
// and "gmsize" do not.
bool IsStopColourKey(const char* key) {
  if (key[0] != 'g' || key[1] != 'm') return false;
  const char* p = key + 2;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  return p[0] == 'c' && p[1] == 0;
}

}  // namespace

// The settings have their defaults already, but a table holds zeros until it is built.
LLevelsEffect::LLevelsEffect() : LEffect(kEffectTypeLevels) {
  for (LLevelsCurve& c : curves) BuildToneCurveTable(c);
}

LLevelsEffect::LLevelsEffect(const LLevelsEffect& other) : LEffect(other) {
  for (int i = 0; i < 4; ++i) {
    curves[i] = other.curves[i];
    BuildToneCurveTable(curves[i]);
  }
}

LFrameSourcePtr& LLevelsEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                 const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

// The tables are left out because they follow from the five settings. A midtone that is NaN makes
// two effects unequal, even an effect and itself.
bool LLevelsEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LLevelsEffect*>(&other);
  if (!o || o->typeId != typeId) return false;
  for (int i = 0; i < 4; ++i) {
    const LLevelsCurve &a = curves[i], &b = o->curves[i];
    if (a.inputBlack != b.inputBlack || a.inputWhite != b.inputWhite || !(a.midtone == b.midtone) ||
        a.outputBlack != b.outputBlack || a.outputWhite != b.outputWhite)
      return false;
  }
  return true;
}

void LLevelsEffect::WriteParams(LStringA* out) const {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    const LLevelsCurve& c = curves[i];
    const std::string p = kCurvePrefixes[i];
    if (i) text += '&';
    text += p + "s=" + std::to_string(c.inputBlack) + "&" + p + "m=";
    AppendFixed(text, c.midtone);
    text += "&" + p + "h=" + std::to_string(c.inputWhite) + "&" + p + "os=" + std::to_string(c.outputBlack) + "&" +
            p + "oh=" + std::to_string(c.outputWhite);
  }
  SetText(out, text);
}

void LLevelsEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  for (int i = 0; i < 4; ++i) {
    LLevelsCurve& c = curves[i];
    const std::string p = kCurvePrefixes[i];
    // The cast keeps the low 8 bits: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
    c.inputBlack = uint8_t(ReadDecimal(map, p + "s", 0));
    // A missing or empty midtone gives 0.5, but text that is no number gives 0.
    double mid = 0.5;
    const char* m = map.Get((p + "m").c_str(), nullptr);
    if (m && *m && !ParseDoubleA(m, &mid)) mid = 0;
    c.midtone = float(mid);
    c.inputWhite = uint8_t(ReadDecimal(map, p + "h", 255));
    c.outputBlack = uint8_t(ReadDecimal(map, p + "os", 0));
    c.outputWhite = uint8_t(ReadDecimal(map, p + "oh", 255));
    // Has to come after the five fields of this curve are set, since the table is computed from
    // them.
    BuildToneCurveTable(c);
  }
}

// Copies the curves together with their tables, so no rebuild is needed. An effect of another
// class, null or the effect itself is left alone.
void LLevelsEffect::CopySettingsTo(LEffect* other) const {
  auto* o = dynamic_cast<LLevelsEffect*>(other);
  if (!o || o == this) return;
  for (int i = 0; i < 4; ++i) o->curves[i] = curves[i];
}

std::vector<LGradientMapStop> LGradientMapEffect::DefaultStops() { return {{0xFF000000u, 0.0f}, {0xFFFFFFFFu, 1.0f}}; }

// The channels start at 0, which agrees with the black first default stop, so TakeFirstStopColour
// need not run here.
LGradientMapEffect::LGradientMapEffect()
    : LEffectParam(kEffectTypeGradientMap, 0, 1, 0, 1),
      red(0, 0, 0, 0, 255),
      green(0, 0, 0, 0, 255),
      blue(0, 0, 0, 0, 255),
      stops(DefaultStops()) {}

// The channel values are taken from the first stop again, so a value changed in red, green or blue
// alone does not survive copying.
LGradientMapEffect::LGradientMapEffect(const LGradientMapEffect& other)
    : LEffectParam(other), overlay(other.overlay), red(other.red), green(other.green), blue(other.blue),
      stops(other.stops) {
  TakeFirstStopColour();
}

// Splits the packed colour and ignores its top byte: 0xFF336699 gives 51, 102 and 153. An empty
// list gives black.
void LGradientMapEffect::TakeFirstStopColour() {
  const uint32_t c = stops.empty() ? 0 : stops.front().colour;
  red.value = (c >> 16) & 0xFF;
  green.value = (c >> 8) & 0xFF;
  blue.value = c & 0xFF;
}

LFrameSourcePtr& LGradientMapEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                      const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

// Stops are compared by place in the list, so the same stops in another order are unequal. The
// three channel parameters are not compared. The negated test makes a NaN position unequal.
bool LGradientMapEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LGradientMapEffect*>(&other);
  if (!o || o->typeId != typeId || o->overlay != overlay || !LEffectParam::Equals(*o)) return false;
  if (o->stops.size() != stops.size()) return false;
  for (size_t i = 0; i < stops.size(); ++i)
    if (stops[i].colour != o->stops[i].colour ||
        !(std::fabs(stops[i].position - o->stops[i].position) <= 1.1920929e-7f))
      return false;
  return true;
}

// Writes the strength's own keys, the overlay flag, a colour and position pair per stop, and last
// the number of stops. The default stops give "gm0c=ff000000", "gm1c=ffffffff" and "gmsize=2".
void LGradientMapEffect::WriteParams(LStringA* out) const {
  LStringA own;
  LEffectParam::WriteParams(&own);
  std::string text = own.c_str() ? own.c_str() : "";
  text += "&overlay=";
  text += overlay ? "1" : "0";
  char number[64];
  for (size_t i = 0; i < stops.size(); ++i) {
    std::snprintf(number, sizeof number, "&gm%zuc=%x&gm%zup=", i, stops[i].colour, i);
    text += number;
    AppendFixed(text, stops[i].position);
  }
  text += "&gmsize=" + std::to_string(stops.size());
  SetText(out, text);
}

void LGradientMapEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  LEffectParam::ReadParams(text);
  const char* o = map.Get("overlay", "");
  // A number other than 1 turns the overlay off, as does a missing key.
  overlay = *o && StrToInt64A(o) == 1 ? 1 : 0;
  uint64_t count = 0;
  const char* size = map.Get("gmsize", "");
  // A negative size is not parsed; it leaves the count at 0, which leads to the default stops.
  if (*size && *size != '-') count = StrToUInt64A(size);
  // A count beyond the stops the text names would make default stops for ever.
  uint64_t colourKeys = 0;
  for (const LParamMap::Node* n = map.FirstNode(); n; n = LParamMap::NextNode(n))
    if (IsStopColourKey(n->key.c_str())) ++colourKeys;
  // With "gmsize=1000" and two colour keys in the text, two stops are read, numbers 0 and 1.
  count = std::min({count, colourKeys, kMostGradientStops});
  stops.clear();
  char key[40];
  for (uint64_t i = 0; i < count; ++i) {
    LGradientMapStop s;
    std::snprintf(key, sizeof key, "gm%llup", (unsigned long long)i);
    const char* c = nullptr;
    char ckey[40];
    std::snprintf(ckey, sizeof ckey, "gm%lluc", (unsigned long long)i);
    c = map.Get(ckey, "");
    // Without a colour key for this number the stop keeps the colour LGradientMapStop starts with.
    if (*c) {
      char head[260];
      std::strncpy(head, c, 259);
      // strncpy writes no end mark when the text fills all 259 places, so it is set by hand.
      head[259] = 0;
      s.colour = LeadingHex(head);
    }
    const char* p = map.Get(key, "");
    double pos = 0;
    if (*p && !ParseDoubleA(p, &pos)) pos = 0;
    // Limits the position to 0..1: -0.2 becomes 0 and 1.5 becomes 1. NaN fails the first
    // comparison and also becomes 0.
    s.position = pos >= 0 ? (pos <= 1 ? float(pos) : 1.0f) : 0.0f;
    stops.push_back(s);
  }
  // Keeps the list from being empty after reading. The channels are taken afterwards so that they
  // match the final first stop.
  if (stops.empty()) stops = DefaultStops();
  TakeFirstStopColour();
}

LEffect* MakeLevelsGradientEffect(int32_t typeId) {
  if (typeId == kEffectTypeLevels) return CheckedNew<LLevelsEffect>();
  if (typeId == kEffectTypeGradientMap) return CheckedNew<LGradientMapEffect>();
  return nullptr;
}
