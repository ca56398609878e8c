/*
 * Holds a speed percentage, fixed or keyframed, and supplies the clip's picture node, audio node
 * and time conversions. GetEffectiveSpeed decides whether there is anything to convert: at 100
 * percent times come back unchanged and the audio source is passed on as it is. Otherwise a
 * conversion builds a LSpeedRampTiming for the source length it is given, so no mapping state is
 * kept in the effect between calls.
 */
#include "effects/SpeedRampEffect.h"

#include <cmath>
#include <cstdlib>

#include "audio/SpeedChange.h"
#include "base/formats/ParamMap.h"
#include "base/media/AudioSource.h"
#include "base/text/Format.h"
#include "base/text/NumberText.h"
#include "effects/ParamText.h"
#include "effects/SpeedRampSource.h"
#include "frame/FrameSource.h"
#include "project/EffectFactory.h"

namespace {

constexpr double kSpeedTolerance = 2.220446049250313e-16;  // 2^-52

}  // namespace

LSpeedRampEffect::LSpeedRampEffect()
    : LParamSetEffect(kEffectTypeSpeedRamp), speed(kEffectTypeSpeedRamp, 100.0, 100.0, 25.0, 800.0) {}

LFrameSourcePtr& LSpeedRampEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                    const LImageFormat&) const {
  out = LFrameSourcePtr(CheckedNew<LSpeedRampSource>(upstream, *this));
  return out;
}

LAudioSourceRef& LSpeedRampEffect::CreateAudioNode(LAudioSourceRef& out, const LAudioSourceRef& upstream, int64_t,
                                                   int64_t) const {
  const double speed = GetEffectiveSpeed();
  if (!upstream || std::fabs(speed - 100.0) <= kSpeedTolerance) {
    out = upstream;
    return out;
  }
  LSpeedChange change;
  // The percentage becomes a factor, so 150 turns into 1.5 before the clamp.
  change.speed = ClampPlaybackSpeed(speed / 100.0);
  change.timeline = 1;
  change.CreateProcessor(&out, upstream);
  // If no processor comes back, the upstream stands in so that the clip keeps its sound.
  if (!out) out = upstream;
  return out;
}

bool LSpeedRampEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LSpeedRampEffect*>(&other);
  return o && o->typeId == typeId && o->keepPitch == keepPitch && speed.Equals(o->speed);
}

void LSpeedRampEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendParamEntry(out, "speedpercent", speed);
  AppendFormatStringA(out, "&keeppitch=%i&rawend=%I64u", FormatArgs(keepPitch ? 1 : 0, rawEnd).data());
  out->Terminate();
}

void LSpeedRampEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadParamEntry(map, "speedpercent", &speed);
  const char* pitch = map.Get("keeppitch", "");
  // A missing or empty entry keeps the pitch; a value that does not begin with 1 turns this off.
  keepPitch = !*pitch || *pitch == '1' ? 1 : 0;
  // A signed or damaged end reads 0 rather than wrapping to a huge length.
  const char* end = map.Get("rawend", "");
  rawEnd = *end >= '0' && *end <= '9' ? std::strtoull(end, nullptr, 10) : 0;
}

// With keyframes this is not an average but the first key that differs from 100: keys of 100, 50
// and 200 give 50. A result of 100 therefore means that no key changes the speed, which is what
// the time conversions test for.
double LSpeedRampEffect::GetEffectiveSpeed() const {
  if (!speed.keys) return speed.value;
  for (const LKeyframe* k = speed.keys; k; k = k->next)
    if (std::fabs(k->value - 100.0) > kSpeedTolerance) return k->value;
  return 100.0;
}

int64_t LSpeedRampEffect::SourceToPlayed(int64_t t, int64_t sourceLength) const {
  if (std::fabs(GetEffectiveSpeed() - 100.0) <= kSpeedTolerance) return t;
  LSpeedRampTiming timing(*this, sourceLength, 0.0);
  return timing.SourceToOutput(t);
}

int64_t LSpeedRampEffect::PlayedToSource(int64_t t, int64_t sourceLength) const {
  if (std::fabs(GetEffectiveSpeed() - 100.0) <= kSpeedTolerance) return t;
  LSpeedRampTiming timing(*this, sourceLength, 0.0);
  return timing.OutputToSource(t);
}

// Finds how long a source must be to fill playedLength. The keyed curve stretches with the source,
// so the answer cannot be read from a timing made for the played length; that timing only supplies
// the ratio between the two.
int64_t LSpeedRampEffect::SourceLengthOfPlayed(int64_t playedLength) const {
  if (std::fabs(GetEffectiveSpeed() - 100.0) <= kSpeedTolerance || playedLength <= 0) return playedLength;
  LSpeedRampTiming probe(*this, playedLength, 0.0);
  if (!probe.Keyed()) return probe.OutputToSource(playedLength);
  // The played span of a source is its length times the mean of 1/speed
  // over the curve, whatever the length: one probe gives that mean.
  const int64_t played = probe.SourceToOutput(playedLength);
  // A played span of 0 or less cannot serve as a divisor, so the length is returned unchanged.
  if (played <= 0) return playedLength;
  // The mean is played / playedLength, and dividing playedLength by it gives the square over
  // played. If a probe of 1000 plays for 800, the source needs 1000 x 1000 / 800 = 1250. The
  // product is taken in doubles because the square of a long length could overflow 64 bits.
  return std::llround(static_cast<double>(playedLength) * static_cast<double>(playedLength) /
                      static_cast<double>(played));
}

// The caller knows only the played length, so the source length is worked out first;
// PlayedToSource needs it to lay the curve over the right span.
int64_t LSpeedRampEffect::MapClipTime(int64_t t, int64_t playedLength) const {
  if (std::fabs(GetEffectiveSpeed() - 100.0) <= kSpeedTolerance) return t;
  return PlayedToSource(t, SourceLengthOfPlayed(playedLength));
}
