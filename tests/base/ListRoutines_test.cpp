// Linked list routines, keyed lists, pointer arrays and owned slots.
#include "base/containers/ListRoutines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/OwnedSlots.h"
#include "base/containers/PtrArray.h"

namespace {

// Carries a 64-bit and a 32-bit key so that the same lists serve the sorts that read either one.
struct Node {
  Node* next = nullptr;
  int64_t key = 0;
  int32_t order = 0;
  int tag = 0;  // the node's original place, to see stability
};

// The nodes live in the vector and link to each other by address. The vector is sized once and
// must not grow, and a copied List would still link to the nodes of the original.
struct List {
  std::vector<Node> nodes;
  Node* head = nullptr;
  explicit List(std::vector<int64_t> keys) : nodes(keys.size()) {
    for (size_t i = 0; i < keys.size(); ++i) {
      nodes[i].key = keys[i];
      // The narrowed key is only meaningful for values that fit 32 bits. The INT64_MIN case is
      // sorted by the 64-bit key and does not use it.
      nodes[i].order = static_cast<int32_t>(keys[i]);
      nodes[i].tag = static_cast<int>(i);
      nodes[i].next = i + 1 < keys.size() ? &nodes[i + 1] : nullptr;
    }
    head = keys.empty() ? nullptr : &nodes[0];
  }
  std::vector<int> Tags() const {
    std::vector<int> tags;
    for (Node* n = head; n; n = n->next) tags.push_back(n->tag);
    return tags;
  }
};

TEST(ListRoutines, LinkingAndCounting) {
  Node a, b, c;
  Node* list = nullptr;
  EXPECT_TRUE(ListIsEmpty(list));
  ListAppend(list, &a);
  ListPushFront(list, &b);
  // Pushing a null node changes nothing, as the count of 3 below confirms.
  ListPushFront(list, static_cast<Node*>(nullptr));
  // If the link were kept, the list would run from a to c and back to a, and counting it would
  // never end.
  c.next = &a;  // a stale link is cleared when appended
  ListAppend(list, &c);
  EXPECT_EQ(list, &b);
  EXPECT_EQ(ListLast(list), &c);
  EXPECT_EQ(c.next, nullptr);
  EXPECT_EQ(ListCount(list), 3u);
  EXPECT_TRUE(ListIsNotEmpty(list));
  EXPECT_TRUE(ListHasTwoOrMore(list));
  EXPECT_FALSE(ListHasTwoOrMore(&c));
}

TEST(ListRoutines, SortsAndTheirOneNodeAnswer) {
  List one({5});
  EXPECT_FALSE(SortListByKey64(one.head));
  EXPECT_FALSE(SortRecordListByKey(one.head));
  EXPECT_EQ(one.head, &one.nodes[0]);

  // INT64_MIN is included because a comparison by subtraction would overflow on it and could put
  // it in the wrong place.
  List keys({3, -1, 2, INT64_MIN, 7});
  EXPECT_TRUE(SortListByKey64(keys.head));
  EXPECT_EQ(keys.Tags(), (std::vector<int>{3, 1, 2, 0, 4}));

  // The in-place sort keeps equal keys in their order.
  List equal({2, 1, 2, 1});
  // The nodes with key 1 are tags 1 and 3, those with key 2 are tags 0 and 2, and each pair keeps
  // its order. The answer here means that something moved, so a sorted list gives false.
  EXPECT_TRUE(BubbleSortByOrder(equal.head));
  EXPECT_EQ(equal.Tags(), (std::vector<int>{1, 3, 0, 2}));
  EXPECT_FALSE(BubbleSortByOrder(equal.head));  // nothing moves the second time
}

TEST(ListRoutines, ThreeKeysAndTexts) {
  struct Triple {
    Triple* next;
    int64_t key1, key2, key3;
  } t[4] = {{&t[1], 1, 2, 3}, {&t[2], 1, 2, 1}, {&t[3], 0, 9, 9}, {nullptr, 1, 1, 5}};
  Triple* list = &t[0];
  // The second key counts only when the first ties, and the third only when both do. The 0 comes
  // first despite its 9s, then (1,1,5) before (1,2,1) and (1,2,3).
  EXPECT_TRUE(SortListBy3Keys(list));
  std::vector<Triple*> order;
  for (Triple* n = list; n; n = n->next) order.push_back(n);
  EXPECT_EQ(order, (std::vector<Triple*>{&t[2], &t[3], &t[1], &t[0]}));

  LTextNode nodes[3];
  InitTextNode(&nodes[0], u"b");
  InitTextNode(&nodes[1], u"\u00e9");  // above every ASCII letter by code unit
  InitTextNode(&nodes[2], u"B");
  nodes[0].next = &nodes[1];
  nodes[1].next = &nodes[2];
  LTextNode* texts = &nodes[0];
  EXPECT_TRUE(SortTextNodes(texts));
  // By code unit the order is B (0x42), b (0x62), then U+00E9, so case is not folded and no
  // language rules apply.
  EXPECT_EQ(std::u16string(texts->text), u"B");
  EXPECT_EQ(std::u16string(texts->next->text), u"b");
  EXPECT_EQ(std::u16string(texts->next->next->text), u"\u00e9");

  std::u16string longText(300, u'x');
  LTextNode cut;
  InitTextNode(&cut, longText.c_str());
  // Longer text is cut to 259 units and still ends in a terminator, which is what this length is
  // measured by.
  EXPECT_EQ(std::u16string(cut.text).size(), 259u);
}

TEST(ListRoutines, KeyedListsSetAndRemove) {
  LKeyValue64Node* list = nullptr;
  EXPECT_TRUE(SetKeyValue64(list, 10, 1));
  EXPECT_TRUE(SetKeyValue64(list, 20, 2));
  EXPECT_TRUE(SetKeyValue64(list, 10, 3));  // replaces
  EXPECT_EQ(ListCount(list), 2u);
  EXPECT_EQ(list->key, 20);  // new keys go to the front
  // Replacing a value leaves its node in place, so key 10 stays behind key 20.
  EXPECT_EQ(list->next->value, 3);
  // A key held twice loses only its first node.
  auto* twin = new LKeyValue64Node{nullptr, 20, 9};
  ListAppend(list, twin);
  EXPECT_TRUE(RemoveKey(list, int64_t{20}));
  EXPECT_EQ(ListCount(list), 2u);
  EXPECT_EQ(ListLast(list), twin);
  EXPECT_FALSE(RemoveKey(list, int64_t{99}));
  FreeList(list);

  LIntKeyTextNode* texts = nullptr;
  EXPECT_TRUE(SetIntKeyText(texts, 4, u"four"));
  EXPECT_TRUE(SetIntKeyText(texts, 4, u"vier"));
  EXPECT_EQ(std::u16string(texts->value.c_str()), u"vier");
  EXPECT_EQ(ListCount(texts), 1u);
  FreeList(texts);

  LIntKeyValueNode* values = nullptr;
  EXPECT_TRUE(SetIntKeyValue(values, -1, INT64_MAX));
  EXPECT_EQ(values->value, INT64_MAX);
  FreeList(values);
}

TEST(PtrArray, CountAndCapacityRules) {
  LPtrArray array;
  PtrArraySetCount(array, 3);
  EXPECT_EQ(array.used, 3u);
  EXPECT_EQ(array.capacity, 3u);
  int marker = 0;
  array[0] = &marker;
  PtrArraySetCount(array, 4);  // grows to twice the capacity, keeping items
  // The first request got exactly 3 slots. Asking for a fourth doubles that to 6, which leaves
  // room for later growth.
  EXPECT_EQ(array.capacity, 6u);
  EXPECT_EQ(array[0], &marker);
  PtrArraySetCapacity(array, 2);
  // Shrinking the capacity below the count cuts the count as well, and the items that still fit
  // are kept.
  EXPECT_EQ(array.used, 2u);
  EXPECT_EQ(array[0], &marker);
  PtrArraySetCapacityDiscard(array, 8);
  // The discarding variants drop the contents, so the count returns to 0. A capacity of 0 also
  // gives up the buffer.
  EXPECT_EQ(array.used, 0u);
  EXPECT_EQ(array.capacity, 8u);
  PtrArraySetCapacityDiscard(array, 0);
  EXPECT_EQ(array.items, nullptr);
  PtrArraySetCountDiscard(array, 5);
  EXPECT_EQ(array.used, 5u);
}

// Counts live objects, so a leak or a double delete shows up as a wrong number. The counter is
// shared by all instances and has to be back at 0 when a test ends.
struct Counted {
  static inline int alive = 0;
  Counted() { ++alive; }
  virtual ~Counted() { --alive; }
};

TEST(OwnedSlots, DeleteMoveTake) {
  Counted* slot = new Counted;
  Counted* source = new Counted;
  // The object already in the slot is deleted and the source's takes its place, so the count goes
  // from 2 to 1. The source becomes null, which leaves a single owner.
  MoveOwned(slot, source);
  EXPECT_EQ(Counted::alive, 1);
  EXPECT_EQ(source, nullptr);
  // Moving a slot onto itself must not delete the object it holds.
  MoveOwned(slot, slot);
  EXPECT_EQ(Counted::alive, 1);
  // Ownership passes to the caller without a delete, and the emptied slot cannot free the object a
  // second time.
  Counted* taken = TakeOwned(slot);
  EXPECT_EQ(slot, nullptr);
  DeleteOwned(taken);
  EXPECT_EQ(taken, nullptr);
  EXPECT_EQ(Counted::alive, 0);
  DeleteOwned(taken);  // an empty slot is fine
}

}  // namespace
