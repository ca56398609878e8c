// LRectF: a float rectangle {left, top, right, bottom}, empty when its width
// or height is not greater than 0.
#pragma once

struct LRectF {
  float left = 0, top = 0, right = 0, bottom = 0;

  bool IsEmpty() const { return !(right - left > 0) || !(bottom - top > 0); }

  // An empty other changes nothing; an empty rectangle becomes other;
  // otherwise the smallest rectangle holding both.
  void UnionWith(const LRectF& other) {
    if (other.IsEmpty()) return;
    if (IsEmpty()) {
      *this = other;
      return;
    }
    if (other.left < left) left = other.left;
    if (other.top < top) top = other.top;
    if (other.right > right) right = other.right;
    if (other.bottom > bottom) bottom = other.bottom;
  }
};
