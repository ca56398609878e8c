// Copying a singly linked list of nodes {next, ...} by the nodes' copy
// constructors (which leave next empty).
#pragma once

#include "base/containers/CheckedAlloc.h"

// Appends copies of the source list's nodes in order; a node that cannot be
// allocated is reported and left out.
template <typename Node>
void AppendListCopies(Node*& target, const Node* source) {
  Node** link = &target;
  while (*link) link = &(*link)->next;
  for (const Node* n = source; n; n = n->next) {
    auto* copy = CheckedNew<Node>(*n);
    if (!copy) continue;
    *link = copy;
    link = &copy->next;
  }
}
