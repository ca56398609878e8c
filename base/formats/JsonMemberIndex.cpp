/*
 * Finds or creates the member for a key while a JSON container is filled. The value's linked list
 * holds the members in text order, and the tree is a second view of it: a node's key is the
 * address of the member's name and its payload a block with the member's address. The look-up
 * count decides which of the two is searched, and the tree is built from the list when that count
 * reaches its limit.
 */
#include "base/formats/JsonMemberIndex.h"

#include <type_traits>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/RedBlackTree.h"

namespace {

// <0, 0 or >0 as a sorts before, equal to or after b, by unsigned units.
template <typename Ch>
int CompareNames(const Ch* a, const Ch* b) {
  using U = std::make_unsigned_t<Ch>;
  // The first difference decides, and a shorter name sorts first: "ab" against "abc" compares 0
  // with 'c' and gives -1.
  for (;; ++a, ++b) {
    U x = static_cast<U>(*a), y = static_cast<U>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

template <typename Ch>
const Ch* NodeName(const LRBNode* node) {
  return reinterpret_cast<const Ch*>(node->key);
}

template <typename Ch>
void InsertIndexNode(LRBNode** root, LRBNode* node) {
  const Ch* name = NodeName<Ch>(node);
  // This order must agree with the descent in FindOrAdd, or names in the tree would be missed.
  RbInsert(root, node, [&](LRBNode* existing) { return CompareNames(NodeName<Ch>(existing), name) > 0; });
}

}  // namespace

void InsertJsonIndexNodeA(LRBNode** root, LRBNode* node) { InsertIndexNode<char>(root, node); }
void InsertJsonIndexNodeW(LRBNode** root, LRBNode* node) { InsertIndexNode<char16_t>(root, node); }

template <typename Ch>
bool LJsonMemberIndexOf<Ch>::Add(Member* member) {
  auto* node = static_cast<LRBNode*>(CheckedMalloc(sizeof(LRBNode)));
  auto* holder = static_cast<Member**>(CheckedMalloc(sizeof(Member*)));
  // Both blocks are obtained before anything is linked, so a failure leaves the tree as it was.
  if (!node || !holder) {
    CheckedFree(node);
    CheckedFree(holder);
    return false;
  }
  *holder = member;
  // The name is not copied, so the member must stay at its address while the index is in use.
  node->key = reinterpret_cast<uint64_t>(member->name);
  node->payload = holder;
  InsertIndexNode<Ch>(&root, node);
  return true;
}

template <typename Ch>
LJsonMemberOf<Ch>* LJsonMemberIndexOf<Ch>::FindOrAdd(Value* value, const Ch* name) {
  if (lookups < kLinearLookups) {
    ++lookups;
    Member* found = nullptr;
    Member* tail = nullptr;
    for (Member* m = value->members; m; m = m->next) {
      tail = m;
      if (m->name[0] == name[0] && CompareNames(m->name, name) == 0) {
        found = m;
        break;
      }
    }
    if (!found) {
      // Without a match the walk has reached the end, so tail is the last member, or null for an
      // empty list.
      found = value->AppendMemberAfter(tail, name);
      if (!found) return nullptr;
    }
    // The 32nd look-up enters the whole list, including a member just appended; the 33rd is the
    // first to use the tree.
    if (lookups == kLinearLookups) {
      for (Member* m = value->members; m; m = m->next) {
        if (!Add(m)) return nullptr;
        last = m;
      }
    }
    return found;
  }
  for (LRBNode* n = root; n;) {
    int order = CompareNames(name, NodeName<Ch>(n));
    if (order == 0) return *static_cast<Member**>(n->payload);
    n = order < 0 ? n->left : n->right;
  }
  if (!last)
    for (last = value->members; last && last->next;) last = last->next;
  Member* member = value->AppendMemberAfter(last, name);
  if (!member) return nullptr;
  last = member;
  if (!Add(member)) return nullptr;
  return member;
}

template class LJsonMemberIndexOf<char>;
template class LJsonMemberIndexOf<char16_t>;
