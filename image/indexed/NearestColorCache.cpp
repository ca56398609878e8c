#include "image/indexed/NearestColorCache.h"

#include <cstring>

#include "base/CheckedAlloc.h"
#include "image/indexed/ColorPalette.h"

namespace {
constexpr uint32_t kBucketCount = 1u << 18;
}

LNearestColorCache::LNearestColorCache(const LColorPalette& palette) : palette_(palette) {
  buckets_ = static_cast<Bucket**>(CheckedMalloc(sizeof(Bucket*) * kBucketCount));
  if (buckets_) std::memset(buckets_, 0, sizeof(Bucket*) * kBucketCount);
}

LNearestColorCache::~LNearestColorCache() {
  if (!buckets_) return;
  for (uint32_t i = 0; i < kBucketCount; ++i) CheckedFree(buckets_[i]);
  CheckedFree(buckets_);
}

uint32_t LNearestColorCache::FindNearestCached(uint8_t blue, uint8_t green, uint8_t red) {
  if (!buckets_) return palette_.FindNearest(blue, green, red);
  const uint32_t key = (uint32_t{blue} >> 2) | ((uint32_t{green} >> 2) << 6) | ((uint32_t{red} >> 2) << 12);
  Bucket*& bucket = buckets_[key];
  if (!bucket) {
    bucket = static_cast<Bucket*>(CheckedMalloc(sizeof(Bucket)));
    if (!bucket) return palette_.FindNearest(blue, green, red);
    bucket->answered = 0;
  }
  const uint32_t slot = (blue & 3u) | ((green & 3u) << 2) | ((red & 3u) << 4);
  const uint64_t bit = uint64_t{1} << slot;
  if (!(bucket->answered & bit)) {
    bucket->index[slot] = palette_.FindNearest(blue, green, red);
    bucket->answered |= bit;
  }
  return bucket->index[slot];
}
