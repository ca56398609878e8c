// LCurveTable: a tone curve given as integer control points on the 0-255
// grid, and the 256-entry lookup table (input level to output level) built
// from them: a centripetal Catmull-Rom spline through the points, flat
// before the first point and after the last.
#pragma once

#include <cstdint>

#include "base/containers/PointLists.h"

// The fixed point block a curve object may carry beside its list: two
// tables of eight (x, y) entries, 256 bytes.
struct LCurvePointBlock {
  double entries[2][8][2] = {};
};
static_assert(sizeof(LCurvePointBlock) == 256);

// Copies the whole block; nothing when either object lacks one.
void CopyCurvePoints(LCurvePointBlock* destination, const LCurvePointBlock* source);

class LCurveTable {
 public:
  // The identity: points (0, 0) and (255, 255), entry i = i.
  LCurveTable();
  // Copies the table and the points node by node.
  LCurveTable(const LCurveTable& other);
  LCurveTable& operator=(const LCurveTable&) = delete;
  ~LCurveTable();

  // Inserts a point after every point whose x is at or below its own (equal
  // x values are all kept). A failed allocation is counted and reported, and
  // nothing is added. The table is not rebuilt.
  void AddPoint(int32_t x, int32_t y);
  // The point at a 0-based index, or null.
  const LPointNode* PointAt(int32_t index) const;
  // Replaces the points by copies of the other curve's.
  void CopyPoints(const LCurveTable& other);
  // Recomputes the table from the points; fewer than two points change
  // nothing. Of points sharing an x only the first counts. Every entry
  // stays within 0-255 whatever the points.
  void Rebuild();
  // Entry i is i for every level.
  bool IsIdentity() const;

  uint8_t table[256];
  LPointNode* points = nullptr;  // owned, ascending by x
};
