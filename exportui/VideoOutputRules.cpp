/*
 * Matches a picture size to one of three aspect ratios and recomputes one side from the other.
 * KeepOutputAspect gets its ratio from OutputAspectRatio, whose indices are those
 * OutputAspectIndex returns.
 */
#include "exportui/VideoOutputRules.h"

#include <algorithm>
#include <cmath>

int32_t OutputAspectIndex(int32_t width, int32_t height) {
  if (height == 0) return 0;
  const double r = static_cast<double>(width) / height;
  if (std::fabs(4.0 / 3.0 - r) < 0.01) return 0;
  if (std::fabs(16.0 / 9.0 - r) < 0.01) return 1;
  if (std::fabs(7.0 / 3.0 - r) < 0.01) return 2;
  return 0;
}

double OutputAspectRatio(int32_t index) {
  switch (index) {
    case 1: return 16.0 / 9.0;
    case 2: return 7.0 / 3.0;
    default: return 4.0 / 3.0;
  }
}

void KeepOutputAspect(int32_t index, bool widthChanged, int32_t* width, int32_t* height) {
  int32_t w = std::clamp(*width, 1, kOutputOptionsMaxSide);
  int32_t h = std::clamp(*height, 1, kOutputOptionsMaxSide);
  const double x = OutputAspectRatio(index);
  if (widthChanged) {
    int32_t follow = static_cast<int32_t>(w / x + 0.5);
    // A width of 1300 at 16:9 gives 731.25, rounded to 731 and then raised to the even 732.
    if (follow % 2 != 0) ++follow;
    if (follow > kOutputOptionsMaxSide) {
      w = static_cast<int32_t>(h * x + 0.5);
    } else {
      h = follow;
    }
  } else {
    w = static_cast<int32_t>(h * x + 0.5);
  }
  *width = w;
  *height = h;
}
