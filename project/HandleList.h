// Lists of object handles as sequences and lookups keep them (the
// selection, the tracks a multicam point hides, collected clips): singly
// linked items, and growable arrays of handles.
#pragma once

#include "base/containers/Array.h"
#include "project/Handles.h"

struct LHandleItem {
  LHandleItem* next = nullptr;
  LHandle handle = 0;
};

// Puts a new item at the front; false when it cannot be allocated (reported).
bool PushHandle(LHandleItem*& head, LHandle handle);
// Puts a new item at the end; false when it cannot be allocated (reported).
bool AppendHandle(LHandleItem*& head, LHandle handle);
// Replaces target by a copy of source in the same order; an item that
// cannot be allocated is reported and left out.
void CopyHandleList(LHandleItem*& target, const LHandleItem* source);
void FreeHandleList(LHandleItem*& head);
bool ContainsHandle(const LHandleItem* head, LHandle handle);
// Removes the first item with the handle; false when there is none.
bool RemoveFirstHandle(LHandleItem*& head, LHandle handle);
// Keeps the first item of every handle value, in order, and frees the rest.
void RemoveDuplicateHandles(LHandleItem* head);

using LHandleArray = LArray<LHandle>;

// Appends, growing to the larger of twice the capacity and the count
// needed; false when memory runs out (reported).
bool AppendToHandleArray(LHandleArray& array, LHandle handle);
// The index of the first entry with the handle, or -1.
int64_t FindInHandleArray(const LHandleArray& array, LHandle handle);
// Removes the entry at index by moving the last entry into its place.
void RemoveFromHandleArrayAt(LHandleArray& array, uint64_t index);
