/*
 * Adds nodes through a stored tail link, which clearing points back at the head for the next
 * append.
 */
#include "project/ClipRefList.h"

#include "base/CheckedAlloc.h"
#include "base/LinkedList.h"

bool LClipRefList::Append(LClip* clip) {
  auto* ref = CheckedNew<LClipRef>();
  if (!ref) return false;
  ref->clip = clip;
  *tail_ = ref;
  tail_ = &ref->next;
  return true;
}

void LClipRefList::Clear() {
  FreeList(head_);
  tail_ = &head_;
}
