// The small red-black tree node {64-bit key, payload} of the JSON member
// index, name trees and caches, with the shared routines its owners call.
// Owners insert by their own key order (equal keys to the right) through
// RbInsert (base/containers/RedBlackTree.h); nodes and payloads are CheckedMalloc blocks.
#pragma once

#include <cstdint>

struct LRBNode {
  uint64_t key;   // a pointer to key text, or a number
  void* payload;  // owned by the node
  uint8_t colour;
  LRBNode* left;
  LRBNode* right;
  LRBNode* parent;
};

class LRBTree {
 public:
  static void FixAfterInsert(LRBNode** root, LRBNode* node);
  static void FixAfterErase(LRBNode** root, LRBNode* child, LRBNode* parent);
  // In-order successor; null after the last node.
  static LRBNode* NextNode(LRBNode* node);
  // Post-order free of the node, everything below it, and each payload block.
  static void FreeSubtree(LRBNode* node);
  // Unlinks one node, re-balances, hands the payload to release (may be
  // null) and frees the node. A null node does nothing.
  static void EraseNode(LRBNode** root, LRBNode* node, void (*release)(void* payload));
};

// Erase for trees whose payloads are image buffers: the image's pixel store
// is released (ReleaseImageStore), then the payload record and the node freed.
void EraseImageTreeNode(LRBNode** root, LRBNode* node);
