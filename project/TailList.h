// LTailList: a singly linked list of nodes {next, ...} that it owns, kept
// in order with its tail so that appending takes no walk.
#pragma once

#include "base/containers/CheckedAlloc.h"
#include "base/containers/LinkedList.h"

template <typename Node>
class LTailList {
 public:
  LTailList() = default;
  LTailList(const LTailList&) = delete;
  LTailList& operator=(const LTailList&) = delete;
  ~LTailList() { Clear(); }

  const Node* First() const { return head_; }
  bool IsEmpty() const { return head_ == nullptr; }
  void Clear() {
    FreeList(head_);
    tail_ = &head_;
  }

 protected:
  // A new node linked at the end; null when memory runs out (reported).
  Node* AppendNode() {
    auto* node = CheckedNew<Node>();
    if (!node) return nullptr;
    *tail_ = node;
    tail_ = &node->next;
    return node;
  }

 private:
  Node* head_ = nullptr;
  Node** tail_ = &head_;
};
