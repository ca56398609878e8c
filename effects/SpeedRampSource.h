// The Speed Ramp's picture node and its time map. LSpeedRampTiming maps
// between a source's time line and the played one: through the keyframed
// speed curve (integrated in steps of one frame by LSpeedCurveMap) when
// the speed has keys, else linearly by the constant speed. LSpeedRampSource
// re-stamps the frames of its upstream with that map and seeks through it.
#pragma once

#include <cstdint>

#include "effects/EffectParam.h"
#include "effects/SpeedCurveMap.h"
#include "frame/FrameFilter.h"

class LSpeedRampEffect;

class LSpeedRampTiming {
 public:
  // Keeps its own copy of the ramp's speed; sourceLength in ms. The curve is
  // integrated in steps of one frame at frameRate (30 when not above 0).
  LSpeedRampTiming(const LSpeedRampEffect& ramp, int64_t sourceLength, double frameRate);
  LSpeedRampTiming(const LSpeedRampTiming&) = delete;
  LSpeedRampTiming& operator=(const LSpeedRampTiming&) = delete;

  int64_t SourceToOutput(int64_t t);
  int64_t OutputToSource(int64_t t);
  // The constant factor (effective speed / 100) used without keys.
  double Speed() const { return speed_; }
  bool Keyed() const { return keyed_; }

 private:
  LEffectParam curve_;  // declared before map_, which points at it
  LSpeedCurveMap map_;
  double speed_;
  bool keyed_;
};

class LSpeedRampSource final : public LFrameFilter {
 public:
  LSpeedRampSource(const LFrameSourcePtr& upstream, const LSpeedRampEffect& ramp);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t, int64_t) override { return Seek(timeMs); }
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  int64_t SourceToOutput(int64_t t) { return timing_.SourceToOutput(t); }
  int64_t OutputToSource(int64_t t) { return timing_.OutputToSource(t); }

 private:
  LSpeedRampTiming timing_;
  bool unchanged_;  // 100 % without keys: frames pass as they are
};
