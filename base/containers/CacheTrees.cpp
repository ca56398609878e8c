/*
 * Frees and searches red-black trees with heap-allocated nodes. The shared tree code does the
 * walking and unlinking, and the helpers here release one kind of payload each, so a tree must go
 * to the function that matches its payload.
 */
#include "base/containers/CacheTrees.h"

#include "base/containers/CheckedAlloc.h"
#include "base/media/ImageStoreRelease.h"
#include "base/containers/RedBlackTree.h"

namespace {

void FreeBufferHolder(void* payload) {
  if (!payload) return;
  // The block goes first, since its pointer is stored in the holder.
  CheckedFree(static_cast<LBufferHolder*>(payload)->block);
  CheckedFree(payload);
}

void FreeImagePayload(void* payload) {
  if (!payload) return;
  ReleaseImageStore(static_cast<LImageBuffer*>(payload));
  CheckedFree(payload);
}

int CompareWide(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  // At the end of the shorter text its 0 is compared with a code unit, so "ab" sorts before "abc".
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

}  // namespace

void FreeBufferTree(LRBNode* node) {
  RbFreeSubtree(node, [](LRBNode* n) {
    FreeBufferHolder(n->payload);
    CheckedFree(n);
  });
}

void FreeImageTree(LRBNode* node) {
  RbFreeSubtree(node, [](LRBNode* n) {
    FreeImagePayload(n->payload);
    CheckedFree(n);
  });
}

void DeleteBufferTree(LRBNode** rootHolder) {
  if (!rootHolder) return;
  FreeBufferTree(*rootHolder);
  CheckedFree(rootHolder);
}

void EraseBufferTreeNode(LRBNode** root, LRBNode* node) { LRBTree::EraseNode(root, node, FreeBufferHolder); }

void* FindTreeValue(LRBNode* root, const char16_t* text) {
  for (LRBNode* node = root; node;) {
    // The searched text comes first, so a negative order means the left subtree.
    int order = CompareWide(text, reinterpret_cast<const char16_t*>(node->key));
    if (order == 0) return node->payload;
    node = order < 0 ? node->left : node->right;
  }
  return nullptr;
}
