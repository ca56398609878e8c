/*
 * Keeps collections of handles in two forms: a singly linked list whose nodes are allocated and
 * deleted here, and an array. Most list changes go through the address of a link, so the head is
 * treated like any next pointer. PushHandle and AppendHandle leave the list as it was when no node
 * can be allocated.
 */
#include "project/HandleList.h"

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "project/ArrayAppend.h"

bool PushHandle(LHandleItem*& head, LHandle handle) {
  auto* item = CheckedNew<LHandleItem>();
  if (!item) return false;
  item->handle = handle;
  item->next = head;
  head = item;
  return true;
}

void CopyHandleList(LHandleItem*& target, const LHandleItem* source) {
  // Without this test, freeing the target would destroy the source as well.
  if (target == source) return;
  FreeHandleList(target);
  LHandleItem** link = &target;
  for (const LHandleItem* s = source; s; s = s->next) {
    auto* item = CheckedNew<LHandleItem>();
    // A node that cannot be allocated is left out and the copy goes on, so the result may be
    // shorter than the source.
    if (!item) continue;
    item->handle = s->handle;
    *link = item;
    link = &item->next;
  }
}

void FreeHandleList(LHandleItem*& head) { FreeList(head); }

bool ContainsHandle(const LHandleItem* head, LHandle handle) {
  for (; head; head = head->next)
    if (head->handle == handle) return true;
  return false;
}

bool RemoveFirstHandle(LHandleItem*& head, LHandle handle) {
  for (LHandleItem** link = &head; *link; link = &(*link)->next) {
    if ((*link)->handle != handle) continue;
    LHandleItem* item = *link;
    *link = item->next;
    delete item;
    return true;
  }
  return false;
}

bool AppendHandle(LHandleItem*& head, LHandle handle) {
  LHandleItem** link = &head;
  while (*link) link = &(*link)->next;
  auto* item = CheckedNew<LHandleItem>();
  if (!item) return false;
  item->handle = handle;
  *link = item;
  return true;
}

void RemoveDuplicateHandles(LHandleItem* head) {
  for (LHandleItem* kept = head; kept; kept = kept->next) {
    // The link advances only past a node that stays, so runs of duplicates go too: 5, 7, 5, 5
    // becomes 5, 7.
    for (LHandleItem** link = &kept->next; *link;) {
      LHandleItem* item = *link;
      if (item->handle != kept->handle) {
        link = &item->next;
        continue;
      }
      *link = item->next;
      delete item;
    }
  }
}

bool AppendToHandleArray(LHandleArray& array, LHandle handle) { return AppendToArray(array, handle); }

int64_t FindInHandleArray(const LHandleArray& array, LHandle handle) {
  for (uint64_t i = 0; i < array.used; ++i)
    if (array.items[i] == handle) return static_cast<int64_t>(i);
  return -1;
}

void RemoveFromHandleArrayAt(LHandleArray& array, uint64_t index) {
  if (index >= array.used) return;
  // The last item fills the gap, so order is not kept: removing index 1 of 1, 2, 3, 4 gives 1, 4,
  // 3.
  array.items[index] = array.items[array.used - 1];
  --array.used;
}
