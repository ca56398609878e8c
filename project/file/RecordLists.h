// Keyed lists, an integer-keyed tree and array removals the project loaders
// use: handle-to-pointer and path-replacement lists (new entries at the
// front), inserting into a red-black tree so equal keys keep their order,
// and removing array elements by swapping with the last.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "base/containers/LinkedList.h"
#include "base/containers/RBTree.h"
#include "base/text/Strings.h"
#include "project/Handles.h"

struct LHandlePointer {
  LHandlePointer* next = nullptr;
  LHandle key = 0;
  void* value = nullptr;
};

// A media path the user moved: the old path and where it is now.
struct LPathReplacement {
  LPathReplacement* next = nullptr;
  char16_t oldPath[kMaxPath] = {};
  char16_t newPath[kMaxPath] = {};
};

// Replaces the value of an existing key, else adds {key, value} at the
// front; false when memory runs out.
bool SetHandlePointer(LHandlePointer*& list, LHandle key, void* value);
// The value stored for the key, or defaultValue.
void* FindHandleValue(const LHandlePointer* list, LHandle key, void* defaultValue);

// Exact, case-sensitive comparison of the whole old path.
const char16_t* FindPathReplacement(const LPathReplacement* list, const char16_t* oldPath,
                                    const char16_t* defaultPath);
bool HasPathReplacement(const LPathReplacement* list, const char16_t* oldPath);

// Adds a node keyed by a signed 32-bit value (stored in key) right of every
// node whose key is less or equal, so equal keys keep insertion order.
void InsertByInt(LRBNode** root, LRBNode* node);

// Remove by swapping with the last element; order is not kept.
void RemoveAtSwap(LArray<LHandle>& array, uint64_t index);
bool RemoveHandleSwap(LArray<LHandle>& array, LHandle value);
// Drops repeated values, moving each repeat to the end; order is not kept.
void RemoveDuplicateShorts(LArray<uint16_t>& array);
