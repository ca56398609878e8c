/*
 * Keeps the settings of eight particle effects: their defaults, comparison, copying, an indexed
 * view of their parameters and a text form made of key=value entries. RegisterParticleEffects ties
 * the type ids to one factory, which builds an object with its defaults; ReadParams then replaces
 * values from text, and WriteParams puts them out under the same keys. Keyframe calls pass through
 * a shared layer that asks the base first and then the parameters a kind adds itself. Fire differs
 * in that its red, green and blue follow from the first gradient stop, so they must be taken again
 * after the gradient changes.
 */
#include "effects/particles/ParticleEffects.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "effects/EffectClassTable.h"
#include "effects/ParamText.h"
#include "effects/brush/HandDrawnOverlay.h"

namespace {

LEffectParam Param(int32_t type, double value, double minimum, double maximum) {
  return LEffectParam(type, 0, value, minimum, maximum);
}

// strtol's reading of an integer entry, 0 when missing.
int32_t ReadInt(const LParamMap& map, const char* key, int32_t fallback = 0) {
  const char* text = map.Get(key, nullptr);
  // The fallback covers a missing or empty entry. Text without a leading number reads as 0
  // instead, and "12abc" reads as 12.
  if (!text || !text[0]) return fallback;
  long v = std::strtol(text, nullptr, 10);
  // long can be wider than 32 bits, and a plain cast would wrap: "3000000000" is held at
  // 2147483647.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void SetRgb(LParticleEffect& e, double r, double g, double b) {
  e.red.value = r;
  e.green.value = g;
  e.blue.value = b;
}

// One row per preset with five stops each: position in percent, then red, green and blue.
// ApplyFireGradientPreset checks its argument against a literal 7, which must follow the number of
// rows.
constexpr uint8_t kPresetStops[7][5][4] = {
    {{5, 255, 255, 255}, {35, 237, 220, 36}, {50, 237, 126, 36}, {70, 235, 36, 9}, {100, 18, 18, 18}},
    {{10, 234, 204, 187}, {20, 255, 221, 147}, {50, 254, 189, 89}, {80, 254, 142, 81}, {100, 20, 4, 4}},
    {{5, 255, 255, 255}, {20, 254, 244, 50}, {50, 221, 189, 54}, {80, 235, 217, 49}, {95, 20, 10, 0}},
    {{5, 125, 218, 247}, {20, 175, 253, 104}, {50, 36, 246, 77}, {80, 0, 128, 54}, {90, 0, 20, 5}},
    {{5, 135, 145, 219}, {20, 50, 237, 255}, {50, 37, 155, 205}, {80, 0, 74, 173}, {90, 40, 0, 16}},
    {{5, 90, 95, 184}, {20, 203, 108, 228}, {50, 140, 82, 255}, {80, 141, 9, 127}, {90, 43, 0, 15}},
    {{0, 28, 168, 255}, {40, 255, 217, 0}, {52, 255, 131, 82}, {65, 247, 61, 10}, {100, 2, 3, 3}},
};

}  // namespace

// ---- the shared part ----

bool LParticleKindEffect::HasKeyframes() const {
  // Own(i) is used without a null check here and in the next three methods, so a kind's OwnCount
  // must not exceed what its Own can return. A parameter missing from Own would keep its keyframes
  // out of reach of these calls.
  if (LParticleEffect::HasKeyframes()) return true;
  for (int32_t i = 0; i < OwnCount(); ++i)
    if (Own(i)->HasKeyframes()) return true;
  return false;
}

void LParticleKindEffect::ClearKeyframes() {
  LParticleEffect::ClearKeyframes();
  for (int32_t i = 0; i < OwnCount(); ++i) Own(i)->ClearKeyframes();
}

bool LParticleKindEffect::RemoveKeyframe(const void* key) {
  // The key is an opaque pointer that belongs to one parameter, so the search ends at the first
  // parameter that knows it. False means that none did.
  if (LParticleEffect::RemoveKeyframe(key)) return true;
  for (int32_t i = 0; i < OwnCount(); ++i)
    if (Own(i)->RemoveKeyframe(key)) return true;
  return false;
}

bool LParticleKindEffect::MoveKeyframe(const void* key, double position) {
  // Same search as RemoveKeyframe, base parameters first.
  if (LParticleEffect::MoveKeyframe(key, position)) return true;
  for (int32_t i = 0; i < OwnCount(); ++i)
    if (Own(i)->MoveKeyframe(key, position)) return true;
  return false;
}

LEffect* LParticleKindEffect::ByOrder(const LEffect* const* order, int32_t count, int32_t index) const {
  // Turns a position in a kind's parameter list into the parameter, or null when out of range. The
  // const_cast gives back write access to members of the non-const object that GetParam was called
  // on.
  return index >= 0 && index < count ? const_cast<LEffect*>(order[index]) : nullptr;
}

// ---- Balloons ----

LBalloonsEffect::LBalloonsEffect()
    : LParticleKindEffect(82, 5, 3000, 0.9, 1.0, 0.0, 1.0), wa(Param(82, 4.0, 0, 10)), wf(Param(82, 1.0, 0, 10)) {
  // Red sits in the low byte of these entries, so this is plain red. Fire's gradient stops use the
  // opposite order.
  for (uint32_t& c : colors) c = 0x000000FF;
}

LEffect* LBalloonsEffect::Clone() const { return CheckedNew<LBalloonsEffect>(*this); }

bool LBalloonsEffect::Equals(const LEffect& other) const {
  // The cast yields null for another kind of effect, and the check on o comes first so that
  // nothing is read through it.
  const auto* o = dynamic_cast<const LBalloonsEffect*>(&other);
  return o && o->typeId == typeId && BaseEquals(*o) && ftb == o->ftb && wa.Equals(o->wa) && wf.Equals(o->wf);
}

void LBalloonsEffect::WriteParams(LStringA* out) const {
  WriteBaseParams(out);
  AppendParamEntry(out, "wa", wa);
  AppendParamEntry(out, "wf", wf);
  // Written as 0 or 1, whatever non-zero value is held, because ReadParams looks for the character
  // 1.
  AppendFormatStringA(out, "&ftb=%d", FormatArgs(ftb ? 1 : 0).data());
  out->Terminate();
}

void LBalloonsEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadBaseParams(map);
  ReadParamEntry(map, "wa", &wa);
  ReadParamEntry(map, "wf", &wf);
  // Only the first character counts, and a missing entry switches ftb off instead of keeping the
  // old value.
  ftb = map.Get("ftb", "")[0] == '1' ? 1 : 0;
}

LEffect* LBalloonsEffect::GetParam(int32_t index) {
  // Callers address parameters by position, so reordering this list changes which one an index
  // means. The count passed below must match the list.
  const LEffect* order[] = {&red, &green, &blue, &wa, &wf, &scale, &opacity};
  return ByOrder(order, 7, index);
}

// ---- Snowflakes ----

LSnowflakesEffect::LSnowflakesEffect()
    : LParticleKindEffect(83, 5, 3000, 1.0, 1.0, 0.0, 1.0),
      sf(Param(83, 1.7, 0, 5)),
      sa(Param(83, 10, 0, 15)),
      ss(Param(83, 0.2, 0, 1)),
      ssv(Param(83, 0.2, 0, 0.5)),
      gl(Param(83, 0, 0, 40)),
      dv(Param(83, 0.25, 0, 0.8)) {}

LEffect* LSnowflakesEffect::Clone() const { return CheckedNew<LSnowflakesEffect>(*this); }

LEffectParam* LSnowflakesEffect::Own(int32_t i) {
  // This order serves the keyframe walk only and differs from the one in GetParam. The literal 6
  // has to grow with the list.
  LEffectParam* own[] = {&sf, &sa, &ss, &ssv, &gl, &dv};
  return i >= 0 && i < 6 ? own[i] : nullptr;
}

bool LSnowflakesEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LSnowflakesEffect*>(&other);
  return o && o->typeId == typeId && BaseEquals(*o) && pf == o->pf && lt == o->lt && scale.Equals(o->scale) &&
         opacity.Equals(o->opacity) && sf.Equals(o->sf) && sa.Equals(o->sa) && ss.Equals(o->ss) &&
         gl.Equals(o->gl) && dv.Equals(o->dv) && ssv.Equals(o->ssv);
}

void LSnowflakesEffect::WriteParams(LStringA* out) const {
  // Starts the text itself instead of calling WriteBaseParams, so red, green and blue are not part
  // of it.
  out->Clear();
  AppendFormatStringA(out, "pf=%d&lt=%d&b=", FormatArgs(pf, lt).data());
  AppendParamEntry(out, "scale", scale);
  AppendParamEntry(out, "opacity", opacity);
  AppendParamEntry(out, "sf", sf);
  AppendParamEntry(out, "sa", sa);
  AppendParamEntry(out, "ss", ss);
  AppendParamEntry(out, "gl", gl);
  AppendParamEntry(out, "dv", dv);
  AppendParamEntry(out, "ssv", ssv);
}

void LSnowflakesEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  // Missing pf and lt become 0, not the constructor's defaults, so a text should carry both.
  pf = ReadInt(map, "pf");
  lt = ReadInt(map, "lt");
  ReadParamEntry(map, "scale", &scale);
  ReadParamEntry(map, "opacity", &opacity);
  // Entries are found by key, so their order in the text does not matter. The first pair is
  // spelled out to fix the type that the braced ones after it take.
  for (auto [key, param] : {std::pair{"sf", &sf}, {"sa", &sa}, {"ss", &ss}, {"gl", &gl}, {"dv", &dv}, {"ssv", &ssv}})
    ReadParamEntry(map, key, param);
}

LEffect* LSnowflakesEffect::GetParam(int32_t index) {
  // Mixes inherited parameters with the kind's own; red, green and blue cannot be reached by index
  // here.
  const LEffect* order[] = {&ss, &scale, &opacity, &ssv, &sf, &sa, &gl, &dv};
  return ByOrder(order, 8, index);
}

// ---- Snow ----

LSnowEffect::LSnowEffect()
    : LParticleKindEffect(84, 25, 2300, 1.0, 0.5, 0.0, 1.0),
      dv(Param(84, 0.25, 0, 0.7)),
      f(Param(84, 0, 0, 1)),
      g(Param(84, 0, 0, 70)) {}

LEffect* LSnowEffect::Clone() const { return CheckedNew<LSnowEffect>(*this); }

bool LSnowEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LSnowEffect*>(&other);
  // Compares the size settings and opacity one by one instead of through BaseEquals, so two snow
  // effects that differ in red, green or blue still count as equal.
  return o && o->typeId == typeId && pf == o->pf && lt == o->lt && SizeEquals(*o) && opacity.Equals(o->opacity) &&
         dv.Equals(o->dv) && f.Equals(o->f) && g.Equals(o->g);
}

void LSnowEffect::WriteParams(LStringA* out) const {
  // The text is cleared first, so anything the caller had in it is lost.
  out->Clear();
  AppendFormatStringA(out, "pf=%d&lt=%d", FormatArgs(pf, lt).data());
  AppendParamEntry(out, "scale", scale);
  AppendParamEntry(out, "opacity", opacity);
  AppendParamEntry(out, "dv", dv);
  AppendParamEntry(out, "f", f);
  AppendParamEntry(out, "g", g);
}

void LSnowEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  pf = ReadInt(map, "pf");
  lt = ReadInt(map, "lt");
  ReadParamEntry(map, "scale", &scale);
  ReadParamEntry(map, "opacity", &opacity);
  ReadParamEntry(map, "dv", &dv);
  ReadParamEntry(map, "f", &f);
  ReadParamEntry(map, "g", &g);
}

LEffect* LSnowEffect::GetParam(int32_t index) {
  const LEffect* order[] = {&scale, &opacity, &dv, &f, &g};
  return ByOrder(order, 5, index);
}

// ---- Pixie Dust ----

LPixieDustEffect::LPixieDustEffect()
    : LParticleKindEffect(92, 20, 3000, 0.9, 0.8, 0.0, 1.0),
      speed(Param(92, 0.8, 0, 5)),
      x(Param(92, 0.5, 0, 1)),
      y(Param(92, 0.5, 0, 1)),
      pulseIntensity(Param(92, 0, 0, 1)),
      pulseCount(Param(92, 10, 0, 50)) {
  SetRgb(*this, 242, 212, 111);
}

LEffect* LPixieDustEffect::Clone() const { return CheckedNew<LPixieDustEffect>(*this); }

LEffectParam* LPixieDustEffect::Own(int32_t i) {
  // Holds just what this kind adds; scale, opacity and the colour channels are left to the base
  // class calls.
  LEffectParam* own[] = {&speed, &x, &y, &pulseIntensity, &pulseCount};
  return i >= 0 && i < 5 ? own[i] : nullptr;
}

bool LPixieDustEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LPixieDustEffect*>(&other);
  return o && o->typeId == typeId && BaseEquals(*o) && speed.Equals(o->speed) && x.Equals(o->x) &&
         y.Equals(o->y) && pulseIntensity.Equals(o->pulseIntensity) && pulseCount.Equals(o->pulseCount);
}

void LPixieDustEffect::WriteParams(LStringA* out) const {
  WriteBaseParams(out);
  AppendParamEntry(out, "speed", speed);
  AppendParamEntry(out, "x", x);
  AppendParamEntry(out, "y", y);
  AppendParamEntry(out, "pulseintensity", pulseIntensity);
  AppendParamEntry(out, "pulsecount", pulseCount);
}

void LPixieDustEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  // The shared entries are read by the base, from the same parsed map as the kind's own below.
  ReadBaseParams(map);
  ReadParamEntry(map, "speed", &speed);
  ReadParamEntry(map, "x", &x);
  ReadParamEntry(map, "y", &y);
  ReadParamEntry(map, "pulseintensity", &pulseIntensity);
  ReadParamEntry(map, "pulsecount", &pulseCount);
}

LEffect* LPixieDustEffect::GetParam(int32_t index) {
  // Speed comes last here although it is first in Own, so the two indexes cannot be swapped for
  // one another.
  const LEffect* order[] = {&red, &green, &blue, &scale, &opacity, &x, &y, &pulseIntensity, &pulseCount, &speed};
  return ByOrder(order, 10, index);
}

// ---- Fireworks ----

LFireworksEffect::LFireworksEffect()
    : LParticleKindEffect(93, 3, 2000, 0.9, 0.2, 0.2, 1.0),
      fssize(Param(93, 0.25, 0, 1)),
      grav(Param(93, 100, -500, 500)),
      trwid(Param(93, 3, 0, 10)),
      shape(DefaultShape()) {
  // Red is in the low byte, so the first entry is red 0xF4, green 0xB6, blue 0xFA.
  static const uint32_t palette[kColorCount] = {0x00FAB6F4, 0x00FAB6CE, 0x00FAD8B6,
                                                0x00ECFAB5, 0x009CCBF7, 0x009C9DF7};
  SetColors(palette);
  // With this off, the simulation picks a palette entry per burst instead of the default colour.
  // With randSize on, the burst size comes from the range sizeMin to sizeMax, and fssize has no
  // effect until it is switched off.
  useDefaultColor = 0;
  randSize = 1;
}

// Sixteen points on the unit circle, 22.5 degrees apart. Since y grows downwards on screen, k = 4
// at 90 degrees is the point (0, 1), straight below the centre.
std::vector<LBurstPoint> LFireworksEffect::DefaultShape() {
  std::vector<LBurstPoint> points;
  for (int k = 0; k < 16; ++k) {
    const double a = k * 22.5 * M_PI / 180.0;
    points.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))});
  }
  return points;
}

LEffect* LFireworksEffect::Clone() const { return CheckedNew<LFireworksEffect>(*this); }

bool LFireworksEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LFireworksEffect*>(&other);
  // Sizes must be known to match before the loop below may index both shapes with one counter.
  // Points are compared exactly and in order, so the same ring started at another point is not
  // equal.
  if (!o || o->typeId != typeId || trlen != o->trlen || shape.size() != o->shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i].x != o->shape[i].x || shape[i].y != o->shape[i].y) return false;
  return BaseEquals(*o) && fssize.Equals(o->fssize) && grav.Equals(o->grav) && trwid.Equals(o->trwid);
}

void LFireworksEffect::WriteParams(LStringA* out) const {
  WriteBaseParams(out);
  AppendParamEntry(out, "fssize", fssize);
  AppendParamEntry(out, "grav", grav);
  AppendParamEntry(out, "trwid", trwid);
  // The point count goes out as shape, and the reader relies on it to know how many coordinate
  // pairs to look up.
  AppendFormatStringA(out, "&trlen=%d&shape=%d", FormatArgs(trlen, static_cast<int32_t>(shape.size())).data());
  for (size_t i = 0; i < shape.size(); ++i) {
    const int32_t n = static_cast<int32_t>(i);
    // Each point gets two numbered keys, such as s0x and s0y, with six decimals.
    AppendFormatStringA(out, "&s%dx=%.6f&s%dy=%.6f",
                        FormatArgs(n, static_cast<double>(shape[i].x), n, static_cast<double>(shape[i].y)).data());
  }
  out->Terminate();
}

void LFireworksEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadBaseParams(map);
  ReadParamEntry(map, "fssize", &fssize);
  ReadParamEntry(map, "grav", &grav);
  ReadParamEntry(map, "trwid", &trwid);
  trlen = ReadInt(map, "trlen", 500);
  // The default goes in first and parsed points are gathered aside, so each early return below
  // leaves a complete shape and never a half-read one.
  shape = DefaultShape();
  const char* countText = map.Get("shape", "");
  if (!countText[0]) return;
  const long count = std::strtol(countText, nullptr, 10);
  // Bounds the work and memory that a text can ask for; a count outside 1 to 10000 keeps the
  // default ring.
  if (count < 1 || count > 10000) return;
  std::vector<LBurstPoint> points;
  char key[32];
  for (long i = 0; i < count; ++i) {
    double xy[2];
    for (int axis = 0; axis < 2; ++axis) {
      std::snprintf(key, sizeof key, "s%ld%c", i, axis ? 'y' : 'x');
      const char* v = map.Get(key, "");
      // The marker shares its value with real input, so a coordinate written as 2 also counts as
      // missing. Six decimals such as 1.999999 still pass.
      xy[axis] = v[0] ? std::strtod(v, nullptr) : 2.0;
      // 2.0 marks a missing coordinate: the whole shape falls back.
      if (std::fabs(static_cast<double>(static_cast<float>(xy[axis])) - 2.0) <= 0x1p-52) return;
    }
    points.push_back({static_cast<float>(xy[0]), static_cast<float>(xy[1])});
  }
  shape = std::move(points);
}

LEffect* LFireworksEffect::GetParam(int32_t index) {
  const LEffect* order[] = {&red, &green, &blue, &scale, &opacity, &fssize, &grav, &trwid};
  return ByOrder(order, 8, index);
}

// ---- Petals ----

LPetalsEffect::LPetalsEffect() : LParticleKindEffect(98, 5, 5000, 0.9, 0.5, 0.0, 1.0) {
  SetRgb(*this, 255, 255, 255);
}

LEffect* LPetalsEffect::Clone() const { return CheckedNew<LPetalsEffect>(*this); }

bool LPetalsEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LPetalsEffect*>(&other);
  // This kind adds no parameters to compare beyond the shared ones.
  return o && o->typeId == typeId && BaseEquals(*o);
}

void LPetalsEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadBaseParams(map);
}

// ---- Stars ----

LStarsEffect::LStarsEffect()
    : LParticleKindEffect(114, 2, 10000, 0.75, 0.1, 0.05, 0.3),
      spin(Param(114, 0.5, 0, 1)),
      posx(Param(114, 0, -100, 100)),
      posy(Param(114, 0, -100, 100)),
      sizex(Param(114, 10, 0, 50)),
      sizey(Param(114, 10, 0, 50)) {
  SetRgb(*this, 255, 255, 255);
}

LEffect* LStarsEffect::Clone() const { return CheckedNew<LStarsEffect>(*this); }

bool LStarsEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LStarsEffect*>(&other);
  return o && o->typeId == typeId && BaseEquals(*o) && spin.Equals(o->spin) && posx.Equals(o->posx) &&
         posy.Equals(o->posy) && sizex.Equals(o->sizex) && sizey.Equals(o->sizey);
}

void LStarsEffect::WriteParams(LStringA* out) const {
  WriteBaseParams(out);
  AppendParamEntry(out, "spin", spin);
  AppendParamEntry(out, "posx", posx);
  AppendParamEntry(out, "posy", posy);
  AppendParamEntry(out, "sizex", sizex);
  AppendParamEntry(out, "sizey", sizey);
}

void LStarsEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  ReadBaseParams(map);
  const char* rsize = map.Get("rsize", "");
  // Read after the base entries so that rsize has the last word; without it, randSize stays as it
  // stands at that point.
  if (rsize[0]) randSize = rsize[0] == '1' ? 1 : 0;
  ReadParamEntry(map, "spin", &spin);
  ReadParamEntry(map, "posx", &posx);
  ReadParamEntry(map, "posy", &posy);
  ReadParamEntry(map, "sizex", &sizex);
  ReadParamEntry(map, "sizey", &sizey);
}

LEffect* LStarsEffect::GetParam(int32_t index) {
  const LEffect* order[] = {&red, &green, &blue, &scale, &opacity, &spin, &posx, &posy, &sizex, &sizey};
  return ByOrder(order, 10, index);
}

// ---- Fire ----

void ApplyFireGradientPreset(int32_t preset, std::vector<LFireStop>& stops) {
  // An unknown preset leaves the stops as they were, since the check comes before the clear.
  if (preset < 0 || preset >= 7) return;
  stops.clear();
  // Packs the bytes as opaque colour with red in bits 16 to 23. The row entry 40, 255, 217, 0
  // becomes 0xFFFFD900 at position 0.4.
  for (const auto& s : kPresetStops[preset])
    stops.push_back({0xFF000000u | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3], s[0] / 100.0f});
}

// Preset 6, the last row, is the default gradient, used by the constructor and when a text brings
// no stops.
void ResetFireGradient(LFireEffect& effect) { ApplyFireGradientPreset(6, effect.gradient); }

LFireEffect::LFireEffect()
    : LParticleKindEffect(115, 250, 650, 1.0, 0.9, 0.0, 1.0),
      cstren(Param(115, 0.9, 0, 2)),
      posx(Param(115, 0.5, 0, 1)),
      posy(Param(115, 0.85, 0, 1)),
      hoffset(Param(115, 0.2, 0, 1)),
      vvelocity(Param(115, 0.5, 0, 1)) {
  // The gradient has to be filled before the colour is taken from it, as an empty one would leave
  // red, green and blue unchanged.
  ResetFireGradient(*this);
  TakeColourFromGradient();
}

void LFireEffect::TakeColourFromGradient() {
  // Keeps the present colour, as an empty vector has no front to read.
  if (gradient.empty()) return;
  // The first stop in list order, which need not be the one with the lowest position, since the
  // list is not sorted here.
  const uint32_t c = gradient.front().colour;
  SetRgb(*this, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

LEffect* LFireEffect::Clone() const {
  LFireEffect* copy = CheckedNew<LFireEffect>(*this);
  // Red, green and blue may have been set apart from the gradient on the original; the copy gets
  // them from its first stop again.
  if (copy) copy->TakeColourFromGradient();
  return copy;
}

bool LFireEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LFireEffect*>(&other);
  if (!o || o->typeId != typeId || !BaseEquals(*o) || gradient.size() != o->gradient.size()) return false;
  // Stops are compared in list order, with a tiny tolerance on position but none on colour.
  for (size_t i = 0; i < gradient.size(); ++i)
    if (gradient[i].colour != o->gradient[i].colour ||
        std::fabs(gradient[i].position - o->gradient[i].position) > 0x1p-23f)
      return false;
  return cstren.Equals(o->cstren) && posx.Equals(o->posx) && posy.Equals(o->posy) && hoffset.Equals(o->hoffset) &&
         vvelocity.Equals(o->vvelocity);
}

void LFireEffect::WriteParams(LStringA* out) const {
  // The colour channels are left out because ReadParams derives them from the gradient.
  WriteBaseParamsNoColors(out);
  for (size_t i = 0; i < gradient.size(); ++i) {
    const int32_t n = static_cast<int32_t>(i);
    char colour[16];
    // Eight hex digits at most plus the terminator, so 16 bytes are enough. Leading zeros are
    // dropped, which the reader's digit loop does not mind.
    std::snprintf(colour, sizeof colour, "%x", gradient[i].colour);
    AppendFormatStringA(out, "&gm%dc=%s&gm%dp=%.6f",
                        FormatArgs(n, colour, n, static_cast<double>(gradient[i].position)).data());
  }
  AppendFormatStringA(out, "&gmsize=%d", FormatArgs(static_cast<int32_t>(gradient.size())).data());
  AppendParamEntry(out, "cstren", cstren);
  AppendParamEntry(out, "posx", posx);
  AppendParamEntry(out, "posy", posy);
  AppendParamEntry(out, "hoffset", hoffset);
  AppendParamEntry(out, "vvelocity", vvelocity);
}

void LFireEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text);
  pf = ReadInt(map, "pf");
  lt = ReadInt(map, "lt");
  ReadParamEntry(map, "scale", &scale);
  ReadParamEntry(map, "opacity", &opacity);
  const char* sizeText = map.Get("gmsize", "");
  // A missing or negative size counts as no stops, which leads to the default gradient further
  // down.
  long count = sizeText[0] && sizeText[0] != '-' ? std::strtol(sizeText, nullptr, 10) : 0;
  // A text cannot make an unbounded stop list.
  if (count > kMaxFireStops) count = kMaxFireStops;
  gradient.clear();
  char key[32];
  for (long i = 0; i < count; ++i) {
    std::snprintf(key, sizeof key, "gm%ldc", i);
    const char* c = map.Get(key, "");
    // A stop without a colour entry becomes opaque black, while an entry that does not begin with
    // a hex digit becomes 0.
    uint32_t colour = 0xFF000000u;
    if (c[0]) {
      colour = 0;
      for (int n = 0; n < 259 && c[n]; ++n) {
        const char ch = c[n];
        int digit = ch >= '0' && ch <= '9' ? ch - '0'
                    : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                    : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                             : -1;
        if (digit < 0) break;
        // Older digits are shifted out at the top, so of more than eight the last eight remain:
        // 1ffffd900 reads as 0xFFFFD900.
        colour = colour * 16 + static_cast<uint32_t>(digit);
      }
    }
    std::snprintf(key, sizeof key, "gm%ldp", i);
    const char* p = map.Get(key, "");
    double position = p[0] ? std::strtod(p, nullptr) : 0.0;
    // NaN is asked for by name because it would pass both comparisons; strtod accepts it as text.
    if (std::isnan(position) || position < 0) position = 0;
    if (position > 1) position = 1;
    gradient.push_back({colour, static_cast<float>(position)});
  }
  // Must stand before TakeColourFromGradient, so that the colour comes from the stops finally in
  // use.
  if (gradient.empty()) ResetFireGradient(*this);
  TakeColourFromGradient();
  const char* useDefault = map.Get("usedefaultcolor", "");
  // A missing entry means on here; an entry that starts with anything but 1 means off.
  useDefaultColor = !useDefault[0] || useDefault[0] == '1' ? 1 : 0;
  ReadParamEntry(map, "cstren", &cstren);
  ReadParamEntry(map, "posx", &posx);
  ReadParamEntry(map, "posy", &posy);
  ReadParamEntry(map, "hoffset", &hoffset);
  ReadParamEntry(map, "vvelocity", &vvelocity);
}

LEffect* LFireEffect::GetParam(int32_t index) {
  // Red, green and blue are absent, since they follow from the gradient and a value set by index
  // would not last.
  const LEffect* order[] = {&scale, &opacity, &cstren, &posx, &posy, &hoffset, &vvelocity};
  return ByOrder(order, 7, index);
}

// ---- registration ----

namespace {

// The ids must match the ones that the constructors pass to their base. An id without a case
// yields null.
LEffect* MakeParticleEffect(int32_t typeId) {
  switch (typeId) {
    case 82: return CheckedNew<LBalloonsEffect>();
    case 83: return CheckedNew<LSnowflakesEffect>();
    case 84: return CheckedNew<LSnowEffect>();
    case 92: return CheckedNew<LPixieDustEffect>();
    case 93: return CheckedNew<LFireworksEffect>();
    case 98: return CheckedNew<LPetalsEffect>();
    case 114: return CheckedNew<LStarsEffect>();
    case 115: return CheckedNew<LFireEffect>();
    case 119: return CheckedNew<LHandDrawnOverlayEffect>();
    default: return nullptr;
  }
}

}  // namespace

void RegisterParticleEffects() {
  // An id added to the switch above has to be listed here as well, or the effect table is never
  // told about it.
  for (int32_t id : {82, 83, 84, 92, 93, 98, 114, 115, 119}) RegisterEffectClass(id, id, MakeParticleEffect);
}
