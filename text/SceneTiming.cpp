/*
 * Fits an element's time window into the scene, derives its pulse scale from that window and frees
 * scene item lists. The timing must be set before the pulse is asked for: while hold is not above
 * 0, PulseScaleAt gives 1 and ApplyPulse leaves the graphics alone. Times are fractions of the
 * scene's running time.
 */
#include "text/SceneTiming.h"

#include <cmath>

#include "platform/gdi/GdiPlus.h"

double EaseInOutPow(double x) {
  constexpr double e = 2.718281828459045;
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  if (std::fabs(x - 0.5) <= 2.220446049250313e-16) return 0.5;
  if (x < 0.5) return std::pow(2 * x, e) / 2;
  return (2 - std::pow(2 - 2 * x, e)) / 2;
}

void LTimedSceneElement::SetTiming(double s, double h, double f) {
  start = s;
  fadeIn = f;
  hold = h;
  fadeOut = f;
  const double sum = s + f + h + f;
  // Start 0.3, hold 0.5 and fades of 0.2 sum to 1.2, so all shrink by 1/1.2: start 0.25, hold
  // about 0.417, fades about 0.167.
  if (sum > 1) {
    const double k = 1 / sum;
    start *= k;
    fadeIn *= k;
    hold *= k;
    fadeOut *= k;
  }
  visibleStart = start;
  visibleLength = fadeIn + hold + fadeOut;
}

void LTimedSceneElement::SetTimingWideFades(double s, double h) { SetTiming(s, h, 0.2); }
void LTimedSceneElement::SetTimingNarrowFades(double s, double h) { SetTiming(s, h, 0.1); }

float LTimedSceneElement::PulseScaleAt(double x) const {
  if (!(hold > 0)) return 1.0f;
  const double c = 1 / (fadeIn + hold + fadeOut);
  const double u = (x - start) * c;
  const double from = fadeIn * c, to = (fadeIn + hold) * c;
  if (!(from < u && u < to)) return 1.0f;
  const double length = to - from;
  if (std::fabs(length) <= 2.220446049250313e-16) return 1.0f;
  const double v = (u - from) / length;
  const float s = pulseScale;
  // The first and last quarter of the hold are ramps. With pulseScale 1.2, v 0.125 eases to 0.5
  // and gives 1.1.
  if (v < 0.25) return static_cast<float>(EaseInOutPow(4 * v)) * (s - 1) + 1;
  if (v > 0.75) return static_cast<float>(EaseInOutPow(4 * (1 - v))) * (s - 1) + 1;
  return s;
}

void LTimedSceneElement::ApplyPulse(LGpGraphics* graphics, double x) const {
  if (!graphics) return;
  const float k = PulseScaleAt(x);
  if (k == 1.0f) return;
  graphics->ScaleTransform(k, k, LGpMatrixOrder::Prepend);
  if (!graphics->Transform().Invertible()) graphics->lastStatus = kGpInvalidParameter;
}

void FreeSceneItemList(LSceneItem* head) {
  while (head) {
    LSceneItem* item = head;
    // The link is read before its item is deleted.
    head = item->next;
    delete item->drawing;
    delete item->nested;
    delete item;
  }
}
