/*
 * Builds the chain for a speed change: the clamped speed decides on a reversing stage, then its
 * size alone picks one of two stretchers.
 */
#include "audio/SpeedChange.h"

#include <cmath>

#include "audio/ReverseSource.h"
#include "audio/SegmentStretchSource.h"
#include "audio/TimeStretchSource.h"
#include "base/containers/CheckedAlloc.h"

namespace {
constexpr double kLowestSpeed = 0.01;
constexpr double kHighestSpeed = 100.0;
constexpr double kHighestVocoderSpeed = 8.0;
}  // namespace

// The sign bit is tested, so -0.0 gives -0.01 and plays backwards; -250 gives -100.
double ClampPlaybackSpeed(double speed) {
  if (std::isnan(speed)) return 1.0;
  double size = std::fabs(speed);
  if (size < kLowestSpeed) size = kLowestSpeed;
  if (size > kHighestSpeed) size = kHighestSpeed;
  return std::signbit(speed) ? -size : size;
}

void LSpeedChange::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  double x = ClampPlaybackSpeed(speed);
  LAudioSourceRef input = source;
  if (x < 0) {
    input = LAudioSourceRef(CheckedNew<LReverseSource>(source));
    x = -x;
  }
  // At 8 the vocoder already advances a whole frame per step, its output hop being an eighth of a
  // frame.
  if (x > kHighestVocoderSpeed) {
    LSegmentStretchEffect segments;
    segments.ratio = x;
    segments.timeline = timeline;
    segments.CreateProcessor(out, input);
    return;
  }
  *out = LAudioSourceRef(CheckedNew<LTimeStretchSource>(input, x, timeline != 0));
}
