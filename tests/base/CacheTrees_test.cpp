/*
 * Tests lookup, single-node erasure and whole-tree release for red-black trees whose nodes carry
 * owned payloads. A helper builds trees keyed by the address of UTF-16 text, with a holder and a
 * block behind each node. The tests then search and erase by text and finally hand the root to a
 * freeing function. Image trees use plain integer keys, and a hook counts how many stores are
 * released.
 */
#include "base/containers/CacheTrees.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RbInvariants.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/ImageStoreRelease.h"
#include "base/containers/RedBlackTree.h"

namespace {

// Orders texts by code unit, so upper and lower case differ. A text that is a prefix of another
// sorts first, because its terminating 0 is less than the next unit.
int CompareUnits(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// A tree keyed by the given texts whose payloads are buffer holders.
class BufferTree {
 public:
  explicit BufferTree(const std::vector<std::u16string>& keys) : keys_(keys) {
    for (const std::u16string& key : keys_) {
      auto* node = static_cast<LRBNode*>(CheckedMalloc(sizeof(LRBNode)));
      auto* holder = static_cast<LBufferHolder*>(CheckedMalloc(sizeof(LBufferHolder)));
      holder->block = CheckedMalloc(32);
      // The node stores only the address of the text. The pointer comes from the member copy
      // `keys_`, not from the constructor argument, so it stays valid as long as this object lives
      // and `keys_` is left unchanged.
      node->key = reinterpret_cast<uint64_t>(key.c_str());
      node->payload = holder;
      const char16_t* text = key.c_str();
      RbInsert(&root, node, [&](LRBNode* at) {
        return CompareUnits(text, reinterpret_cast<const char16_t*>(at->key)) < 0;
      });
    }
  }
  // This class has no destructor for the nodes. Each test has to pass the root on to be freed, and
  // must do so after its last lookup.
  LRBNode* root = nullptr;

 private:
  std::vector<std::u16string> keys_;
};

LRBNode* NodeOf(LRBNode* root, const char16_t* text) {
  for (LRBNode* n = RbFirst(root); n; n = RbNext(n)) {
    if (CompareUnits(text, reinterpret_cast<const char16_t*>(n->key)) == 0) return n;
  }
  return nullptr;
}

TEST(CacheTrees, FindTreeValueMatchesExactlyAndCaseSensitively) {
  BufferTree tree({u"delta", u"alpha", u"Charlie", u"bravo", u"echo", u"alph"});
  LRBNode* bravo = NodeOf(tree.root, u"bravo");
  ASSERT_NE(bravo, nullptr);
  EXPECT_EQ(FindTreeValue(tree.root, u"bravo"), bravo->payload);
  EXPECT_NE(FindTreeValue(tree.root, u"alph"), nullptr);
  EXPECT_EQ(FindTreeValue(tree.root, u"charlie"), nullptr);
  EXPECT_EQ(FindTreeValue(tree.root, u"alpha2"), nullptr);
  EXPECT_EQ(FindTreeValue(nullptr, u"alpha"), nullptr);
  FreeBufferTree(tree.root);  // the leak checker sees every block, holder and node freed
}

TEST(CacheTrees, ErasingNodesKeepsTheTreeBalancedAndFreesTheirPayloads) {
  std::vector<std::u16string> keys;
  for (int i = 0; i < 40; ++i) keys.push_back(u"k" + std::u16string(1, char16_t(u'A' + i)));
  BufferTree tree(keys);
  // Removes 14 of the 40 nodes, keys 0, 3 and so on up to 39. The invariants are checked after
  // each removal, so a failure points at the erasure that broke the tree.
  for (int i = 0; i < 40; i += 3) {
    LRBNode* node = NodeOf(tree.root, keys[i].c_str());
    ASSERT_NE(node, nullptr);
    EraseBufferTreeNode(&tree.root, node);
    EXPECT_EQ(RbInvariantError(tree.root), "");
    EXPECT_EQ(FindTreeValue(tree.root, keys[i].c_str()), nullptr);
  }
  EXPECT_NE(FindTreeValue(tree.root, keys[1].c_str()), nullptr);
  // DeleteBufferTree takes a heap cell that holds the root pointer, not the root itself.
  auto** holder = static_cast<LRBNode**>(CheckedMalloc(sizeof(LRBNode*)));
  *holder = tree.root;
  DeleteBufferTree(holder);
}

int g_storesReleased = 0;

TEST(CacheTrees, ImageTreesReleaseEveryStore) {
  // The hook is a lambda without captures, so it can count only through a global. It is reset at
  // the end of the test.
  SetImageStoreReleaseHook([](LImageBuffer*) { ++g_storesReleased; });
  LRBNode* root = nullptr;
  for (uint64_t key = 1; key <= 5; ++key) {
    auto* node = static_cast<LRBNode*>(CheckedMalloc(sizeof(LRBNode)));
    node->key = key;
    node->payload = CheckedMalloc(64);  // stands for the image buffer record
    RbInsert(&root, node, [&](LRBNode* at) { return key < at->key; });
  }
  FreeImageTree(root);
  EXPECT_EQ(g_storesReleased, 5);
  SetImageStoreReleaseHook(nullptr);
}

}  // namespace
