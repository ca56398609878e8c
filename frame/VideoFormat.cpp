/*
 * Bounds a requested frame rate to what nodes can run at.
 */
#include "frame/VideoFormat.h"

double UsableFrameRate(double rate) {
  // Written as a negated test so that NaN, which fails every comparison, also takes the default.
  if (!(rate > 0.0)) return kDefaultFrameRate;
  return rate > kMaxFrameRate ? kMaxFrameRate : rate;
}
