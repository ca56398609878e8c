/*
 * Predicts the next frame's time: at 25 fps, a last time of 80 gives 120.
 */
#include "media/decoders/VideoDecoder.h"

#include <cmath>

int64_t LVideoDecoder::NextFrameTime(double frameRate, int64_t lastTime) const {
  if (nextFrameTime_ >= 0) return nextFrameTime_;
  if (std::fabs(frameRate) > 0x1p-52) return lastTime + static_cast<int64_t>(1000.0 / frameRate);
  return lastTime + 33;
}
