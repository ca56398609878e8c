/*
 * Gathers the colours of a picture in a tree of up to eight levels and merges subtrees until few
 * enough leaves remain for a palette. A node with a non-zero count is a leaf holding that many
 * pixels; an interior node has count 0. Insertion splits leaves, reduction folds subtrees back
 * into leaves, and writing the palette reduces first and then walks the leaves that are left. The
 * leaf total kept by the tree has to follow each merge, as it decides when reduction stops and how
 * large the palette is. Freed nodes are recycled per thread.
 */
#include "image/indexed/ColorOctree.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "image/indexed/ColorPalette.h"

namespace {

// Pruning makes and frees nodes by the thousand for every frame: freed
// nodes wait on a list of the thread's own for the next ones.
class LOctreeNodeStock {
 public:
  ~LOctreeNodeStock() {
    while (free_) {
      LColorOctreeNode* next = free_->next;
      delete free_;
      free_ = next;
    }
  }
  LColorOctreeNode* Take() {
    if (!free_) return CheckedNew<LColorOctreeNode>();
    LColorOctreeNode* node = free_;
    // The link has to be read before the node is reset, which clears it along with the old count
    // and colour.
    free_ = node->next;
    *node = LColorOctreeNode();
    --count_;
    return node;
  }
  // The node's child array must already be freed, because Take overwrites the pointer to it.
  // Beyond kKept waiting nodes the memory is really released.
  void Give(LColorOctreeNode* node) {
    if (count_ >= kKept) {
      delete node;
      return;
    }
    node->next = free_;
    free_ = node;
    ++count_;
  }

 private:
  static constexpr uint32_t kKept = 16384;
  LColorOctreeNode* free_ = nullptr;
  uint32_t count_ = 0;
};

LOctreeNodeStock& NodeStock() {
  // One stock per thread needs no lock. A node joins the stock of the thread that frees it,
  // whichever thread took it.
  thread_local LOctreeNodeStock stock;
  return stock;
}

}  // namespace

LColorOctreeNode* LColorOctreeNode::CreateChild() { return NodeStock().Take(); }

// A plain average of the listed nodes, not weighted by their pixel counts, rounded down: channel
// values 10, 20 and 25 give 55 / 3 = 18. An empty list leaves the colour as it was.
void LColorOctreeNode::MergeChildColors(const LColorOctreeNode* list) {
  uint64_t sum[3] = {0, 0, 0};
  uint64_t n = 0;
  for (const LColorOctreeNode* p = list; p; p = p->next, ++n) {
    for (int c = 0; c < 3; ++c) sum[c] += p->colour.channel[c];
  }
  if (n == 0) return;
  for (int c = 0; c < 3; ++c) colour.channel[c] = static_cast<uint8_t>(sum[c] / n);
}

// Looks at the slots because an array alone proves nothing: a merged leaf keeps its array with all
// slots null.
bool LColorOctreeNode::HasChildren() const {
  if (!children) return false;
  for (int i = 0; i < 8; ++i) {
    if (children[i]) return true;
  }
  return false;
}

namespace {

void DestroyChildren(LColorOctreeNode* node) {
  if (!node->children) return;
  for (int i = 0; i < 8; ++i) DestroyOctreeNode(node->children[i]);
  CheckedFree(node->children);
  node->children = nullptr;
}

}  // namespace

void DestroyOctreeNode(LColorOctreeNode* node) {
  if (!node) return;
  DestroyChildren(node);
  NodeStock().Give(node);
}

// Frees only the old array, not nodes in it, so the node must have no children when this is
// called. On failure children is left null.
bool AllocOctreeChildren(LColorOctreeNode* node) {
  CheckedFree(node->children);
  node->children = static_cast<LColorOctreeNode**>(CheckedMalloc(8 * sizeof(LColorOctreeNode*)));
  if (!node->children) return false;
  std::memset(node->children, 0, 8 * sizeof(LColorOctreeNode*));
  return true;
}

// Returns true only when the tree gained a leaf. A repeated colour gives false, and so does a
// failed allocation, in which case the new colour is not counted.
bool InsertOctreeColor(LColorOctreeNode* node, const LOctreeColor& colour, int level) {
  for (;;) {
    if (level >= 8) {
      node->colour = colour;
      ++node->count;
      return false;
    }
    if (node->count == 0) {
      const int i = colour.ChildIndex(level);
      LColorOctreeNode* child = node->children ? node->children[i] : nullptr;
      // The common walk: the colour's child exists, so the node is interior.
      if (child) {
        node = child;
        ++level;
        continue;
      }
      // An interior count of 0 with no child at all means an empty node, such as a new root, which
      // becomes the leaf itself.
      if (!node->HasChildren()) {
        node->colour = colour;
        node->count = 1;
        return true;
      }
      child = LColorOctreeNode::CreateChild();
      if (!child) return false;
      node->children[i] = child;
      child->colour = colour;
      child->count = 1;
      return true;
    }
    if (node->colour == colour) {
      ++node->count;
      return false;
    }
    // Push the leaf one level down, then place the new colour beside it.
    if (!node->children && !AllocOctreeChildren(node)) return false;
    LColorOctreeNode* pushed = LColorOctreeNode::CreateChild();
    if (!pushed) return false;
    pushed->colour = node->colour;
    pushed->count = node->count;
    const int j = node->colour.ChildIndex(level);
    DestroyOctreeNode(node->children[j]);
    node->children[j] = pushed;
    // The node is now interior and the loop looks at it again. If the new colour falls in the same
    // slot, the pushed leaf is split once more a level down; otherwise it gets a slot of its own.
    // Pushing only moves a leaf, so the total grows by one at most.
    node->count = 0;
  }
}

// Adds to both totals without clearing them, so the caller sets their starting values; FillRecords
// passes its running total.
void CountOctreeLeaves(const LColorOctreeNode* node, uint64_t& leaves, uint64_t& pixels) {
  if (node->children) {
    for (int i = 0; i < 8; ++i) {
      if (node->children[i]) CountOctreeLeaves(node->children[i], leaves, pixels);
    }
  }
  if (node->count != 0) {
    ++leaves;
    pixels += node->count;
  }
}

namespace {

// Merges the subtree into the node and returns how many leaves it held (the
// node included when it held pixels itself).
uint64_t MergeCounting(LColorOctreeNode* node) {
  uint64_t leaves = node->count != 0 ? 1 : 0;
  if (!node->children) return leaves;
  LColorOctreeNode* list = nullptr;
  for (int i = 0; i < 8; ++i) {
    LColorOctreeNode* child = node->children[i];
    if (!child) continue;
    node->children[i] = nullptr;
    // A child is merged first if it has children, so its count and colour are final when they are
    // added here.
    leaves += child->children ? MergeCounting(child) : (child->count != 0 ? 1 : 0);
    node->count += child->count;
    child->next = list;
    list = child;
  }
  if (!list) return leaves;
  node->MergeChildColors(list);
  while (list) {
    // Read before the node is destroyed, since the stock reuses the same link.
    LColorOctreeNode* next = list->next;
    DestroyOctreeNode(list);
    list = next;
  }
  return leaves;
}

}  // namespace

void MergeOctreeSubtree(LColorOctreeNode* node) { MergeCounting(node); }

// Finds the subtree of at least two leaves with the fewest pixels, the deeper one on a tie. depth
// comes in as the node's own and goes out as the candidate's. If no child offers such a subtree,
// the node itself is the answer: two single leaves of 3 and 5 pixels make it a candidate with 8
// pixels and 2 leaves.
LColorOctreeNode* FindOctreeMergeCandidate(LColorOctreeNode* node, int& depth, uint64_t& pixels, uint64_t& leaves) {
  if (node->count != 0 || !node->children) {
    pixels = node->count;
    leaves = node->count != 0 ? 1 : 0;
    return node;
  }
  LColorOctreeNode* best = nullptr;
  int bestDepth = 0;
  uint64_t bestPixels = 0;
  uint64_t bestLeaves = 0;
  uint64_t sumPixels = 0;
  uint64_t sumLeaves = 0;
  for (int i = 0; i < 8; ++i) {
    LColorOctreeNode* child = node->children[i];
    if (!child) continue;
    int d = depth + 1;
    uint64_t p = 0;
    uint64_t l = 0;
    LColorOctreeNode* candidate = FindOctreeMergeCandidate(child, d, p, l);
    sumPixels += p;
    sumLeaves += l;
    if (l > 1 && (!best || p < bestPixels || (p == bestPixels && d > bestDepth))) {
      best = candidate;
      bestDepth = d;
      bestPixels = p;
      bestLeaves = l;
    }
  }
  if (best) {
    depth = bestDepth;
    pixels = bestPixels;
    leaves = bestLeaves;
    return best;
  }
  pixels = sumPixels;
  leaves = sumLeaves;
  return node;
}

namespace {

uint64_t CountInteriorNodes(const LColorOctreeNode* node) {
  uint64_t n = 0;
  if (!node->children) return 0;
  for (int i = 0; i < 8; ++i) {
    const LColorOctreeNode* child = node->children[i];
    if (child && child->count == 0) n += 1 + CountInteriorNodes(child);
  }
  return n;
}

// Fills records in tree order (as many as capacity holds; used counts them
// all) and returns the pixel total of the node's subtree, so that every
// total is computed once.
uint64_t FillRecords(LColorOctreeNode* node, int depth, LOctreeReduceRecord* records, uint64_t capacity,
                     uint64_t& used) {
  uint64_t total = node->count;
  if (!node->children) return total;
  for (int i = 0; i < 8; ++i) {
    LColorOctreeNode* child = node->children[i];
    if (!child) continue;
    if (child->count != 0) {
      uint64_t leaves = 0;
      CountOctreeLeaves(child, leaves, total);
      continue;
    }
    // The index is taken before the recursion, so a parent precedes its descendants in tree order,
    // and counting goes on past the capacity to give the size needed.
    const uint64_t at = used++;
    const uint64_t childTotal = FillRecords(child, depth + 1, records, capacity, used);
    if (at < capacity) {
      records[at].node = child;
      records[at].depth = depth + 1;
      records[at].total = childTotal;
      records[at].order = at;
    }
    total += childTotal;
  }
  return total;
}

}  // namespace

// A subtree never holds fewer pixels than one inside it, and ties go to the deeper node, so
// descendants come before their ancestors. Reduce depends on this: merging an ancestor first would
// free nodes that later records still point to. The unique order settles the remaining ties.
bool ReduceOrderBefore(const LOctreeReduceRecord& a, const LOctreeReduceRecord& b) {
  if (a.total != b.total) return a.total < b.total;
  if (a.depth != b.depth) return a.depth > b.depth;
  return a.order < b.order;
}

// The caller owns the array. Null with count 0 means either no interior node below this one or a
// failed allocation.
LOctreeReduceRecord* CollectOctreeInteriorNodes(LColorOctreeNode* node, uint64_t& count) {
  count = 0;
  const uint64_t n = CountInteriorNodes(node);
  if (n == 0) return nullptr;
  auto* records = static_cast<LOctreeReduceRecord*>(CheckedMalloc(n * sizeof(LOctreeReduceRecord)));
  if (!records) return nullptr;
  uint64_t used = 0;
  FillRecords(node, 0, records, n, used);
  std::sort(records, records + used, ReduceOrderBefore);
  count = used;
  return records;
}

LOctree::~LOctree() {
  CheckedFree(records_);
  if (!root_.children) return;
  // The root is a member of the tree, so only its children may go to the node stock.
  for (int i = 0; i < 8; ++i) DestroyOctreeNode(root_.children[i]);
  CheckedFree(root_.children);
}

void LOctree::Reduce(int mode) {
  if (leafCount_ <= leafLimit_) return;
  if (mode == 0) {
    while (leafCount_ > leafLimit_) {
      int depth = 0;
      uint64_t pixels = 0;
      uint64_t leaves = 0;
      LColorOctreeNode* candidate = FindOctreeMergeCandidate(&root_, depth, pixels, leaves);
      // Merging a single leaf would not lower the total, so the loop would never end.
      if (!candidate || leaves <= 1) break;
      MergeOctreeSubtree(candidate);
      // The merged leaves become one: 300 leaves less a subtree of 5 leave 296.
      leafCount_ = leafCount_ - leaves + 1;
    }
    return;
  }
  // The records in tree order, then taken smallest first from a heap: the
  // order of the sorted list, without sorting the records never reached.
  uint64_t used = 0;
  FillRecords(&root_, 0, records_, recordCapacity_, used);
  if (used > recordCapacity_) {
    // Without memory for the records the tree stays as it is, above its limit.
    if (!GrowRecords(used)) return;
    used = 0;
    FillRecords(&root_, 0, records_, recordCapacity_, used);
  }
  // The standard heap keeps its largest element in front, so the comparison is reversed to bring
  // the smallest there.
  auto later = [](const LOctreeReduceRecord& a, const LOctreeReduceRecord& b) { return ReduceOrderBefore(b, a); };
  std::make_heap(records_, records_ + used, later);
  // The root has no record, so this mode can stop with up to eight leaves under it.
  while (used > 0 && leafCount_ > leafLimit_) {
    std::pop_heap(records_, records_ + used, later);
    const uint64_t leaves = MergeCounting(records_[--used].node);
    leafCount_ = leafCount_ - leaves + 1;
  }
}

bool LOctree::GrowRecords(uint64_t n) {
  if (n <= recordCapacity_) return true;
  // At least doubles: from 100 records, a need of 120 gives 200 and a need of 500 gives 500. The
  // old records are not copied, so the caller fills them again.
  const uint64_t capacity = n < 2 * recordCapacity_ ? 2 * recordCapacity_ : n;
  auto* grown = static_cast<LOctreeReduceRecord*>(CheckedMalloc(capacity * sizeof(LOctreeReduceRecord)));
  if (!grown) return false;
  CheckedFree(records_);
  records_ = grown;
  recordCapacity_ = capacity;
  return true;
}

namespace {

// Writes leaves depth first in child order and never past the palette's count. The starting node's
// own colour is not looked at, so WritePalette handles a root that is itself a leaf.
void AppendLeaves(const LColorOctreeNode* node, LColorPalette& palette, uint64_t& written) {
  if (!node->children) return;
  for (int i = 0; i < 8; ++i) {
    const LColorOctreeNode* child = node->children[i];
    if (!child) continue;
    if (child->count != 0) {
      if (written < palette.count) {
        LPaletteColor& entry = palette.entries[written++];
        entry.blue = child->colour.channel[0];
        entry.green = child->colour.channel[1];
        entry.red = child->colour.channel[2];
      }
      continue;
    }
    AppendLeaves(child, palette, written);
  }
}

}  // namespace

void LOctree::WritePalette(LColorPalette& palette) {
  Reduce(1);
  if (!palette.Reset(leafCount_)) return;
  uint64_t written = 0;
  if (root_.count != 0) {
    if (palette.count) {
      palette.entries[0] = {root_.colour.channel[0], root_.colour.channel[1], root_.colour.channel[2]};
      written = 1;
    }
  } else {
    AppendLeaves(&root_, palette, written);
  }
  // Drops the entries that no leaf filled.
  palette.Shrink(written);
}
