// LFadePoint: one point of a clip's volume envelope, and the operations on
// the singly linked, position-sorted lists of them that chains and clips keep.
#pragma once

#include <cstdint>

struct LFadePoint {
  LFadePoint* next = nullptr;
  int64_t position = 0;  // milliseconds of the clip's source time
  // -1 silence, 0 unchanged, +v raises by 12·v dB, -v lowers by 48·v dB.
  double volume = 0.0;
  int32_t fadeType = 0;  // 1 for points the user adds
};

// Frees one point made by NewFadePoint.
void FreeFadePoint(LFadePoint* point);

// Frees every point and empties the list.
void FreeFadePoints(LFadePoint*& head);

// Links the point in by position, after the points of equal position.
void InsertFadePoint(LFadePoint*& head, LFadePoint* point);

// A new point (null after a reported allocation failure).
LFadePoint* NewFadePoint(int64_t position, double volume, int32_t fadeType);

// A new, unlinked point with the other's position, volume and fade type
// (null after a reported allocation failure).
LFadePoint* CloneFadePoint(const LFadePoint& other);

// Replaces target by copies of the source points in order; a point that
// cannot be allocated is reported and left out.
void CopyFadePoints(LFadePoint*& target, const LFadePoint* source);
