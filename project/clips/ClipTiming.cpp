// Clip timing: the automatic thumbnail time, the source-media times a clip
// plays (through its Speed Ramp effect and speed), baking the Speed Ramp
// into the stored times, and the bounded timeline position.
#include <cmath>

#include "project/ClipServices.h"
#include "project/EffectFactory.h"
#include "project/clips/Clip.h"
#include "project/clips/TimeMath.h"

int64_t LClip::GetThumbnailTime() const {
  if (thumbnailPosition != -1) return thumbnailPosition;
  if (in == 0 && out > 4500) return 4500;
  int64_t step = length / 30 / 1000 * 1000;  // a thirtieth of the length in whole seconds
  if (step == 0) return in;
  // The middle in 128 bits: in + out may pass the 64-bit range.
  const __int128 sum = static_cast<__int128>(in) + out;
  int64_t t = static_cast<int64_t>(sum / 2 / step * step);
  return in <= t && t <= out ? t : in;
}

const LEffect* LClip::ActiveSpeedRamp() const {
  for (const LEffect* e = chain.effects; e; e = e->next) {
    if (e->typeId != kEffectTypeSpeedRamp) continue;
    // Only the first Speed Ramp counts, and only when it changes the speed.
    return std::fabs(GetSpeedRampPercent(*e) - 100.0) > kSpeedTolerance ? e : nullptr;
  }
  return nullptr;
}

int64_t LClip::MapPlayedTime(const LEffect* ramp, int64_t time) const {
  return ramp ? MapSpeedRampTime(*ramp, time, length) : time;
}

int64_t LClip::GetPlayedIn() const {
  const LEffect* ramp = ActiveSpeedRamp();
  double s = chain.speed;
  if (s >= 0) return TruncToInt64(static_cast<double>(MapPlayedTime(ramp, in)) * s);
  // Backwards: the lower end of the source range, |s| × (L - o).
  double whole = static_cast<double>(TruncToInt64(std::fabs(s) * static_cast<double>(MapPlayedTime(ramp, length))));
  return TruncToInt64(whole + static_cast<double>(MapPlayedTime(ramp, out)) * s);
}

int64_t LClip::GetPlayedOut() const {
  const LEffect* ramp = ActiveSpeedRamp();
  double s = chain.speed;
  if (s >= 0) return TruncToInt64(std::fabs(s) * static_cast<double>(MapPlayedTime(ramp, out)));
  double whole = static_cast<double>(TruncToInt64(std::fabs(s) * static_cast<double>(MapPlayedTime(ramp, length))));
  return TruncToInt64(whole + static_cast<double>(MapPlayedTime(ramp, in)) * s);
}

int64_t LClip::GetPlayedDuration() const {
  const LEffect* ramp = ActiveSpeedRamp();
  int64_t span = SaturatedTimeDifference(MapPlayedTime(ramp, out), MapPlayedTime(ramp, in));
  return TruncToInt64(std::fabs(chain.speed) * static_cast<double>(span));
}

int64_t LClip::GetPlayedLength() const {
  return TruncToInt64(std::fabs(chain.speed) * static_cast<double>(MapPlayedTime(ActiveSpeedRamp(), length)));
}

bool LClip::BakeSpeedRamp() {
  LEffect* kept = nullptr;
  LEffect** keptEnd = &kept;
  const LEffect* ramp = nullptr;
  for (const LEffect* e = chain.effects; e; e = e->next) {
    if (e->typeId == kEffectTypeSpeedRamp) {
      ramp = e;
      continue;
    }
    LEffect* copy = CloneEffect(*e);
    if (!copy) continue;
    copy->next = nullptr;
    *keptEnd = copy;
    keptEnd = &copy->next;
  }
  if (!ramp) {
    FreeEffectList(kept);
    return false;
  }
  const int64_t clipLength = length;
  in = MapSpeedRampTime(*ramp, in, clipLength);
  out = MapSpeedRampTime(*ramp, out, clipLength);
  length = MapSpeedRampTime(*ramp, length, clipLength);
  MarkModified();
  chain.ClearEffects();  // the ramp goes with them; kept holds copies of the rest
  chain.effects = kept;
  return true;
}

int64_t LClip::GetTimelinePosition() const {
  if (timelinePosition <= 0) return 0;
  const int64_t limit = SaturatedTimeSum(length, 300000);
  return timelinePosition < limit ? timelinePosition : limit;
}
