/*
 * Holds the shared state of particle effects and converts it to and from text. Key operations run
 * over the five keyed parameters through GetParam, without regard to GetParamCount. The writers
 * and ReadBaseParams use the same entry names, so a change to one side needs the other. The
 * comparisons look only at the colour and size settings that the two switches currently select, so
 * effects that differ in an unselected setting still compare equal.
 */
#include "effects/ParticleEffectBase.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "base/text/Format.h"
#include "effects/ParamText.h"

namespace {

// Red sits in the lowest byte of a colour.
constexpr uint32_t kPureRed = 255;
constexpr uint32_t kWhite = 0xFFFFFF;

// A colour as the C library's "%u" reads it (a leading '-' wraps), limited
// to what 32 bits hold; false when the text holds no such number.
bool ParseColor(const char* text, uint32_t* out) {
  // Cleared because strtoll reports overflow only by setting errno.
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(text, &end, 10);
  // The range spans signed and unsigned 32-bit values, as the writer puts colours out with %d:
  // "-1" becomes 4294967295. On failure *out is not touched.
  if (end == text || errno == ERANGE || v < INT32_MIN || v > static_cast<long long>(UINT32_MAX)) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// The constructor called here fills the list with white, so the red has to be set afterwards.
LParticleEffect::LParticleEffect(int32_t typeId) : LParticleEffect(typeId, 5, 3000, 0.9, 1.0, 0.0, 1.0) {
  for (uint32_t& c : colors) c = kPureRed;
}

LParticleEffect::LParticleEffect(int32_t typeId, int32_t pf, int32_t lt, double opacityValue, double scaleValue,
                                 double sizeMin, double sizeMax)
    : LParamSetEffect(typeId),
      red(typeId, 0, 255, 0, 255),
      green(typeId, 0, 0, 0, 255),
      blue(typeId, 0, 0, 0, 255),
      scale(typeId, 0, scaleValue, 0, 1),
      opacity(typeId, 0, opacityValue, 0, 1),
      pf(pf),
      lt(lt),
      sizeMin(sizeMin),
      sizeMax(sizeMax) {
  // The six entries have no initializer of their own and would be indeterminate without this loop.
  for (uint32_t& c : colors) c = kWhite;
}

bool LParticleEffect::GetKeyTimeRange(double* first, double* last) const {
  *first = 0.0;
  *last = 1.0;
  return true;
}

const LEffect* LParticleEffect::GetParam(int32_t index) const {
  // Shares the switch of the other overload, which changes nothing, so both agree on the index
  // order.
  return const_cast<LParticleEffect*>(this)->GetParam(index);
}

LEffect* LParticleEffect::GetParam(int32_t index) {
  // The loops below run over indices 0 to 4 and use the result without a null check, so these
  // cases and their bound of 5 must change together.
  switch (index) {
    case 0: return &red;
    case 1: return &green;
    case 2: return &blue;
    case 3: return &scale;
    case 4: return &opacity;
    default: return nullptr;
  }
}

bool LParticleEffect::HasKeyframes() const {
  for (int32_t i = 0; i < 5; ++i)
    if (GetParam(i)->HasKeyframes()) return true;
  return false;
}

void LParticleEffect::ClearKeyframes() {
  for (int32_t i = 0; i < 5; ++i) GetParam(i)->ClearKeyframes();
}

bool LParticleEffect::RemoveKeyframe(const void* key) {
  // Stops at the first parameter that accepts the key; false means none of the five did.
  for (int32_t i = 0; i < 5; ++i)
    if (GetParam(i)->RemoveKeyframe(key)) return true;
  return false;
}

bool LParticleEffect::MoveKeyframe(const void* key, double position) {
  // Tries the parameters in index order, as RemoveKeyframe does, and moves the key in one of them
  // at most.
  for (int32_t i = 0; i < 5; ++i)
    if (GetParam(i)->MoveKeyframe(key, position)) return true;
  return false;
}

void LParticleEffect::WriteBaseParamsNoColors(LStringA* out) const {
  out->Clear();
  // This entry group comes first because it has no leading "&"; everything appended later brings
  // its own.
  AppendFormatStringA(out, "pf=%d&lt=%d&randsize=%i", FormatArgs(pf, lt, randSize ? 1 : 0).data());
  AppendParamEntry(out, "r", red);
  AppendParamEntry(out, "g", green);
  AppendParamEntry(out, "b", blue);
  AppendParamEntry(out, "scale", scale);
  AppendParamEntry(out, "opacity", opacity);
  AppendFormatStringA(out, "&usedefaultcolor=%d", FormatArgs(useDefaultColor ? 1 : 0).data());
  out->Terminate();
}

void LParticleEffect::WriteBaseParams(LStringA* out) const {
  // Has to run before the colours are added, since it clears the text.
  WriteBaseParamsNoColors(out);
  // Cast to signed for %d, so a colour above 0x7FFFFFFF is written as a negative number, which
  // ParseColor wraps back to the same 32 bits.
  for (int32_t i = 0; i < kColorCount; ++i)
    AppendFormatStringA(out, "&c%d=%d", FormatArgs(i, static_cast<int32_t>(colors[i])).data());
  out->Terminate();
}

// sizeMin and sizeMax have no entry in the shared text and keep their values here.
void LParticleEffect::ReadBaseParams(const LParamMap& map) {
  pf = ReadParamInt32(map.Get("pf", ""), 0);
  lt = ReadParamInt32(map.Get("lt", ""), 0);
  ReadParamEntry(map, "r", &red);
  ReadParamEntry(map, "g", &green);
  ReadParamEntry(map, "b", &blue);
  ReadParamEntry(map, "scale", &scale);
  ReadParamEntry(map, "opacity", &opacity);
  // Looks at the first character only; a missing entry gives the empty text, whose terminator
  // reads as off.
  randSize = map.Get("randsize", "")[0] == '1' ? 1 : 0;
  for (int32_t i = 0; i < kColorCount; ++i) {
    // Builds "c0" to "c5" with a single digit, which works for up to ten colours.
    char key[8] = {'c', static_cast<char>('0' + i), 0};
    // The result is ignored on purpose of the rule that an unreadable colour keeps its present
    // value; only a missing entry gets the "255".
    ParseColor(map.Get(key, "255"), &colors[i]);
  }
  const char* useDefault = map.Get("usedefaultcolor", "");
  // Needs exactly "1". The first test also keeps the second from reading past the end of an empty
  // text.
  useDefaultColor = useDefault[0] == '1' && useDefault[1] == 0 ? 1 : 0;
}

bool LParticleEffect::BaseEquals(const LParticleEffect& other) const {
  return pf == other.pf && lt == other.lt && ColorsEqual(other) && SizeEquals(other) && opacity.Equals(other.opacity);
}

bool LParticleEffect::ColorsEqual(const LParticleEffect& other) const {
  if (useDefaultColor != other.useDefaultColor) return false;
  // With the single colour in use, differences in the six-colour list don't count.
  if (useDefaultColor) return red.Equals(other.red) && green.Equals(other.green) && blue.Equals(other.blue);
  for (int32_t i = 0; i < kColorCount; ++i)
    if (colors[i] != other.colors[i]) return false;
  return true;
}

bool LParticleEffect::SizeEquals(const LParticleEffect& other) const {
  if (randSize != other.randSize) return false;
  if (!randSize) return scale.Equals(other.scale);
  // Allows a difference of 2^-52, about 2.2e-16, so for sizes of 2 and above only identical values
  // pass.
  return std::fabs(sizeMin - other.sizeMin) <= 0x1p-52 && std::fabs(sizeMax - other.sizeMax) <= 0x1p-52;
}

void LParticleEffect::SetColors(const uint32_t* sixColors) {
  if (!sixColors) return;
  // Reads kColorCount entries, so the caller's array must hold at least six.
  for (int32_t i = 0; i < kColorCount; ++i) colors[i] = sixColors[i];
}
