// LSpeedChange: the entry of every speed change that keeps the pitch: a
// negative speed plays backwards first, speeds up to 8 go through the phase
// vocoder (TimeStretchSource.h), faster ones through the segment stretch.
#pragma once

#include <cstdint>

#include "audio/AudioEffect.h"

// A speed as the stages take it: NaN becomes 1, and the size is brought into
// [0.01, 100] with its sign kept (0 becomes 0.01, infinities ±100), so that
// no stage divides by zero or sizes a hop from a damaged project value.
double ClampPlaybackSpeed(double speed);

class LSpeedChange : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override;

  double speed = 1.0;    // negative: reverse
  uint8_t timeline = 0;  // 1: positions and lengths on the changed timeline
};
