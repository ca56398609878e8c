/*
 * Makes, links, copies and frees the fade points of a list ordered by position. Nodes are built in
 * memory from CheckedMalloc and returned with CheckedFree, so points obtained in another way must
 * not enter these lists.
 */
#include "project/clips/FadePoint.h"

#include <new>

#include "base/containers/CheckedAlloc.h"

void FreeFadePoint(LFadePoint* point) { CheckedFree(point); }

void FreeFadePoints(LFadePoint*& head) {
  while (LFadePoint* point = head) {
    head = point->next;
    FreeFadePoint(point);
  }
}

void InsertFadePoint(LFadePoint*& head, LFadePoint* point) {
  // Walks the address of the link rather than the node, so inserting at the head needs no special
  // case.
  LFadePoint** link = &head;
  while (*link && (*link)->position <= point->position) link = &(*link)->next;
  point->next = *link;
  *link = point;
}

LFadePoint* NewFadePoint(int64_t position, double volume, int32_t fadeType) {
  void* memory = CheckedMalloc(sizeof(LFadePoint));
  if (!memory) return nullptr;  // counted and reported
  auto* point = new (memory) LFadePoint;
  point->position = position;
  point->volume = volume;
  point->fadeType = fadeType;
  return point;
}

LFadePoint* CloneFadePoint(const LFadePoint& other) {
  return NewFadePoint(other.position, other.volume, other.fadeType);
}

void CopyFadePoints(LFadePoint*& target, const LFadePoint* source) {
  // The target is emptied first, so source must not be the same list.
  FreeFadePoints(target);
  LFadePoint** link = &target;
  for (const LFadePoint* p = source; p; p = p->next) {
    LFadePoint* copy = CloneFadePoint(*p);
    if (!copy) continue;
    *link = copy;
    link = &copy->next;
  }
}
