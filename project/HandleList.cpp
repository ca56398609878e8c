#include "project/HandleList.h"

#include "base/CheckedAlloc.h"
#include "base/LinkedList.h"

bool PushHandle(LHandleItem*& head, LHandle handle) {
  auto* item = CheckedNew<LHandleItem>();
  if (!item) return false;
  item->handle = handle;
  item->next = head;
  head = item;
  return true;
}

void CopyHandleList(LHandleItem*& target, const LHandleItem* source) {
  if (target == source) return;
  FreeHandleList(target);
  LHandleItem** link = &target;
  for (const LHandleItem* s = source; s; s = s->next) {
    auto* item = CheckedNew<LHandleItem>();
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
