// LVideoFormat: the format block of a frame stream (image format plus frame
// rates), carried by every frame source and sink.
#pragma once

#include <cstdint>

#include "frame/ImageFormat.h"

// The rate every stream falls back to when it is given none.
inline constexpr double kDefaultFrameRate = 30.0;
// The highest rate a node works at.
inline constexpr double kMaxFrameRate = 1000000.0;

struct LVideoFormat {
  LImageFormat image;                  // pixel format none, size 0 by default
  double frameRate = kDefaultFrameRate;  // nominal frames per second
  // Used only with the variable-rate flag: the rate an export that follows
  // its source chose, and the longest frame interval of a capture clock (0:
  // none).
  double upperRate = kDefaultFrameRate;
  double lowerRate = 0.0;
  uint8_t variableRate = 0;
};

// A rate nodes can run at: the default for 0, a negative rate or NaN (never
// endless frames at one time), at most kMaxFrameRate.
double UsableFrameRate(double rate);
