// LNamedList: a short list of objects found by name (device lists, cache
// folders), newest first. The list owns its nodes, not the objects.
#pragma once

#include <cstdint>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"
#include "base/text/Strings.h"

template <typename T>
class LNamedList {
 public:
  struct Node {
    Node* next = nullptr;
    LStringW name;  // kept whole, so long names never collide
    T* object = nullptr;
  };

  LNamedList() = default;
  ~LNamedList() { FreeList(head); }
  LNamedList(const LNamedList&) = delete;
  LNamedList& operator=(const LNamedList&) = delete;

  // Replaces the object of the node with exactly this name (case counts);
  // otherwise puts a new node at the front. False when memory runs out.
  bool Set(const char16_t* name, T* object) {
    if (Node* node = FindNode(name)) {
      node->object = object;
      return true;
    }
    Node* node = CheckedNew<Node>();
    if (!node) return false;
    node->name.Assign(name);
    node->object = object;
    node->next = head;
    head = node;
    return true;
  }

  // The object of that name, or null.
  T* Find(const char16_t* name) const {
    Node* node = FindNode(name);
    return node ? node->object : nullptr;
  }

  Node* head = nullptr;

 private:
  Node* FindNode(const char16_t* name) const {
    for (Node* n = head; n; n = n->next) {
      if (n->name.Equals(name)) return n;
    }
    return nullptr;
  }
};
