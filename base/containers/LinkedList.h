// Singly linked lists whose nodes begin with the link to the next node: the
// teardown that pops the head until none is left, and the sort that orders a
// list by the key that follows the link.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "base/containers/CheckedAlloc.h"

// While the head is not null: unlink the head, release(node) what it owns,
// delete the node. Nodes are made with new (std::nothrow).
template <typename Node, typename Release>
void FreeList(Node*& head, Release release) {
  while (Node* node = head) {
    head = node->next;
    release(*node);
    delete node;
  }
}

template <typename Node>
void FreeList(Node*& head) {
  FreeList(head, [](Node&) {});
}

// Orders the list with the C run time's quick sort over an array of its node
// pointers, then relinks it; true when it did. compare gets two pointers to
// node pointers. A list of fewer than two nodes, or an allocation failure
// (counted and reported), leaves the list as it was and gives false.
template <typename Node>
bool SortList(Node*& head, int (*compare)(const void*, const void*)) {
  uint64_t count = 0;
  for (Node* n = head; n; n = n->next) ++count;
  if (count < 2) return false;
  Node** nodes = static_cast<Node**>(CheckedMalloc(count * sizeof(Node*)));
  if (!nodes) return false;
  uint64_t i = 0;
  for (Node* n = head; n; n = n->next) nodes[i++] = n;
  std::qsort(nodes, count, sizeof(Node*), compare);
  for (i = 0; i + 1 < count; ++i) nodes[i]->next = nodes[i + 1];
  nodes[count - 1]->next = nullptr;
  head = nodes[0];
  CheckedFree(nodes);
  return true;
}

// Comparators for SortList over nodes {next; key}. They never answer 0: equal
// keys compare as less, so ties end in whatever order the quick sort leaves.
// The integer forms give 1 when the first key is greater; the floating forms
// give 1 when the second key is below the first or the two are unordered.
namespace linked_list_detail {
template <typename Node>
const Node& Deref(const void* p) {
  return **static_cast<const Node* const*>(p);
}

template <typename K, typename Node>
int CompareIntegerKeys(const void* a, const void* b) {
  K ka = Deref<Node>(a).key, kb = Deref<Node>(b).key;
  return ka > kb ? 1 : -1;
}

template <typename K, typename Node>
int CompareFloatingKeys(const void* a, const void* b) {
  K ka = Deref<Node>(a).key, kb = Deref<Node>(b).key;
  return kb < ka || ka != ka || kb != kb ? 1 : -1;
}
}  // namespace linked_list_detail

template <typename Node>
int CompareNodeInt32(const void* a, const void* b) {
  return linked_list_detail::CompareIntegerKeys<int32_t, Node>(a, b);
}

template <typename Node>
int CompareNodeByte(const void* a, const void* b) {
  return linked_list_detail::CompareIntegerKeys<uint8_t, Node>(a, b);
}

template <typename Node>
int CompareNodeDouble(const void* a, const void* b) {
  return linked_list_detail::CompareFloatingKeys<double, Node>(a, b);
}

template <typename Node>
int CompareNodeFloat(const void* a, const void* b) {
  return linked_list_detail::CompareFloatingKeys<float, Node>(a, b);
}

template <typename Node>
int CompareByInt64Key(const void* a, const void* b) {
  return linked_list_detail::CompareIntegerKeys<int64_t, Node>(a, b);
}

// Nodes {next; name}: 1 when the second name sorts before the first by UTF-16
// code units, else -1.
template <typename Node>
int CompareByWideName(const void* a, const void* b) {
  const char16_t* na = linked_list_detail::Deref<Node>(a).name;
  const char16_t* nb = linked_list_detail::Deref<Node>(b).name;
  while (*na && *na == *nb) ++na, ++nb;
  return *nb < *na ? 1 : -1;
}
