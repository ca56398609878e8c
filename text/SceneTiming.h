// Timing of the template scenes' elements: the ease they animate with, the
// time window of a timed element (fade in, hold, fade out as fractions of
// the scene's running time), the pulse that scales an element up and down
// while it is fully shown, and the freeing of a scene's item list.
#pragma once

#include <cstdint>

class LGpGraphics;

// 0 up to x 0, 1 from x 1, 0.5 at 0.5; (2x)^e / 2 below the middle and
// (2 - (2 - 2x)^e) / 2 above it.
double EaseInOutPow(double x);

// The timing block and pulse of a timed scene element.
class LTimedSceneElement {
 public:
  // Fades of 0.2 (wide) or 0.1 (narrow) around the hold; a window longer
  // than the scene is shrunk to fit it.
  void SetTimingWideFades(double start, double hold);
  void SetTimingNarrowFades(double start, double hold);
  // The pulse scale at scene time x (0 to 1): 1 outside the hold phase,
  // easing up to the pulse scale and back down over it.
  float PulseScaleAt(double x) const;
  // Scales the graphics' world transform by the pulse (before the present
  // transform) during the hold phase; nothing without graphics.
  void ApplyPulse(LGpGraphics* graphics, double x) const;

  double visibleStart = 0;
  double visibleLength = 0;
  double start = 0;
  double fadeIn = 0;
  double hold = 0;
  double fadeOut = 0;
  uint8_t pulse = 0;
  float pulseScale = 1.0f;

 private:
  void SetTiming(double start, double hold, double fade);
};

// Something a scene item owns.
class LSceneObject {
 public:
  virtual ~LSceneObject() = default;
};

// An item of a credit scene's list: its drawing object and the object of
// its nested part, both owned.
struct LSceneItem {
  LSceneItem* next = nullptr;
  LSceneObject* drawing = nullptr;
  LSceneObject* nested = nullptr;
};

// Destroys every item of the list and what they own.
void FreeSceneItemList(LSceneItem* head);
