// Lists of object handles as sequences keep them (the selection, the tracks
// a multicam point hides): singly linked items, newest at the front.
#pragma once

#include "project/Handles.h"

struct LHandleItem {
  LHandleItem* next = nullptr;
  LHandle handle = 0;
};

// Puts a new item at the front; false when it cannot be allocated (reported).
bool PushHandle(LHandleItem*& head, LHandle handle);
// Replaces target by a copy of source in the same order; an item that
// cannot be allocated is reported and left out.
void CopyHandleList(LHandleItem*& target, const LHandleItem* source);
void FreeHandleList(LHandleItem*& head);
bool ContainsHandle(const LHandleItem* head, LHandle handle);
// Removes the first item with the handle; false when there is none.
bool RemoveFirstHandle(LHandleItem*& head, LHandle handle);
