/*
 * Runs the red-black tree against simple models: a sorted vector of keys for the order, and an
 * invariant check after each change. Nodes and payloads are separate heap blocks that the tree's
 * erase and free calls must release, so a leak or double free shows under a sanitizer. The image
 * variant hands the payload to a hook instead, and the test records which pointers come through.
 */
#include "base/containers/RBTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "RbInvariants.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/ImageStoreRelease.h"

namespace {

LRBNode* NewNode(uint64_t key) {
  auto* node = static_cast<LRBNode*>(CheckedMalloc(sizeof(LRBNode)));
  node->key = key;
  node->payload = CheckedMalloc(8);
  return node;
}

void Insert(LRBNode** root, LRBNode* node) {
  // Strictly greater, so an equal key does not count as lying after the new node, and duplicates
  // are accepted.
  RbInsert(root, node, [node](LRBNode* existing) { return existing->key > node->key; });
}

std::vector<uint64_t> Keys(LRBNode* root) {
  std::vector<uint64_t> keys;
  for (LRBNode* n = RbFirst(root); n; n = LRBTree::NextNode(n)) keys.push_back(n->key);
  return keys;
}

TEST(LRBTree, InvariantsHoldThroughRandomInsertsAndErases) {
  std::mt19937 random(12345);
  LRBNode* root = nullptr;
  std::vector<uint64_t> expected;
  std::vector<LRBNode*> nodes;
  for (int round = 0; round < 3000; ++round) {
    bool erase = !nodes.empty() && random() % 3 == 0;
    if (erase) {
      size_t pick = random() % nodes.size();
      LRBNode* victim = nodes[pick];
      // Removes one copy of the key, as duplicates are common here. The key has to be read before
      // EraseNode releases the victim.
      expected.erase(std::find(expected.begin(), expected.end(), victim->key));
      nodes.erase(nodes.begin() + static_cast<long>(pick));
      LRBTree::EraseNode(&root, victim, &CheckedFree);
    } else {
      uint64_t key = random() % 200;  // many equal keys
      LRBNode* node = NewNode(key);
      nodes.push_back(node);
      expected.insert(std::upper_bound(expected.begin(), expected.end(), key), key);
      Insert(&root, node);
    }
    ASSERT_EQ(RbInvariantError(root), "") << "round " << round;
    ASSERT_EQ(Keys(root), expected) << "round " << round;
  }
  // Erase the rest in a shuffled order, checking after each.
  std::shuffle(nodes.begin(), nodes.end(), random);
  for (LRBNode* node : nodes) {
    LRBTree::EraseNode(&root, node, &CheckedFree);
    ASSERT_EQ(RbInvariantError(root), "");
  }
  EXPECT_EQ(root, nullptr);
}

TEST(LRBTree, FreeSubtreeReleasesEveryNodeAndPayload) {
  LRBNode* root = nullptr;
  // 7 and 100 share no factor, so the keys 0, 7, 14 ... 98, 5 ... cover 0 to 99 once each, out of
  // order.
  for (uint64_t k = 0; k < 100; ++k) Insert(&root, NewNode(k * 7 % 100));
  EXPECT_EQ(Keys(root).size(), 100u);
  LRBTree::FreeSubtree(root);  // LeakSanitizer checks that nothing stays
}

// Reached through a function because the hook is a lambda without captures and cannot hold a local
// list.
std::vector<LImageBuffer*>& Released() {
  static std::vector<LImageBuffer*> released;
  return released;
}

TEST(EraseImageTreeNode, ReleasesTheImageStoreThroughTheHook) {
  SetImageStoreReleaseHook([](LImageBuffer* buffer) { Released().push_back(buffer); });
  LRBNode* root = nullptr;
  LRBNode* a = NewNode(1);
  LRBNode* b = NewNode(2);
  Insert(&root, a);
  Insert(&root, b);
  // Saved now, because b must not be read after the erase.
  void* payload = b->payload;
  EraseImageTreeNode(&root, b);
  ASSERT_EQ(Released().size(), 1u);
  EXPECT_EQ(static_cast<void*>(Released()[0]), payload);
  EXPECT_EQ(Keys(root), std::vector<uint64_t>{1});
  SetImageStoreReleaseHook(nullptr);
  EraseImageTreeNode(&root, a);  // no hook: the records are still freed
  EXPECT_EQ(root, nullptr);
  EXPECT_EQ(Released().size(), 1u);
}

}  // namespace
