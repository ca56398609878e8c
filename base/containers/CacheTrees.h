// Teardown and look-up of the small red-black trees (LRBNode) that caches
// keep their values in: trees whose payload holds one heap block, trees of
// image buffers, and trees keyed by wide texts.
#pragma once

#include "base/containers/RBTree.h"

// Payload of a buffer tree: a holder owning one heap block.
struct LBufferHolder {
  void* block;
};

// Post-order free of a subtree of a buffer tree: left, right, then the
// payload's block and holder, then the node.
void FreeBufferTree(LRBNode* node);
// The same for image-buffer payloads: each store released, then the buffer.
void FreeImageTree(LRBNode* node);
// Frees the whole tree held by a root holder, then the holder.
void DeleteBufferTree(LRBNode** rootHolder);
// Removes one node (re-balancing), frees its payload and the node.
void EraseBufferTreeNode(LRBNode** root, LRBNode* node);

// In a tree keyed by wide texts (key = pointer to the text, ordered by
// UTF-16 code units): the payload of the node whose key equals text exactly,
// or null.
void* FindTreeValue(LRBNode* root, const char16_t* text);
