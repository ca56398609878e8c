// The member index of one run of a JSON container routine: the first 32
// key look-ups walk the member list, later ones search a red-black tree of
// the names, so objects with many keys stay fast and keep their text order.
#pragma once

#include <cstdint>

#include "base/formats/JsonValue.h"
#include "base/containers/RBTree.h"

template <typename Ch>
class LJsonMemberIndexOf {
 public:
  using Value = LJsonValueOf<Ch>;
  using Member = LJsonMemberOf<Ch>;

  // Look-ups made by walking the list before the tree takes over.
  static constexpr uint64_t kLinearLookups = 32;

  LRBNode* root = nullptr;  // key: the member's name; payload: a block holding the member
  uint64_t lookups = 0;
  Member* last = nullptr;

  LJsonMemberIndexOf() = default;
  ~LJsonMemberIndexOf() { LRBTree::FreeSubtree(root); }
  LJsonMemberIndexOf(const LJsonMemberIndexOf&) = delete;
  LJsonMemberIndexOf& operator=(const LJsonMemberIndexOf&) = delete;

  // The member of that name (at most 259 units, NUL-terminated) created by
  // its first appearance, or a new one at the end of the list; null (reported)
  // when an allocation fails.
  Member* FindOrAdd(Value* value, const Ch* name);
  // Puts a member into the tree; false (reported) when that fails.
  bool Add(Member* member);
};

using LJsonMemberIndex = LJsonMemberIndexOf<char16_t>;
using LJsonMemberIndexA = LJsonMemberIndexOf<char>;

// Links a node whose key points to a member name into the index tree: left
// of every node whose name sorts after it (bytes, or UTF-16 units), right
// otherwise, then re-balances.
void InsertJsonIndexNodeA(LRBNode** root, LRBNode* node);
void InsertJsonIndexNodeW(LRBNode** root, LRBNode* node);

extern template class LJsonMemberIndexOf<char>;
extern template class LJsonMemberIndexOf<char16_t>;
