/*
 * Checks the generic helpers for singly linked lists: freeing a whole list, sorting it by a
 * comparator, and the comparators themselves. Lists are built from plain key values and read back
 * as vectors, so an expectation covers order and completeness together. Each test frees the lists
 * it builds, and sorting only changes the order of the nodes.
 */
#include "base/containers/LinkedList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

template <typename K>
struct Node {
  Node* next = nullptr;
  K key{};
};

template <typename K>
Node<K>* Build(std::initializer_list<K> keys) {
  Node<K>* head = nullptr;
  // Points at the link to fill next, first the head and then each node's own link, so the first
  // node needs no special case and the keys keep their order.
  Node<K>** tail = &head;
  for (K k : keys) {
    *tail = new Node<K>{nullptr, k};
    tail = &(*tail)->next;
  }
  return head;
}

template <typename K>
std::vector<K> Keys(Node<K>* head) {
  // The head is a copy of the caller's pointer, so walking it here does not lose the list.
  std::vector<K> keys;
  for (; head; head = head->next) keys.push_back(head->key);
  return keys;
}

TEST(LinkedList, FreeListReleasesEveryNodeAndClearsTheHead) {
  Node<int32_t>* head = Build<int32_t>({1, 2, 3});
  std::vector<int32_t> released;
  // The callback can still read the node's key, so it is the place to release what a node owns.
  // The head is taken by reference and becomes null.
  FreeList(head, [&](Node<int32_t>& n) { released.push_back(n.key); });
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(released, (std::vector<int32_t>{1, 2, 3}));
}

TEST(LinkedList, SortListOrdersByTheKeyAfterTheLink) {
  Node<int32_t>* ints = Build<int32_t>({5, -3, 9, 0, -3});
  EXPECT_TRUE(SortList(ints, &CompareNodeInt32<Node<int32_t>>));
  EXPECT_EQ(Keys(ints), (std::vector<int32_t>{-3, -3, 0, 5, 9}));
  FreeList(ints);

  // The values above 127 show that bytes compare as unsigned. As signed they would be -56 and -128
  // and would sort before 1.
  Node<uint8_t>* bytes = Build<uint8_t>({200, 1, 128});
  SortList(bytes, &CompareNodeByte<Node<uint8_t>>);
  EXPECT_EQ(Keys(bytes), (std::vector<uint8_t>{1, 128, 200}));
  FreeList(bytes);

  Node<double>* doubles = Build<double>({2.5, -1.0, 0.25});
  SortList(doubles, &CompareNodeDouble<Node<double>>);
  EXPECT_EQ(Keys(doubles), (std::vector<double>{-1.0, 0.25, 2.5}));
  FreeList(doubles);
}

TEST(LinkedList, SortListLeavesShortListsAloneAndSaysSo) {
  Node<int32_t>* none = nullptr;
  // The answer tells whether there was anything to sort: false for fewer than two nodes, which is
  // no failure.
  EXPECT_FALSE(SortList(none, &CompareNodeInt32<Node<int32_t>>));
  Node<int32_t>* one = Build<int32_t>({4});
  EXPECT_FALSE(SortList(one, &CompareNodeInt32<Node<int32_t>>));
  EXPECT_EQ(Keys(one), (std::vector<int32_t>{4}));
  FreeList(one);
}

TEST(LinkedList, ComparatorsNeverAnswerEqual) {
  Node<int32_t> a{nullptr, 7}, b{nullptr, 7};
  const Node<int32_t>* pa = &a;
  const Node<int32_t>* pb = &b;
  // The arguments point to node pointers, as when an array of nodes is sorted. Equal keys answer
  // -1 in both directions, so neither the comparator nor a sort built on it says anything about
  // the order of equal nodes.
  EXPECT_EQ(CompareNodeInt32<Node<int32_t>>(&pa, &pb), -1);
  EXPECT_EQ(CompareNodeInt32<Node<int32_t>>(&pb, &pa), -1);
  Node<int64_t> c{nullptr, 1}, d{nullptr, 1};
  const Node<int64_t>* pc = &c;
  const Node<int64_t>* pd = &d;
  EXPECT_EQ(CompareByInt64Key<Node<int64_t>>(&pc, &pd), -1);
  EXPECT_EQ(CompareByInt64Key<Node<int64_t>>(&pd, &pc), -1);
  Node<float> nan{nullptr, std::nanf("")}, one{nullptr, 1.0f};
  const Node<float>* pn = &nan;
  const Node<float>* po = &one;
  // A NaN on either side gives 1, so a float list that contains one has no meaningful order.
  EXPECT_EQ(CompareNodeFloat<Node<float>>(&pn, &po), 1);  // unordered counts as greater
  EXPECT_EQ(CompareNodeFloat<Node<float>>(&po, &pn), 1);
}

TEST(LinkedList, CompareByWideNameUsesCodeUnitOrder) {
  struct Named {
    Named* next;
    const char16_t* name;
  };
  // The names are chosen so that length and order disagree: "b" is shorter than "ab" but comes
  // later, because its first unit is larger. U+00E9 follows both ASCII names, and the two separate
  // "b" strings show that equal text answers -1 here too.
  Named a{nullptr, u"b"}, b{nullptr, u"ab"}, c{nullptr, u"\u00e9"}, d{nullptr, u"b"};
  const Named *pa = &a, *pb = &b, *pc = &c, *pd = &d;
  EXPECT_EQ(CompareByWideName<Named>(&pa, &pb), 1);
  EXPECT_EQ(CompareByWideName<Named>(&pb, &pa), -1);
  EXPECT_EQ(CompareByWideName<Named>(&pa, &pc), -1);
  EXPECT_EQ(CompareByWideName<Named>(&pa, &pd), -1);
}

}  // namespace
