// Keyframe lists (singly linked, sorted by position) and the value curve
// between two keys: linear, or a cubic Bézier shaped by the keys' tangents.
#pragma once

#include <cstdint>

// Offsets from the key's own (position, value) to its Bézier control point.
struct LKeyframeTangent {
  double dt = 0.0;
  double dv = 0.0;
};

struct LKeyframe {
  LKeyframe* next = nullptr;
  double position = 0.0;
  int64_t userData = 0;  // kept for the editor that set it
  double value = 0.0;
  LKeyframeTangent in;   // towards the previous key
  LKeyframeTangent out;  // towards the next key
};

// A byte key's control points are stored and written but never change the
// held value.
struct LByteKeyframeTangent {
  double dt = 0.0;
  uint8_t value = 0;
};

struct LByteKeyframe {
  LByteKeyframe* next = nullptr;
  double position = 0.0;
  int64_t userData = 0;
  uint8_t value = 0;
  LByteKeyframeTangent in;
  LByteKeyframeTangent out;
};

// The value at time t between k0 and k1: y0 before the segment or when the
// keys share a time, y1 after it; a straight line when both tangents are
// zero; otherwise the Bézier curve whose time control values are solved for t
// by bisection (at most 64 rounds, to within 2^-52).
double InterpolateKeyframes(const LKeyframe* k0, const LKeyframe* k1, double t);

// Inserts a new node sorted by position, after the nodes of equal position.
// Null (the failure counted and reported) when it cannot be allocated. Nodes
// are freed with delete (FreeList).
LByteKeyframe* KeyframesInsertByte(LByteKeyframe** list, double position, uint8_t value);
