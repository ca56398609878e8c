/*
 * Compares two point lists in step, stopping at the first difference.
 */
#include "base/containers/PointLists.h"

bool ArePointListsEqual(const LPointNode* a, const LPointNode* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (a->x != b->x || a->y != b->y) return false;
  }
  // A node left on either side means unequal lengths.
  return !a && !b;
}
