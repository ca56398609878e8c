// LSpeedCurveMap: positions of a clip whose speed follows a keyframed
// percentage, mapped between the source's time line and the played one by
// integrating the speed in steps of one millisecond. Each direction keeps a
// cursor, so reading forward costs only the steps since the last call; an
// earlier position restarts the walk from 0.
#pragma once

#include <cstdint>

class LEffectParam;

class LSpeedCurveMap {
 public:
  struct Cursor {
    int64_t position = 0;  // source frame
    double mapped = 0.0;   // output frame
    double speed = 1.0;    // factor (1.0 = normal)
  };

  // speed: the percentage (held, not owned; null maps nothing), length: the
  // source's frames, rate: frames per second (a step is rate / 1000). No
  // parameter, a length of 0 or a step of 0 make the map the identity.
  LSpeedCurveMap(const LEffectParam* speed, int64_t length, int32_t rate);

  int64_t SourceToOutput(int64_t frame);
  // The source frame played at an output frame; never past the length, and
  // the length itself within one step of it.
  int64_t OutputToSource(int64_t frame);

  // The factor at a normalised clip position (0..1).
  double SpeedAt(double x) const;
  void ResetCursor(Cursor* cursor) const;
  // Walks the cursor forward in whole steps up to source frame a; false at a
  // speed of 0 (or without a parameter).
  bool AdvanceTo(int64_t a, Cursor* cursor);
  // Walks forward to the last state whose mapped position lies below a.
  bool AdvanceToMapped(double a, Cursor* cursor);

 private:
  bool Step(Cursor* cursor) const;
  double NormalisedPosition(int64_t frame) const;

  const LEffectParam* speed;
  int64_t length;
  int64_t step;
  Cursor forward;
  Cursor backward;
};
