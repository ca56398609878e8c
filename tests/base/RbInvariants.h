// Test helper: checks the red-black invariants of any tree whose nodes have
// colour, left, right and parent. Returns an empty text when they hold.
#pragma once

#include <string>

#include "base/containers/RedBlackTree.h"

template <typename N>
int RbBlackHeight(const N* node, const N* parent, std::string* error) {
  if (!node) return 1;
  if (node->parent != parent) *error = "a parent link is wrong";
  if (node->colour == kRbRed && parent && parent->colour == kRbRed) *error = "a red node has a red child";
  int left = RbBlackHeight<N>(node->left, node, error);
  int right = RbBlackHeight<N>(node->right, node, error);
  if (left != right) *error = "black heights differ";
  return left + (node->colour == kRbBlack ? 1 : 0);
}

template <typename N>
std::string RbInvariantError(const N* root) {
  std::string error;
  if (root && root->colour != kRbBlack) error = "the root is red";
  if (root && root->parent) error = "the root has a parent";
  RbBlackHeight<N>(root, nullptr, &error);
  return error;
}
