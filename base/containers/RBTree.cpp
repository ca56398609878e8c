/*
 * Adapts the shared red-black tree templates to LRBNode and supplies the freeing they leave to the
 * owner. Erasing unlinks the node first, then releases its payload, then frees the node.
 */
#include "base/containers/RBTree.h"

#include "base/containers/CheckedAlloc.h"
#include "base/media/ImageStoreRelease.h"
#include "base/containers/RedBlackTree.h"

void LRBTree::FixAfterInsert(LRBNode** root, LRBNode* node) { RbFixAfterInsert(root, node); }

void LRBTree::FixAfterErase(LRBNode** root, LRBNode* child, LRBNode* parent) {
  RbFixAfterErase(root, child, parent);
}

LRBNode* LRBTree::NextNode(LRBNode* node) { return RbNext(node); }

void LRBTree::FreeSubtree(LRBNode* node) {
  RbFreeSubtree(node, [](LRBNode* n) {
    // The payload goes first, because its pointer is read from the node.
    CheckedFree(n->payload);
    CheckedFree(n);
  });
}

void LRBTree::EraseNode(LRBNode** root, LRBNode* node, void (*release)(void* payload)) {
  if (!node) return;
  RbUnlink(root, node);
  if (release) release(node->payload);
  CheckedFree(node);
}

void EraseImageTreeNode(LRBNode** root, LRBNode* node) {
  LRBTree::EraseNode(root, node, [](void* payload) {
    if (!payload) return;
    ReleaseImageStore(static_cast<LImageBuffer*>(payload));
    CheckedFree(payload);
  });
}
