// LNearestColorCache: remembers the nearest palette entry of every colour
// asked about, so that a conversion searches the palette once per distinct
// colour. Buckets hold the 64 colours that share the top six bits of each
// channel and are made on first use. The search itself walks the entries
// in green order outwards from the colour's green and stops once green
// alone is farther than the best match, with the palette's own answer
// (smallest squared distance, lowest index on ties, never the transparent
// entry).
#pragma once

#include <cstdint>

class LColorPalette;

class LNearestColorCache {
 public:
  // The palette must outlive the cache and stay unchanged.
  explicit LNearestColorCache(const LColorPalette& palette);
  ~LNearestColorCache();
  LNearestColorCache(const LNearestColorCache&) = delete;
  LNearestColorCache& operator=(const LNearestColorCache&) = delete;

  // The remembered answer, or the search's answer remembered now. Without
  // the bucket table every question is searched.
  uint32_t FindNearestCached(uint8_t blue, uint8_t green, uint8_t red);
  // The nearest entry without the cache.
  uint32_t Search(uint8_t blue, uint8_t green, uint8_t red) const;

 private:
  struct Bucket {
    uint64_t answered = 0;
    uint16_t index[64];  // palettes above 65535 entries are not cached
  };
  struct Entry {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint32_t index;
  };
  const LColorPalette& palette_;
  Bucket** buckets_ = nullptr;
  Entry* byGreen_ = nullptr;  // the usable entries in green order, ties by index
  uint32_t count_ = 0;
};
