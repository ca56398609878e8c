/*
 * Moves an upstream's frames between source time and played time. Reads and next-frame queries go
 * from source to played, while seeks go from played to source, so a caller deals in played time
 * alone. Both directions share one timing object: with keys it asks the integrated curve map,
 * without keys it multiplies or divides by a constant factor.
 */
#include "effects/SpeedRampSource.h"

#include <cmath>

#include "effects/SpeedRampEffect.h"

namespace {

constexpr double kSpeedEpsilon = 2.220446049250313e-16;  // 2^-52

// One frame's duration in ms, rounded half away from zero: the map's step.
int32_t FrameStepMs(double frameRate) {
  if (!(frameRate > 0.0)) frameRate = 30.0;
  const int32_t step = static_cast<int32_t>(std::lround(1000.0 / frameRate));
  // A rate above 2000 rounds to 0 ms, and the curve map needs a step that advances.
  return step > 0 ? step : 1;
}

}  // namespace

LSpeedRampTiming::LSpeedRampTiming(const LSpeedRampEffect& ramp, int64_t sourceLength, double frameRate)
    : curve_(ramp.speed),
      map_(&curve_, sourceLength == kFrameLengthUnknown ? 0 : sourceLength, FrameStepMs(frameRate) * 1000),
      keyed_(ramp.speed.HasKeyframes()) {
  const double s = ramp.GetEffectiveSpeed() / 100.0;
  // The factor is a divisor in SourceToOutput, so a speed of 0 counts as normal speed.
  speed_ = std::fabs(s) <= kSpeedEpsilon ? 1.0 : s;
}

int64_t LSpeedRampTiming::SourceToOutput(int64_t t) {
  if (keyed_) return map_.SourceToOutput(t);
  // At 200 % the factor is 2: source time 1000 plays at 500. The fraction is cut off.
  return static_cast<int64_t>(static_cast<double>(t) / speed_);
}

int64_t LSpeedRampTiming::OutputToSource(int64_t t) {
  if (keyed_) return map_.OutputToSource(t);
  return static_cast<int64_t>(static_cast<double>(t) * speed_);
}

LSpeedRampSource::LSpeedRampSource(const LFrameSourcePtr& up, const LSpeedRampEffect& ramp)
    : LFrameFilter(up), timing_(ramp, up->length, up->format.frameRate) {
  unchanged_ = !timing_.Keyed() && std::fabs(timing_.Speed() - 1.0) <= kSpeedEpsilon;
  if (length != kFrameLengthUnknown && length > 0) length = timing_.SourceToOutput(length);
}

bool LSpeedRampSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (!unchanged_) frame.time = timing_.SourceToOutput(frame.time);
  return true;
}

bool LSpeedRampSource::Seek(int64_t timeMs) { return upstream->Seek(timing_.OutputToSource(timeMs)); }

bool LSpeedRampSource::Query(uint32_t code, void* data, uint64_t extra) {
  if (code != kQueryNextFrameTime) return LFrameFilter::Query(code, data, extra);
  // The upstream fills in a source time first; it is then converted in place.
  if (!data || !upstream->Query(code, data, extra)) return false;
  auto* q = static_cast<LFrameQuery*>(data);
  q->nextTime = timing_.SourceToOutput(q->nextTime);
  return true;
}
