// LNearestColorCache: remembers the nearest palette entry of every colour
// asked about, so that a conversion searches the palette once per distinct
// colour. Buckets hold the 64 colours that share the top six bits of each
// channel and are made on first use.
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

  // The remembered answer, or LColorPalette::FindNearest remembered now.
  // Without the bucket table every question goes to the palette.
  uint32_t FindNearestCached(uint8_t blue, uint8_t green, uint8_t red);

 private:
  struct Bucket {
    uint64_t answered = 0;
    uint32_t index[64];
  };
  const LColorPalette& palette_;
  Bucket** buckets_ = nullptr;
};
