/*
 * Stores a path as two arrays: ops, and the points they consume in order (one for a move or line,
 * three for a cubic, none for a close). Readers must advance through points by those counts. The
 * building methods make a figure begin with a move, and Flatten relies on that when it adds to the
 * last figure.
 */
#include "platform/SurfacePath.h"

#include <algorithm>
#include <cmath>

void LSurfacePath::MoveTo(float x, float y) {
  ops.push_back(kPathMove);
  points.push_back({x, y});
}

void LSurfacePath::LineTo(float x, float y) {
  if (ops.empty() || ops.back() == kPathClose) {
    MoveTo(x, y);
    return;
  }
  ops.push_back(kPathLine);
  points.push_back({x, y});
}

void LSurfacePath::CubicTo(float x1, float y1, float x2, float y2, float x3, float y3) {
  // With no open figure the curve starts at its own first control point, which is then stored
  // twice.
  if (ops.empty() || ops.back() == kPathClose) MoveTo(x1, y1);
  ops.push_back(kPathCubic);
  points.push_back({x1, y1});
  points.push_back({x2, y2});
  points.push_back({x3, y3});
}

void LSurfacePath::Close() {
  // A close on an empty path or right after another close adds nothing.
  if (!ops.empty() && ops.back() != kPathClose) ops.push_back(kPathClose);
}

bool LSurfacePath::LastPoint(LPathPoint* point) const {
  if (points.empty()) return false;
  *point = points.back();
  return true;
}

void LSurfacePath::Append(const LSurfacePath& other) {
  ops.insert(ops.end(), other.ops.begin(), other.ops.end());
  points.insert(points.end(), other.points.begin(), other.points.end());
}

void LSurfacePath::Translate(float dx, float dy) {
  for (LPathPoint& p : points) {
    p.x += dx;
    p.y += dy;
  }
}

LPathBounds LSurfacePath::Bounds() const {
  LPathBounds b;
  for (const LPathPoint& p : points) {
    if (b.empty) {
      // The first point replaces the default zeros, so the origin does not stretch the bounds.
      b = {p.x, p.y, p.x, p.y, false};
      continue;
    }
    b.left = std::min(b.left, p.x);
    b.top = std::min(b.top, p.y);
    b.right = std::max(b.right, p.x);
    b.bottom = std::max(b.bottom, p.y);
  }
  return b;
}

std::vector<std::vector<LPathPoint>> LSurfacePath::Flatten(float tolerance) const {
  std::vector<std::vector<LPathPoint>> figures;
  size_t k = 0;
  for (uint8_t op : ops) {
    if (op == kPathMove) {
      figures.emplace_back();
      figures.back().push_back(points[k++]);
    } else if (op == kPathLine) {
      figures.back().push_back(points[k++]);
    } else if (op == kPathCubic) {
      // A copy, because the push_back calls below may reallocate the vector that holds it.
      LPathPoint p0 = figures.back().back();
      const LPathPoint& p1 = points[k];
      const LPathPoint& p2 = points[k + 1];
      const LPathPoint& p3 = points[k + 2];
      k += 3;
      // Enough steps that the chord error stays under the tolerance.
      float d = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p1.x, p2.y - p1.y) +
                std::hypot(p3.x - p2.x, p3.y - p2.y);
      // A control polygon 100 long with tolerance 0.25 gives sqrt(400) = 20 steps. The 0.01 floor
      // prevents division by zero, and 256 caps the work.
      int steps = std::clamp(static_cast<int>(std::ceil(std::sqrt(d / std::max(tolerance, 0.01f)))), 1, 256);
      // Starts at 1 since p0 is already in the figure; at i = steps, u is 0 and the point is p3
      // itself.
      for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps, u = 1 - t;
        float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
        figures.back().push_back(
            {a * p0.x + b * p1.x + c * p2.x + e * p3.x, a * p0.y + b * p1.y + c * p2.y + e * p3.y});
      }
    }
  }
  return figures;
}
