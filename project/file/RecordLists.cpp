/*
 * Walks short linked lists from the front, links nodes into a red-black tree and removes array
 * elements in place. The lists and arrays belong to the caller, and lookups hand back pointers
 * into the list nodes or the caller's default.
 */
#include "project/file/RecordLists.h"

#include "base/containers/CheckedAlloc.h"

bool SetHandlePointer(LHandlePointer*& list, LHandle key, void* value) {
  for (LHandlePointer* n = list; n; n = n->next)
    if (n->key == key) {
      n->value = value;
      return true;
    }
  auto* node = CheckedNew<LHandlePointer>();
  if (!node) return false;
  node->key = key;
  node->value = value;
  node->next = list;
  list = node;
  return true;
}

void* FindHandleValue(const LHandlePointer* list, LHandle key, void* defaultValue) {
  for (const LHandlePointer* n = list; n; n = n->next)
    if (n->key == key) return n->value;
  return defaultValue;
}

const char16_t* FindPathReplacement(const LPathReplacement* list, const char16_t* oldPath,
                                    const char16_t* defaultPath) {
  if (!oldPath) return defaultPath;
  for (const LPathReplacement* n = list; n; n = n->next)
    if (StrCompareW(n->oldPath, oldPath) == 0) return n->newPath;
  return defaultPath;
}

bool HasPathReplacement(const LPathReplacement* list, const char16_t* oldPath) {
  // Null can serve as the "not found" mark because a match returns the node's own array, which is
  // non-null even when its text is empty.
  return FindPathReplacement(list, oldPath, nullptr) != nullptr;
}

void InsertByInt(LRBNode** root, LRBNode* node) {
  const auto key = static_cast<int32_t>(node->key);
  LRBNode* parent = nullptr;
  LRBNode** link = root;
  while (*link) {
    parent = *link;
    link = key < static_cast<int32_t>(parent->key) ? &parent->left : &parent->right;
  }
  node->left = node->right = nullptr;
  node->parent = parent;
  node->colour = 1;
  *link = node;
  // The node must already hang in the tree as a leaf with its parent set, since rebalancing starts
  // from it.
  LRBTree::FixAfterInsert(root, node);
}

void RemoveAtSwap(LArray<LHandle>& array, uint64_t index) {
  if (index >= array.used) return;
  array[index] = array[array.used - 1];
  --array.used;
}

bool RemoveHandleSwap(LArray<LHandle>& array, LHandle value) {
  for (uint64_t i = 0; i < array.used; ++i)
    if (array[i] == value) {
      RemoveAtSwap(array, i);
      return true;
    }
  return false;
}

void RemoveDuplicateShorts(LArray<uint16_t>& array) {
  for (uint64_t i = 0; i < array.used; ++i)
    for (uint64_t j = i + 1; j < array.used;) {
      if (array[j] == array[i]) {
        // j stays put after the swap because the element brought in has not been compared yet. {5,
        // 5, 7, 5} becomes {5, 5, 7}, then {5, 7}.
        array[j] = array[array.used - 1];
        --array.used;
      } else {
        ++j;
      }
    }
}
