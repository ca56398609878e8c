/*
 * Turns colours into palette indices through a two-level table that fills as questions arrive: 18
 * bits of the colour pick a bucket, the remaining six a slot in it. A slot not yet answered goes
 * to Search, which walks a green-sorted copy of the palette made once in the constructor. Either
 * allocation may fail on its own; lookups then drop to the next slower path, in the end the
 * palette's own FindNearest. Lookups write to the buckets without a lock, so calls to
 * FindNearestCached on one object must not overlap.
 */
#include "image/indexed/NearestColorCache.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "image/indexed/ColorPalette.h"

namespace {
// Three channels of six bits each make an 18-bit bucket key.
constexpr uint32_t kBucketCount = 1u << 18;
}

LNearestColorCache::LNearestColorCache(const LColorPalette& palette) : palette_(palette) {
  // Buckets store indices as uint16_t, so a larger palette gets no table and goes to Search each
  // time.
  if (palette.count > 0 && palette.count <= 0xFFFF) {
    // The 2 MiB table only while memory is plentiful; without it every
    // colour is searched.
    buckets_ = static_cast<Bucket**>(AllocIfMemoryAvailable(sizeof(Bucket*) * kBucketCount));
    // A null pointer marks a bucket not made yet; lookup and destructor both depend on it.
    if (buckets_) std::memset(buckets_, 0, sizeof(Bucket*) * kBucketCount);
  }
  if (palette.count == 0 || palette.count > UINT32_MAX) return;
  byGreen_ = static_cast<Entry*>(CheckedMalloc(sizeof(Entry) * palette.count));
  if (!byGreen_) return;
  for (uint64_t i = 0; i < palette.count; ++i) {
    // With entries skipped, count_ can be below palette.count, and 0 when the transparent entry is
    // the only one.
    if (i == palette.transparentIndex) continue;
    const LPaletteColor& c = palette.entries[i];
    byGreen_[count_++] = {c.blue, c.green, c.red, static_cast<uint32_t>(i)};
  }
  // Entries were added by rising index, so a stable sort keeps equal greens in index order.
  std::stable_sort(byGreen_, byGreen_ + count_, [](const Entry& a, const Entry& b) { return a.green < b.green; });
}

LNearestColorCache::~LNearestColorCache() {
  CheckedFree(byGreen_);
  if (!buckets_) return;
  for (uint32_t i = 0; i < kBucketCount; ++i) CheckedFree(buckets_[i]);
  CheckedFree(buckets_);
}

uint32_t LNearestColorCache::Search(uint8_t blue, uint8_t green, uint8_t red) const {
  if (!byGreen_ || count_ == 0) return palette_.FindNearest(blue, green, red);
  // The first entry whose green is not below the colour's.
  uint32_t up = static_cast<uint32_t>(
      std::lower_bound(byGreen_, byGreen_ + count_, green, [](const Entry& e, uint8_t g) { return e.green < g; }) -
      byGreen_);
  // Signed, because it becomes -1 when no entry lies below the colour's green.
  int64_t down = static_cast<int64_t>(up) - 1;
  int64_t best = INT64_MAX;
  uint32_t bestIndex = 0;
  auto consider = [&](const Entry& e) {
    const int32_t db = int32_t{e.blue} - blue;
    const int32_t dg = int32_t{e.green} - green;
    const int32_t dr = int32_t{e.red} - red;
    const int64_t d = int64_t{db} * db + int64_t{dg} * dg + int64_t{dr} * dr;
    // The walk does not follow index order, so ties must compare indices explicitly.
    if (d < best || (d == best && e.index < bestIndex)) {
      best = d;
      bestIndex = e.index;
    }
  };
  // Entries whose green alone is farther than the best distance cannot win
  // (nor tie, which equal greens on the other side still may).
  for (;;) {
    // With green 100 and a best of 25, an entry of green 105 is still looked at (25), while 106
    // (36) closes this side.
    const bool upOpen = up < count_ && int64_t{byGreen_[up].green - green} * (byGreen_[up].green - green) <= best;
    const bool downOpen =
        down >= 0 && int64_t{green - byGreen_[down].green} * (green - byGreen_[down].green) <= best;
    if (!upOpen && !downOpen) break;
    if (upOpen) consider(byGreen_[up++]);
    if (downOpen) consider(byGreen_[down--]);
  }
  return bestIndex;
}

uint32_t LNearestColorCache::FindNearestCached(uint8_t blue, uint8_t green, uint8_t red) {
  if (!buckets_) return Search(blue, green, red);
  // Blue 200, green 100, red 50 give 50 + 25 * 64 + 12 * 4096 = 50802, and slot 32 below.
  const uint32_t key = (uint32_t{blue} >> 2) | ((uint32_t{green} >> 2) << 6) | ((uint32_t{red} >> 2) << 12);
  Bucket*& bucket = buckets_[key];
  if (!bucket) {
    bucket = static_cast<Bucket*>(CheckedMalloc(sizeof(Bucket)));
    if (!bucket) return Search(blue, green, red);
    // Allocated memory runs no member initialisers, so the bits are cleared by hand. The index
    // array stays unset; a slot is read only after its bit is set.
    bucket->answered = 0;
  }
  const uint32_t slot = (blue & 3u) | ((green & 3u) << 2) | ((red & 3u) << 4);
  const uint64_t bit = uint64_t{1} << slot;
  if (!(bucket->answered & bit)) {
    bucket->index[slot] = static_cast<uint16_t>(Search(blue, green, red));
    bucket->answered |= bit;
  }
  return bucket->index[slot];
}
