/*
 * Converts between source and played positions by adding up step / speed along the curve.
 * SourceToOutput and OutputToSource each walk a cursor to the last whole step before the target,
 * then cover the rest in a straight line at that step's speed. The forward and backward cursors
 * remember where the last walk ended, so these calls change the object.
 */
#include "effects/SpeedCurveMap.h"

#include <cmath>

#include "base/text/NumberText.h"
#include "effects/EffectParam.h"

namespace {

constexpr double kZeroSpeed = 2.220446049250313e-16;  // 2^-52

bool IsZero(double v) { return std::fabs(v) <= kZeroSpeed; }

}  // namespace

LSpeedCurveMap::LSpeedCurveMap(const LEffectParam* speedParam, int64_t sourceLength, int32_t rate)
    : speed(speedParam), length(sourceLength), step(rate / 1000) {
  // The parameter is dropped before the cursors are reset, since ResetCursor reads the speed. The
  // step is an integer quotient: a rate of 44100 gives 44, and a rate below 1000 gives 0.
  if (length <= 0 || step <= 0) speed = nullptr;
  ResetCursor(&forward);
  ResetCursor(&backward);
}

double LSpeedCurveMap::SpeedAt(double x) const { return speed ? speed->ValueAt(x) * 0.01 : 1.0; }

double LSpeedCurveMap::NormalisedPosition(int64_t frame) const {
  // The span is one step short of the length, so the last whole step reaches position 1: with
  // length 480 and step 48, frame 432 gives 1.
  const int64_t span = length - step;
  if (span <= 0) return 0.0;
  const double x = static_cast<double>(frame) / static_cast<double>(span);
  return x < 0.0 ? 0.0 : x > 1.0 ? 1.0 : x;
}

void LSpeedCurveMap::ResetCursor(Cursor* cursor) const {
  cursor->position = 0;
  cursor->mapped = 0.0;
  cursor->speed = SpeedAt(0.0);
}

// One step on: the interval's speed is the speed at its start.
bool LSpeedCurveMap::Step(Cursor* cursor) const {
  const int64_t e = cursor->position + step;
  const double g = SpeedAt(NormalisedPosition(e));
  // A zero speed is refused before the cursor changes, because the next step would divide by it.
  if (IsZero(g)) return false;
  // This must come before the speed is replaced, as the interval just crossed ran at the old one.
  cursor->mapped += static_cast<double>(step) / cursor->speed;
  cursor->position = e;
  cursor->speed = g;
  return true;
}

bool LSpeedCurveMap::AdvanceTo(int64_t a, Cursor* cursor) {
  if (!speed) return false;
  if (a < cursor->position) ResetCursor(cursor);
  if (IsZero(cursor->speed) || step <= 0) return false;
  // Past the source's end the last speed holds: the walk stops there.
  while (cursor->position + step < a && cursor->position < length)
    if (!Step(cursor)) return false;
  return true;
}

// Starts from backward, whatever the given cursor holds, and keeps backward at the last state
// below a so that a later target can resume there.
bool LSpeedCurveMap::AdvanceToMapped(double a, Cursor* cursor) {
  if (backward.mapped > a) {
    ResetCursor(cursor);
    ResetCursor(&backward);
  } else {
    *cursor = backward;
  }
  if (IsZero(cursor->speed) || step <= 0) return false;
  Cursor remembered = *cursor;
  while (cursor->mapped < a && cursor->position < length) {
    remembered = *cursor;
    backward = *cursor;
    if (!Step(cursor)) return false;
  }
  *cursor = remembered;
  return true;
}

int64_t LSpeedCurveMap::SourceToOutput(int64_t a) {
  if (!AdvanceTo(a, &forward)) return a;
  // At a constant 200 percent with step 48, a = 100 stops at position 96 with 48 mapped; the
  // remaining 4 frames add 2, which gives 50.
  return static_cast<int64_t>(RoundDouble(forward.mapped + static_cast<double>(a - forward.position) / forward.speed));
}

int64_t LSpeedCurveMap::OutputToSource(int64_t a) {
  if (!speed) return a;
  Cursor cursor;
  ResetCursor(&cursor);
  if (!AdvanceToMapped(static_cast<double>(a), &cursor) || IsZero(cursor.speed)) return a;
  int64_t e = cursor.position + static_cast<int64_t>(RoundDouble((static_cast<double>(a) - cursor.mapped) * cursor.speed));
  // With length 480 and step 48, results from 433 to 527 all become 480.
  if (std::llabs(length - e) < step) return length;
  return e > length ? length : e;
}
