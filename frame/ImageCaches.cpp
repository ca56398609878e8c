/*
 * Keeps small pictures in recently-used lists that own the entries, with maps of raw pointers
 * beside them for lookup by media text or id. A find refreshes an entry's time and moves it to the
 * front, so the back is the candidate for trimming when something is added. List and map must
 * change together, or a map would point to a destroyed entry. A fixed table of level strips per
 * owner and a helper for a map of small numbers stand apart from this.
 */
#include "frame/ImageCaches.h"

#include <algorithm>
#include <cstring>

namespace {

// Moves the entry holding image to the front of the recently-used list.
template <typename List>
void Touch(List& list, const LCachedImage* image) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() != image) continue;
    // Splicing relinks the node without moving the entry, so the maps' raw pointers stay valid.
    list.splice(list.begin(), list, it);
    return;
  }
}

}  // namespace

bool LImageCacheSet::AddFrameThumbnail(const char* mediaKey, int64_t position, LImageBuffer& picture, uint32_t now) {
  if (!mediaKey) return false;
  std::list<LCachedImage*>& list = byMedia_[mediaKey];
  // Only the exact position counts as a duplicate. After 10 and then 11 are added, a find for 10
  // returns 11, the newer entry within 1.
  for (const LCachedImage* entry : list)
    if (entry->key == position) return false;
  auto entry = std::make_unique<LCachedImage>();
  entry->picture.MoveFrom(picture);
  entry->key = position;
  entry->lastUse = now;
  entry->mediaKey = mediaKey;
  list.push_front(entry.get());
  thumbnails_.push_front(std::move(entry));
  TrimThumbnails(now);
  return true;
}

void LImageCacheSet::TrimThumbnails(uint32_t now) {
  while (thumbnails_.size() > kThumbnailSoftLimit) {
    LCachedImage* oldest = thumbnails_.back().get();
    // The unsigned difference survives a tick wrap: 0x100 - 0xFFFFFF00 is 512 ms. The list is in
    // order of use, so the first entry kept ends the trimming.
    if (thumbnails_.size() < kThumbnailHardLimit && now - oldest->lastUse < kCacheIdleMs) return;
    auto slot = byMedia_.find(oldest->mediaKey);
    if (slot != byMedia_.end()) {
      // The map's pointer goes first, since pop_back destroys the entry together with its
      // mediaKey.
      slot->second.remove(oldest);
      if (slot->second.empty()) byMedia_.erase(slot);
    }
    thumbnails_.pop_back();
  }
}

const LImageBuffer* LImageCacheSet::FindFrameThumbnail(const char* mediaKey, int64_t position, uint32_t now) {
  if (!mediaKey) return nullptr;
  auto slot = byMedia_.find(mediaKey);
  if (slot == byMedia_.end()) return nullptr;
  for (LCachedImage* entry : slot->second) {
    if (entry->key - position > 1 || position - entry->key > 1) continue;
    entry->lastUse = now;
    Touch(thumbnails_, entry);
    return &entry->picture;
  }
  return nullptr;
}

bool LImageCacheSet::PutItemImage(int32_t cache, int32_t id, const LImageBuffer& picture, uint32_t now) {
  if (cache < 0 || cache > 1 || !picture.IsValid()) return false;
  auto found = byId_[cache].find(id);
  // Replacing the pixels leaves lastUse and the entry's place in the list as they were.
  if (found != byId_[cache].end()) return found->second->picture.CopyPixels(picture);
  auto entry = std::make_unique<LCachedImage>();
  entry->picture.Allocate(picture.Format());
  if (!entry->picture.IsValid()) return false;
  entry->key = id;
  entry->lastUse = now;
  LCachedImage* raw = entry.get();
  byId_[cache][id] = raw;
  items_[cache].push_front(std::move(entry));
  // One trimming step per addition.
  LEntries& list = items_[cache];
  if (list.size() > kItemImageSoftLimit) {
    LCachedImage* oldest = list.back().get();
    if (list.size() >= kItemImageHardLimit || now - oldest->lastUse >= kCacheIdleMs) {
      byId_[cache].erase(int32_t(oldest->key));
      list.pop_back();
    }
  }
  // Trimming takes the back of a list of more than 50, while the new entry is at the front, so raw
  // is still alive here.
  return raw->picture.CopyPixels(picture);
}

const LImageBuffer* LImageCacheSet::FindItemImage(int32_t cache, int32_t id, uint32_t now) {
  if (cache < 0 || cache > 1) return nullptr;
  auto found = byId_[cache].find(id);
  if (found == byId_[cache].end()) return nullptr;
  found->second->lastUse = now;
  Touch(items_[cache], found->second);
  return &found->second->picture;
}

uint64_t LImageCacheSet::ItemImageCount(int32_t cache) const {
  return cache < 0 || cache > 1 ? 0 : items_[cache].size();
}

void LLevelStrips::Get(const void* owner, LStrip& out) const {
  for (const LSlot& slot : slots_) {
    if (owner && slot.owner == owner) {
      out = slot.strip;
      return;
    }
  }
  out = LStrip{};
}

void LLevelStrips::Set(const void* owner, const LStrip& strip) {
  if (!owner) return;
  LSlot* free = nullptr;
  for (LSlot& slot : slots_) {
    if (slot.owner == owner) {
      slot.strip = strip;
      return;
    }
    if (!slot.owner && !free) free = &slot;
  }
  if (!free) return;
  free->owner = owner;
  free->strip = strip;
}

void LLevelStrips::Clear() {
  for (LSlot& slot : slots_) slot = LSlot{};
}

void SetSmallNumber(std::map<std::string, int8_t>& map, const char* key, int32_t value) {
  if (!key) return;
  map.erase(key);
  if (value < 100) map[key] = int8_t(value);
}
