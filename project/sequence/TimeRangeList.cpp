/*
 * Builds a list of time ranges in the order they are appended.
 */
#include "project/sequence/TimeRangeList.h"

#include "base/CheckedAlloc.h"
#include "base/LinkedList.h"

bool LTimeRangeList::Append(int64_t start, int64_t end) {
  auto* range = CheckedNew<LTimeRange>();
  if (!range) return false;
  range->start = start;
  range->end = end;
  *tail_ = range;
  tail_ = &range->next;
  return true;
}

void LTimeRangeList::Clear() {
  FreeList(head_);
  // Otherwise the next Append would write into a freed node.
  tail_ = &head_;
}
