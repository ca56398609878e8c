/*
 * Checks the lookup structures behind the project records: a keyed pointer list, a path
 * substitution, a tree linked from caller-owned nodes, and arrays that remove by swapping. The
 * list and the tree are changed through their head, so the tests start each walk from the head as
 * the last call left it. The swap removals do not keep element order.
 */
#include "project/file/RecordLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "project/ArrayAppend.h"

namespace {

TEST(RecordLists, HandlePointerListReplacesOrAddsAtFront) {
  LHandlePointer* list = nullptr;
  int a = 0, b = 0, c = 0;
  ASSERT_TRUE(SetHandlePointer(list, 1, &a));
  ASSERT_TRUE(SetHandlePointer(list, 2, &b));
  ASSERT_TRUE(SetHandlePointer(list, 1, &c));
  // Key 2 is still in front, so the second write to key 1 changed its node in place; a new node
  // would have become the head.
  EXPECT_EQ(list->key, 2);
  EXPECT_EQ(FindHandleValue(list, 1, nullptr), &c);
  EXPECT_EQ(FindHandleValue(list, 3, &a), &a);
  FreeList(list);
  EXPECT_EQ(list, nullptr);
}

TEST(RecordLists, PathReplacementIsCaseSensitive) {
  LPathReplacement r;
  CopyMaxPathW(r.oldPath, u"C:\\Media\\a.mp4");
  CopyMaxPathW(r.newPath, u"/media/a.mp4");
  EXPECT_EQ(std::u16string(FindPathReplacement(&r, u"C:\\Media\\a.mp4", u"")), u"/media/a.mp4");
  EXPECT_EQ(std::u16string(FindPathReplacement(&r, u"c:\\media\\a.mp4", u"default")), u"default");
  EXPECT_FALSE(HasPathReplacement(&r, u"C:\\Media"));
}

TEST(RecordLists, IntTreeKeepsEqualKeysInInsertionOrder) {
  LRBNode nodes[3] = {};
  const int32_t keys[3] = {5, 3, 5};
  LRBNode* root = nullptr;
  for (int i = 0; i < 3; ++i) {
    nodes[i].key = static_cast<uint64_t>(keys[i]);
    InsertByInt(&root, &nodes[i]);
  }
  LRBNode* n = root;
  while (n->left) n = n->left;
  std::vector<LRBNode*> order;
  for (; n; n = LRBTree::NextNode(n)) order.push_back(n);
  // Key 3 comes first, then the two nodes with key 5 in insertion order, index 0 before index 2.
  EXPECT_EQ(order, (std::vector<LRBNode*>{&nodes[1], &nodes[0], &nodes[2]}));
}

TEST(RecordLists, SwapRemovals) {
  LArray<LHandle> handles;
  for (LHandle h : {10, 20, 30}) AppendToArray(handles, h);
  RemoveAtSwap(handles, 0);
  ASSERT_EQ(handles.used, 2u);
  // The last element fills the gap: 10, 20, 30 becomes 30, 20.
  EXPECT_EQ(handles[0], 30);
  EXPECT_TRUE(RemoveHandleSwap(handles, 20));
  EXPECT_FALSE(RemoveHandleSwap(handles, 99));
  EXPECT_EQ(handles.used, 1u);

  LArray<uint16_t> shorts;
  for (uint16_t v : {1, 2, 1, 1, 3, 2}) AppendToArray(shorts, v);
  RemoveDuplicateShorts(shorts);
  std::vector<uint16_t> left(shorts.items, shorts.items + shorts.used);
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<uint16_t>{1, 2, 3}));
}

}  // namespace
