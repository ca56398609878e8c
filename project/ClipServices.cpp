/*
 * Sends clip timing and picture requests to one registered object, held in an atomic pointer. Each
 * forwarder loads the pointer once, so its null test and its call use the same object even if
 * another thread swaps it in between. Removal does not wait for running calls, so the object must
 * outlive them. Renumbering cache ids needs no services.
 */
#include "project/ClipServices.h"

#include <atomic>

namespace {
std::atomic<LClipServices*> registered{nullptr};
}

void SetClipServices(LClipServices* services) { registered.store(services); }

int64_t MapSpeedRampTime(const LEffect& speedRamp, int64_t time, int64_t clipLength) {
  LClipServices* s = registered.load();
  return s ? s->MapSpeedRampTime(speedRamp, time, clipLength) : time;
}

bool GetVideoFileLength(const char16_t* path, int64_t* length) {
  LClipServices* s = registered.load();
  return s && path && s->GetVideoFileLength(path, length);
}

bool ReadCachedPicture(uint16_t cacheId, uint32_t waitMs, LImageBuffer* picture) {
  LClipServices* s = registered.load();
  return s && s->ReadCachedPicture(cacheId, waitMs, picture);
}

bool LoadImageFile(LImageBuffer* picture, const char16_t* path, uint32_t limitMs) {
  LClipServices* s = registered.load();
  return s && path && s->LoadImageFile(picture, path, limitMs);
}

uint16_t AllocVideoCacheId() {
  LClipServices* s = registered.load();
  return s ? s->AllocVideoCacheId() : 0;
}

void RemapVideoCacheId(uint16_t* id, const uint16_t* oldIds, uint64_t count, const uint16_t* newIds) {
  // Finds the first old id not below *id. With oldIds {3, 7, 9} and newIds {1, 2, 3}, id 9 ends at
  // index 2 and becomes 3, while 8 ends there too but does not match and stays. Remap an id once
  // only: a second pass would turn that 3 into 1.
  uint64_t lo = 0, hi = count;
  while (lo < hi) {
    uint64_t mid = lo + (hi - lo) / 2;
    if (oldIds[mid] < *id)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < count && oldIds[lo] == *id) *id = newIds[lo];
}

bool ReadImageSize(const char16_t* path, int32_t* width, int32_t* height) {
  LClipServices* s = registered.load();
  return s && path && s->ReadImageSize(path, width, height);
}

bool ScaleImage(const LImageBuffer& picture, int32_t width, int32_t height, LImageBuffer* scaled) {
  LClipServices* s = registered.load();
  return s && s->ScaleImage(picture, width, height, scaled);
}
