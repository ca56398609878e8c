// The main window's memory caches of small pictures: frame thumbnails of
// media keyed by media text and position, and two caches of item images
// keyed by id. They grow with use and are trimmed by age: an entry goes
// only when its cache is over its size and the entry was unused for a
// minute, unless the cache is far over (then the oldest goes whatever its
// age). Ages are differences of 32-bit tick counts (wrap-safe). Owned by
// the user-interface thread; no locks.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "frame/ImageBuffer.h"

inline constexpr uint32_t kCacheIdleMs = 60000;
inline constexpr uint64_t kThumbnailSoftLimit = 200;
inline constexpr uint64_t kThumbnailHardLimit = 4000;
inline constexpr uint64_t kItemImageSoftLimit = 50;
inline constexpr uint64_t kItemImageHardLimit = 500;

struct LCachedImage {
  LImageBuffer picture;
  int64_t key = 0;  // position of a thumbnail, id of an item image
  uint32_t lastUse = 0;
  std::string mediaKey;  // thumbnails only
};

class LImageCacheSet {
 public:
  // Keeps the picture (moved in) unless the media key already holds that
  // exact position; then trims. True when the picture was taken.
  bool AddFrameThumbnail(const char* mediaKey, int64_t position, LImageBuffer& picture, uint32_t now);
  // The first entry of the key within 1 of position (refreshed), or null.
  const LImageBuffer* FindFrameThumbnail(const char* mediaKey, int64_t position, uint32_t now);
  uint64_t ThumbnailCount() const { return thumbnails_.size(); }

  // cache 0 or 1: the picture's pixels are copied into the id's entry, made
  // in its format and size when new (one trimming step then).
  bool PutItemImage(int32_t cache, int32_t id, const LImageBuffer& picture, uint32_t now);
  const LImageBuffer* FindItemImage(int32_t cache, int32_t id, uint32_t now);
  uint64_t ItemImageCount(int32_t cache) const;

 private:
  using LEntries = std::list<std::unique_ptr<LCachedImage>>;  // most recently used first
  void TrimThumbnails(uint32_t now);
  LEntries thumbnails_;
  std::map<std::string, std::list<LCachedImage*>> byMedia_;
  LEntries items_[2];
  std::map<int32_t, LCachedImage*> byId_[2];
};

// Level readings per owner (a count and signed decibel bytes, -127 for
// silence) in 256 slots; an unknown owner reads as one byte -127.
class LLevelStrips {
 public:
  struct LStrip {
    uint8_t count = 1;
    int8_t levels[256] = {-127};
  };
  void Get(const void* owner, LStrip& out) const;
  // Into the owner's slot or the first free one; nothing when all are taken.
  void Set(const void* owner, const LStrip& strip);
  void Clear();

 private:
  struct LSlot {
    const void* owner = nullptr;
    LStrip strip;
  };
  LSlot slots_[256];
};

// A text key to a small number: values of 100 or more only remove the key.
void SetSmallNumber(std::map<std::string, int8_t>& map, const char* key, int32_t value);
