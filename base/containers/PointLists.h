// Singly linked lists of small integer records (curve points of colour
// effects, style values of vector images): comparison and copying.
#pragma once

#include <cstdint>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"

struct LPointNode {
  LPointNode* next = nullptr;
  int32_t x = 0;
  int32_t y = 0;
};
struct LIntNode {
  LIntNode* next = nullptr;
  int32_t value = 0;
};
struct LIntPairNode {
  LIntPairNode* next = nullptr;
  int32_t first = 0;
  int32_t second = 0;
};
struct LTripleNode {
  LTripleNode* next = nullptr;
  int32_t first = 0;
  int32_t second = 0;
  int32_t third = 0;
};

// Same length and equal pairs in the same order.
bool ArePointListsEqual(const LPointNode* a, const LPointNode* b);

// List assignment: the target's nodes are freed, then each source node is
// copied in order (one that cannot be allocated is skipped and reported).
// Assigning a list to itself changes nothing.
template <typename Node>
void CopyNodeList(Node** target, const Node* source) {
  if (*target == source) return;
  FreeList(*target);
  Node** tail = target;
  for (const Node* node = source; node; node = node->next) {
    Node* copy = new (std::nothrow) Node(*node);
    if (!copy) {
      ReportAllocationFailure();
      continue;
    }
    copy->next = nullptr;
    *tail = copy;
    tail = &copy->next;
  }
}

inline void CopyIntList(LIntNode** target, const LIntNode* source) { CopyNodeList(target, source); }
inline void CopyTripleList(LTripleNode** target, const LTripleNode* source) { CopyNodeList(target, source); }
inline void CopyIntPairList(LIntPairNode** target, const LIntPairNode* source) { CopyNodeList(target, source); }
