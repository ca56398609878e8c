// Turning images by any angle: whole quarter turns losslessly in the
// source's own format, every other angle drawn into a BGRA32 image just
// large enough for the turned rectangle; and the frame turned about one of
// its corners over another frame, for a transition.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"

struct LImageBuffer;

// angle in turns, clockwise on screen (0.25 = 90 degrees). 0 done, 1
// cancelled, 2 failed: a non-finite angle, a destination that could not be
// made, a format without a lossless turn (quarter turns: packed pixels of
// whole bytes and the 4:2:0 formats) or without a drawing reading (other
// angles: formats 0-3), or a failed draw.
int RotateImageByAngle(LProgressSink& progress, const LImageBuffer& source, LImageBuffer& destination,
                       double angle);

// Pivot corners of the corner turn.
enum LPivotCorner : int32_t {
  kPivotTopLeft = 0,
  kPivotTopRight = 1,
  kPivotBottomLeft = 2,
  kPivotBottomRight = 3,
};

struct LCornerRotation {
  double angle = 0;       // degrees
  bool clockwise = true;  // clear: the angle turns counter-clockwise
  int32_t pivot = kPivotBottomRight;
};

// The destination becomes the background with the foreground drawn over
// it turned about the pivot corner; the turned foreground replaces what it
// covers, alpha included. All three of one size and format (0-3). False on
// a mismatch, an unknown pivot, a non-finite angle or a failed draw.
bool RenderCornerRotation(const LCornerRotation& turn, LImageBuffer& destination, const LImageBuffer& foreground,
                          const LImageBuffer& background);
