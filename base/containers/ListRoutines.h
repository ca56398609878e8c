// The shared routines of singly linked lists whose nodes begin with `next`:
// linking, counting, sorting (through the C run time's quick sort, or in
// place by adjacent swaps where equal keys must keep their order) and the
// keyed lists that map a number to a value.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "base/text/Strings.h"

// Linking and counting. A null node is ignored.
template <typename Node>
void ListPushFront(Node*& list, Node* node) {
  if (!node) return;
  node->next = list;
  list = node;
}

template <typename Node>
Node* ListLast(Node* list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

template <typename Node>
void ListAppend(Node*& list, Node* node) {
  if (!node) return;
  node->next = nullptr;
  if (Node* last = ListLast(list))
    last->next = node;
  else
    list = node;
}

template <typename Node>
uint64_t ListCount(const Node* list) {
  uint64_t count = 0;
  for (; list; list = list->next) ++count;
  return count;
}

template <typename Node>
bool ListIsEmpty(const Node* list) {
  return !list;
}
template <typename Node>
bool ListIsNotEmpty(const Node* list) {
  return list != nullptr;
}
template <typename Node>
bool ListHasTwoOrMore(const Node* list) {
  return list && list->next;
}

// Quick sorts: false and no change for fewer than two nodes; equal keys end
// in no guaranteed order.
namespace list_routines_detail {
template <typename Node>
int CompareThreeKeys(const void* a, const void* b) {
  const Node& x = linked_list_detail::Deref<Node>(a);
  const Node& y = linked_list_detail::Deref<Node>(b);
  if (x.key1 != y.key1) return x.key1 > y.key1 ? 1 : -1;
  if (x.key2 != y.key2) return x.key2 > y.key2 ? 1 : -1;
  return x.key3 > y.key3 ? 1 : -1;
}
template <typename Node>
int CompareValue64(const void* a, const void* b) {
  return linked_list_detail::Deref<Node>(a).value > linked_list_detail::Deref<Node>(b).value ? 1 : -1;
}
template <typename Node>
int CompareText(const void* a, const void* b) {
  return StrCompareW(linked_list_detail::Deref<Node>(a).text, linked_list_detail::Deref<Node>(b).text) > 0 ? 1 : -1;
}
}  // namespace list_routines_detail

// Nodes {next; int64_t key}.
template <typename Node>
bool SortListByKey64(Node*& list) {
  return SortList(list, &CompareByInt64Key<Node>);
}
// Nodes {next; int64_t key1, key2, key3}: by key1, then key2, then key3.
template <typename Node>
bool SortListBy3Keys(Node*& list) {
  return SortList(list, &list_routines_detail::CompareThreeKeys<Node>);
}
// Nodes {next; int64_t value}.
template <typename Node>
bool SortListByValue(Node*& list) {
  return SortList(list, &list_routines_detail::CompareValue64<Node>);
}
// Nodes {next; text} where text is a wide text (pointer or array, not
// null), compared code unit by code unit.
template <typename Node>
bool SortListByText(Node*& list) {
  return SortList(list, &list_routines_detail::CompareText<Node>);
}

// A node of a list of short texts.
struct LTextNode {
  LTextNode* next = nullptr;
  char16_t text[kMaxPath] = {};
};
// Clears next and copies the text, cut at 259 characters.
void InitTextNode(LTextNode* node, const char16_t* text);
inline bool SortTextNodes(LTextNode*& list) { return SortListByText(list); }

// In-place sort by adjacent swaps: whenever the second of two neighbours is
// less than the first they trade places and the pass starts again at the
// head, until a pass swaps nothing. Stable; answers whether anything moved.
template <typename Node, typename Less>
bool BubbleSortList(Node*& list, Less less) {
  bool moved = false;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (Node** link = &list; *link && (*link)->next; link = &(*link)->next) {
      Node* first = *link;
      Node* second = first->next;
      if (less(*second, *first)) {
        first->next = second->next;
        second->next = first;
        *link = second;
        swapped = moved = true;
        break;
      }
    }
  }
  return moved;
}

// Nodes {next; int64_t key} holding large records.
template <typename Node>
bool SortRecordListByKey(Node*& list) {
  return BubbleSortList(list, [](const Node& a, const Node& b) { return a.key < b.key; });
}
// Nodes {next; name} with a wide name (not null), code unit by code unit.
template <typename Node>
bool SortListByName(Node*& list) {
  return BubbleSortList(list, [](const Node& a, const Node& b) { return StrCompareW(a.name, b.name) < 0; });
}
// Nodes {next; int32_t order}.
template <typename Node>
bool BubbleSortByOrder(Node*& list) {
  return BubbleSortList(list, [](const Node& a, const Node& b) { return a.order < b.order; });
}

// Keyed lists: at most one node is looked for per key (the first).
struct LKeyValue64Node {
  LKeyValue64Node* next = nullptr;
  int64_t key = 0;
  int32_t value = 0;
};
struct LIntKeyValueNode {
  LIntKeyValueNode* next = nullptr;
  int32_t key = 0;
  int64_t value = 0;
};
struct LIntKeyTextNode {
  LIntKeyTextNode* next = nullptr;
  int32_t key = 0;
  LStringW value;
};

// Sets the value of the first node with the key, or pushes a new node at
// the front; false when that node cannot be allocated (reported).
template <typename Node, typename Key, typename Value>
bool SetKeyedValue(Node*& list, Key key, const Value& value) {
  for (Node* n = list; n; n = n->next)
    if (n->key == key) {
      n->value = value;
      return true;
    }
  Node* node = new (std::nothrow) Node;
  if (!node) {
    ReportAllocationFailure();
    return false;
  }
  node->key = key;
  node->value = value;
  ListPushFront(list, node);
  return true;
}

inline bool SetKeyValue64(LKeyValue64Node*& list, int64_t key, int32_t value) {
  return SetKeyedValue(list, key, value);
}
inline bool SetIntKeyValue(LIntKeyValueNode*& list, int32_t key, int64_t value) {
  return SetKeyedValue(list, key, value);
}
bool SetIntKeyText(LIntKeyTextNode*& list, int32_t key, const char16_t* text);

// Unlinks and frees the first node with the key; false when there is none.
template <typename Node, typename Key>
bool RemoveKey(Node*& list, Key key) {
  for (Node** link = &list; *link; link = &(*link)->next) {
    if ((*link)->key == key) {
      Node* node = *link;
      *link = node->next;
      delete node;
      return true;
    }
  }
  return false;
}
