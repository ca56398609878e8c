// The red-black tree algorithm shared by every sorted tree of the base
// library: the parameter-string map, the small pointer-keyed trees and the
// owners' caches. Works on any node with `colour` (1 red, 0 black), `left`,
// `right` and `parent`; the owner links and frees the nodes.
#pragma once

#include <cstdint>

inline constexpr uint8_t kRbBlack = 0;
inline constexpr uint8_t kRbRed = 1;

template <typename N>
void RbRotateLeft(N** root, N* x) {
  N* y = x->right;
  x->right = y->left;
  if (y->left) y->left->parent = x;
  y->parent = x->parent;
  if (!x->parent)
    *root = y;
  else if (x == x->parent->left)
    x->parent->left = y;
  else
    x->parent->right = y;
  y->left = x;
  x->parent = y;
}

template <typename N>
void RbRotateRight(N** root, N* x) {
  N* y = x->left;
  x->left = y->right;
  if (y->right) y->right->parent = x;
  y->parent = x->parent;
  if (!x->parent)
    *root = y;
  else if (x == x->parent->right)
    x->parent->right = y;
  else
    x->parent->left = y;
  y->right = x;
  x->parent = y;
}

// Re-balancing after a red node was linked in as a leaf.
template <typename N>
void RbFixAfterInsert(N** root, N* node) {
  while (node != *root && node->parent->colour == kRbRed) {
    N* parent = node->parent;
    N* grand = parent->parent;
    if (parent == grand->left) {
      N* uncle = grand->right;
      if (uncle && uncle->colour == kRbRed) {
        parent->colour = uncle->colour = kRbBlack;
        grand->colour = kRbRed;
        node = grand;
        continue;
      }
      if (node == parent->right) {
        node = parent;
        RbRotateLeft(root, node);
        parent = node->parent;
      }
      parent->colour = kRbBlack;
      grand->colour = kRbRed;
      RbRotateRight(root, grand);
    } else {
      N* uncle = grand->left;
      if (uncle && uncle->colour == kRbRed) {
        parent->colour = uncle->colour = kRbBlack;
        grand->colour = kRbRed;
        node = grand;
        continue;
      }
      if (node == parent->left) {
        node = parent;
        RbRotateRight(root, node);
        parent = node->parent;
      }
      parent->colour = kRbBlack;
      grand->colour = kRbRed;
      RbRotateLeft(root, grand);
    }
  }
  (*root)->colour = kRbBlack;
  (*root)->parent = nullptr;
}

// Links a red leaf below `root`: left where goLeft(existing) holds (the
// existing key sorts after the new one), else right, so equal keys go to the
// right of every equal node and keep their insertion order in the walk.
template <typename N, typename GoLeft>
void RbInsert(N** root, N* node, GoLeft goLeft) {
  node->left = node->right = nullptr;
  node->colour = kRbRed;
  N* parent = nullptr;
  N** slot = root;
  while (*slot) {
    parent = *slot;
    slot = goLeft(parent) ? &parent->left : &parent->right;
  }
  node->parent = parent;
  *slot = node;
  RbFixAfterInsert(root, node);
}

// Re-balancing after a black position was removed; x (possibly null) is the
// child that took its place, parent is x's parent.
template <typename N>
void RbFixAfterErase(N** root, N* x, N* parent) {
  auto black = [](N* n) { return !n || n->colour == kRbBlack; };
  while (x != *root && black(x)) {
    if (x == parent->left) {
      N* w = parent->right;
      if (w->colour == kRbRed) {
        w->colour = kRbBlack;
        parent->colour = kRbRed;
        RbRotateLeft(root, parent);
        w = parent->right;
      }
      if (black(w->left) && black(w->right)) {
        w->colour = kRbRed;
        x = parent;
        parent = x->parent;
      } else {
        if (black(w->right)) {
          w->left->colour = kRbBlack;
          w->colour = kRbRed;
          RbRotateRight(root, w);
          w = parent->right;
        }
        w->colour = parent->colour;
        parent->colour = kRbBlack;
        w->right->colour = kRbBlack;
        RbRotateLeft(root, parent);
        x = *root;
      }
    } else {
      N* w = parent->left;
      if (w->colour == kRbRed) {
        w->colour = kRbBlack;
        parent->colour = kRbRed;
        RbRotateRight(root, parent);
        w = parent->left;
      }
      if (black(w->left) && black(w->right)) {
        w->colour = kRbRed;
        x = parent;
        parent = x->parent;
      } else {
        if (black(w->left)) {
          w->right->colour = kRbBlack;
          w->colour = kRbRed;
          RbRotateLeft(root, w);
          w = parent->left;
        }
        w->colour = parent->colour;
        parent->colour = kRbBlack;
        w->left->colour = kRbBlack;
        RbRotateRight(root, parent);
        x = *root;
      }
    }
  }
  if (x) x->colour = kRbBlack;
}

// Takes z out of the tree and re-balances; the caller frees z. A node with
// two children is replaced by its in-order successor, which takes over z's
// links and colour.
template <typename N>
void RbUnlink(N** root, N* z) {
  N* y = (z->left && z->right) ? z->right : z;
  while (y->left && y != z) y = y->left;
  N* x = y->left ? y->left : y->right;
  N* xParent = y->parent;
  if (x) x->parent = y->parent;
  if (!y->parent)
    *root = x;
  else if (y == y->parent->left)
    y->parent->left = x;
  else
    y->parent->right = x;
  uint8_t removedColour = y->colour;
  if (y != z) {
    y->parent = z->parent;
    y->left = z->left;
    y->right = z->right;
    y->colour = z->colour;
    if (y->left) y->left->parent = y;
    if (y->right) y->right->parent = y;
    if (!z->parent)
      *root = y;
    else if (z == z->parent->left)
      z->parent->left = y;
    else
      z->parent->right = y;
    if (xParent == z) xParent = y;
  }
  if (removedColour == kRbBlack) RbFixAfterErase(root, x, xParent);
  if (*root) (*root)->parent = nullptr;
  z->left = z->right = z->parent = nullptr;
}

template <typename N>
N* RbFirst(N* node) {
  if (node)
    while (node->left) node = node->left;
  return node;
}

// In-order successor; null after the last node.
template <typename N>
N* RbNext(N* node) {
  if (node->right) return RbFirst(node->right);
  while (node->parent && node == node->parent->right) node = node->parent;
  return node->parent;
}

// Post-order walk for freeing: release(node) sees each node after both of
// its subtrees, so it may free the node. Depth is bounded by the tree's
// height (at most twice the logarithm of the count).
template <typename N, typename Release>
void RbFreeSubtree(N* node, Release release) {
  if (!node) return;
  RbFreeSubtree(node->left, release);
  RbFreeSubtree(node->right, release);
  release(node);
}
