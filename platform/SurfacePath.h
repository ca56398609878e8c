// LSurfacePath: a vector path of figures (moves, lines, cubic Béziers,
// closes) in float coordinates, the stand-in for a GDI+ path that glyph
// outlines, decorations, arcs and boxes are built into and the drawing
// surface fills or strokes.
#pragma once

#include <cstdint>
#include <vector>

enum LPathOp : uint8_t {
  kPathMove = 0,   // one point
  kPathLine = 1,   // one point
  kPathCubic = 2,  // three points
  kPathClose = 3,  // no point
};

struct LPathPoint {
  float x = 0.0f;
  float y = 0.0f;
};

struct LPathBounds {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
  bool empty = true;
};

struct LSurfacePath {
  std::vector<uint8_t> ops;
  std::vector<LPathPoint> points;

  bool HasPoints() const { return !points.empty(); }
  void Clear() {
    ops.clear();
    points.clear();
  }
  void MoveTo(float x, float y);
  // A line or Bézier without an open figure starts one at its first point.
  void LineTo(float x, float y);
  void CubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
  void Close();
  // The last point, false when there is none.
  bool LastPoint(LPathPoint* point) const;
  void Append(const LSurfacePath& other);
  void Translate(float dx, float dy);
  // Control points included (as GDI+ reports a path's bounds).
  LPathBounds Bounds() const;
  // Closed figures flattened with the tolerance, one polygon each.
  std::vector<std::vector<LPathPoint>> Flatten(float tolerance) const;
};
