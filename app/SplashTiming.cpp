/*
 * Derives each chevron's opacity from elapsed time alone, so a late or skipped tick does not
 * disturb the animation.
 */
#include "app/SplashTiming.h"

namespace {

// e ÷ d × 255 in floating point, as a whole level (truncated).
double Fraction255(int64_t e, int64_t d) { return static_cast<double>(e) / static_cast<double>(d) * 255.0; }

}  // namespace

int32_t SplashFadeLevel(int64_t t, int32_t start, int32_t end, bool cyclic) {
  if (t < start) return 0;
  int64_t d = int64_t(end) - start;
  int64_t e = t - start;
  if (!cyclic) {
    if (t >= end || d == 0) return 255;
    return static_cast<int32_t>(Fraction255(e, d));
  }
  // With start 0 and end 300, t = 950 wraps to 150 and rises through 127, t = 450 falls through
  // 127, and 600 to 799 stay at 0.
  e %= 800;
  if (e < d) return d == 0 ? 255 : static_cast<int32_t>(Fraction255(e, d));
  if (e < 2 * d) return static_cast<int32_t>(255.0 - Fraction255(e - d, d));
  return 0;
}

void SplashGlowLevels(int64_t t, bool shortGlow, int32_t levels[4]) {
  for (int32_t i = 0; i < 4; ++i) {
    levels[i] = shortGlow ? SplashFadeLevel(t, 100 * i, 100 * i + 300, true)
                          : SplashFadeLevel(t, 500 * i, 500 * i + 500, false);
  }
}
