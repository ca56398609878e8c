// The octree colour quantiser: every pixel's colour is inserted into a tree
// that splits colours by one bit per level (red, green, blue of bit 7 down to
// 0), the tree is pruned while it grows, reduced to the wanted number of
// leaves, and each leaf gives one palette entry.
#pragma once

#include <cstdint>

class LColorPalette;

// One colour; channel 0 blue, 1 green, 2 red.
struct LOctreeColor {
  uint8_t channel[3] = {0, 0, 0};

  // Levels 0-7: bit (7 - level) of red, green and blue as index bits 2, 1, 0.
  int ChildIndex(int level) const {
    const int bit = 7 - level;
    return (((channel[2] >> bit) & 1) << 2) | (((channel[1] >> bit) & 1) << 1) | ((channel[0] >> bit) & 1);
  }
  bool operator==(const LOctreeColor& other) const {
    return channel[0] == other.channel[0] && channel[1] == other.channel[1] && channel[2] == other.channel[2];
  }
};

// A node with a pixel count is a leaf standing for one colour; an interior
// node has count 0 and children.
struct LColorOctreeNode {
  LColorOctreeNode* next = nullptr;  // link while merging
  LOctreeColor colour;
  uint64_t count = 0;
  LColorOctreeNode** children = nullptr;  // 8 slots, made on first use

  // A new empty node; null (counted) when it cannot be had.
  static LColorOctreeNode* CreateChild();
  // The node's colour becomes the plain (not pixel-weighted) mean of the
  // listed nodes per channel, by integer division; an empty list changes
  // nothing.
  void MergeChildColors(const LColorOctreeNode* list);
  bool HasChildren() const;
};

// Frees the node's children array and every node below it, then the node.
void DestroyOctreeNode(LColorOctreeNode* node);
// Gives the node a new array of 8 null children (freeing an older array
// without its children); false when it cannot be had.
bool AllocOctreeChildren(LColorOctreeNode* node);

// Adds one pixel of the colour below the node at level; true when a new
// leaf was made. A leaf of another colour is pushed one level down first.
bool InsertOctreeColor(LColorOctreeNode* node, const LOctreeColor& colour, int level);
// Adds the leaves of the subtree (the node included) and their pixels.
void CountOctreeLeaves(const LColorOctreeNode* node, uint64_t& leaves, uint64_t& pixels);
// Turns the node into a leaf standing for its whole subtree.
void MergeOctreeSubtree(LColorOctreeNode* node);
// The subtree to merge next (see LOctree::Reduce mode 0), its depth, pixel
// count and leaf count.
LColorOctreeNode* FindOctreeMergeCandidate(LColorOctreeNode* node, int& depth, uint64_t& pixels, uint64_t& leaves);

struct LOctreeReduceRecord {
  LColorOctreeNode* node = nullptr;
  int depth = 0;
  uint64_t total = 0;  // pixels of the node's subtree
  uint64_t order = 0;  // place in tree order
};
// The reduction order: ascending total, deeper first, then tree order.
bool ReduceOrderBefore(const LOctreeReduceRecord& a, const LOctreeReduceRecord& b);
// Every interior node below the node (not the node itself), ordered by
// ascending pixel total, deeper first on equal totals, then in tree order;
// so each node stands after all of its interior descendants. count gets the
// number of records; null when there are none or no memory (freed with
// CheckedFree).
LOctreeReduceRecord* CollectOctreeInteriorNodes(LColorOctreeNode* node, uint64_t& count);

class LOctree {
 public:
  explicit LOctree(uint64_t leafLimit) : leafLimit_(leafLimit) {}
  ~LOctree();
  LOctree(const LOctree&) = delete;
  LOctree& operator=(const LOctree&) = delete;

  // Inserts one pixel; the leaf count follows.
  void Insert(const LOctreeColor& colour) {
    if (InsertOctreeColor(&root_, colour, 0)) ++leafCount_;
  }
  // Nothing while the leaf count is within the limit. Mode 0 merges the
  // best candidate again and again (the root may be merged); mode 1 walks
  // the sorted interior nodes below the root once.
  void Reduce(int mode);
  // Reduces in mode 1 and writes the leaf colours in child-index order,
  // depth first (the root's colour alone when the root is a leaf). An entry
  // array that cannot be had gives an empty palette.
  void WritePalette(LColorPalette& palette);

  uint64_t LeafCount() const { return leafCount_; }
  uint64_t LeafLimit() const { return leafLimit_; }
  const LColorOctreeNode& Root() const { return root_; }

 private:
  bool GrowRecords(uint64_t n);

  LColorOctreeNode root_;
  uint64_t leafLimit_;
  uint64_t leafCount_ = 0;
  // The records of a mode-1 reduction, kept between the prunes.
  LOctreeReduceRecord* records_ = nullptr;
  uint64_t recordCapacity_ = 0;
};
